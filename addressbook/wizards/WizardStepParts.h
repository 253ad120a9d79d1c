// What the address book's wizard steps share: labels and edits made by id,
// the owner a step's boxes belong to and the ticker that paces a step which
// moves on by itself.
#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <utility>

#include "app/seams/Notifier.h"
#include "foundation/ui/thread/qt/WindowTickReceiver.h"

class QLabel;
class QLineEdit;

namespace vantrel {

class CMarkupLabel;

// The theme's fonts the steps use.
inline constexpr int kStepTextFont = 4;
inline constexpr int kStepBoldFont = 5;

QLabel* MakeStepLabel(QWidget* parent, int controlId, const QString& text,
                      int font = kStepTextFont);
CMarkupLabel* MakeStepMarkup(QWidget* parent, int controlId, const QString& markup);
QLineEdit* MakeStepEdit(QWidget* parent, int controlId);
// `step` as the owner of the boxes its logic shows.
NoticeOwner StepOwner(QWidget* step);

// A `Ticker` whose ticks go to `step`; null when its thread would not start.
template <class Ticker>
std::unique_ptr<Ticker> StartStepTicker(QObject* step) {
    auto ticker = std::make_unique<Ticker>(TickTo(step));
    if (!ticker->Start()) {
        ticker.reset();
    }
    return ticker;
}

// The run a step works through a tick at a time, and the `Ticker` that paces
// it. The step makes a new run each time it becomes current and ends it when
// it stops being current; ticks that come late (no ticker, no run, or the
// step hidden) reach nothing.
template <class Run, class Ticker>
class CPacedRun {
public:
    explicit CPacedRun(QWidget* step) : m_step(step) {}

    explicit operator bool() const { return m_run != nullptr; }
    Run* operator->() const { return m_run.get(); }
    Run* get() const { return m_run.get(); }
    bool Ticking() const { return m_ticker != nullptr; }

    // A new run from `args`, in place of the last, whose boxes belong to the
    // step. The ticks start with StartTicks.
    template <class... Args>
    Run& Make(Args&&... args) {
        m_run = std::make_unique<Run>(std::forward<Args>(args)...);
        m_run->SetOwner(StepOwner(m_step));
        return *m_run;
    }
    // No ticks when the ticker's thread would not start.
    void StartTicks() { m_ticker = StartStepTicker<Ticker>(m_step); }
    // The run stays as it is (for pictures, or a step that moves on).
    void StopTicks() { m_ticker.reset(); }
    // Stops the ticks, then ends the run if there is one.
    void End() {
        m_ticker.reset();
        if (m_run) {
            m_run->End();
        }
    }
    // For the step's tick message: `onTick` runs while the ticks go on,
    // there is a run and the step shows.
    template <class OnTick>
    void Tick(OnTick&& onTick) {
        if (m_ticker != nullptr && m_run != nullptr && m_step->isVisible()) {
            std::forward<OnTick>(onTick)();
        }
    }

private:
    QWidget* m_step;
    std::unique_ptr<Run> m_run;
    std::unique_ptr<Ticker> m_ticker;
};

}  // namespace vantrel
