/*
 * Keeps one state per step and finds the current step by searching the states, so there is no
 * separate index to keep in line. After AddStep, changes go through SetState, which tells the
 * observer even when the new state equals the old.
 */
#include "foundation/ui/wizard/rules/WizardController.h"

namespace vantrel {

int CWizardController::AddStep() {
    m_states.push_back(kStepPending);
    return StepCount() - 1;
}

void CWizardController::Begin() {
    m_completed = false;
    for (int i = 0; i < StepCount(); ++i) {
        SetState(i, i == 0 ? kStepCurrent : kStepPending);
    }
}

int CWizardController::Advance() {
    if (m_completed) {
        return -1;
    }
    const int current = Current();
    if (current < 0) {
        return -1;
    }
    // Completed first, so the observer does not meet two current steps during the move.
    SetState(current, kStepCompleted);
    if (current + 1 < StepCount()) {
        SetState(current + 1, kStepCurrent);
        return current + 1;
    }
    // Set before the callback, so an Advance made from inside it returns -1 instead of completing
    // again.
    m_completed = true;
    ++m_completionCount;
    if (m_completion) {
        m_completion();
    }
    return -1;
}

void CWizardController::Restart() {
    Begin();
}

int CWizardController::Current() const {
    for (int i = 0; i < StepCount(); ++i) {
        if (m_states[static_cast<size_t>(i)] == kStepCurrent) {
            return i;
        }
    }
    return -1;
}

int CWizardController::State(int index) const {
    if (index < 0 || index >= StepCount()) {
        return kStepPending;
    }
    return m_states[static_cast<size_t>(index)];
}

void CWizardController::SetState(int index, int state) {
    if (index < 0 || index >= StepCount()) {
        return;
    }
    m_states[static_cast<size_t>(index)] = state;
    if (m_observer) {
        m_observer(index, state);
    }
}

}  // namespace vantrel
