// The step states of a wizard, apart from any window: which step is current,
// which are completed and which still to come, advancing, restarting and the
// completion that runs once when the last step is done.
//
// The frame (QMSFrame) owns one and shows its steps as the states say; tests
// drive it alone.
#pragma once

#include <functional>
#include <vector>

namespace vantrel {

// A step's state; its tab's look follows it.
enum StepState : int {
    kStepCurrent = 0,
    kStepCompleted = 1,
    kStepPending = 2,
};

class CWizardController {
public:
    // Called with a step's index and its new state each time one changes.
    using StateObserver = std::function<void(int index, int state)>;
    // Called once when the last step is done.
    using Completion = std::function<void()>;

    // Appends a step (pending until Begin); returns its index.
    int AddStep();
    int StepCount() const { return static_cast<int>(m_states.size()); }

    void SetObserver(StateObserver observer) { m_observer = std::move(observer); }
    void SetCompletion(Completion completion) { m_completion = std::move(completion); }

    // The first step current, every other pending; completion armed again.
    void Begin();
    // The current step is done: it becomes completed and the next one
    // current. After the last step the completion runs, once; no step is
    // current afterwards and further calls change nothing. Returns the new
    // current index, or -1.
    int Advance();
    // Back to the first step: every step pending, the first current.
    void Restart();

    // The first current step, or -1.
    int Current() const;
    int State(int index) const;
    // Sets one step's state (steps that move on by themselves).
    void SetState(int index, int state);
    bool Completed() const { return m_completed; }
    int CompletionCount() const { return m_completionCount; }

private:
    std::vector<int> m_states;
    StateObserver m_observer;
    Completion m_completion;
    bool m_completed = false;
    int m_completionCount = 0;
};

}  // namespace vantrel
