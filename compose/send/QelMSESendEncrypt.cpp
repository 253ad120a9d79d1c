/*
 * Runs the encrypt-and-send step: it gives a job to m_pass and shows the pass's progress as lines,
 * icons and two bars. Start makes a fresh runner and puts it in m_runner, through which m_pass
 * reaches it. Workers post stage messages back, and OnWindowMessage hands them to m_pass.
 * ShowStage picks the ticker and repaints, ShowError holds the pass on a timer, and PassDone
 * reports to the frame. m_shownStage decides what is visible, so it is set before PaintLines or
 * Layout runs.
 */
#include "compose/send/QelMSESendEncrypt.h"

#include <QFontMetrics>

#include "app/seams/Notifier.h"
#include "compose/send/SendStepControls.h"
#include "compose/send/rules/SendWizardMessages.h"
#include "compose/send/stages/SendStageRunner.h"
#include "foundation/BitmapIds.h"
#include "foundation/MessageButtons.h"
#include "foundation/StringIds.h"
#include "foundation/ui/dialogs/BitmapStatic.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/markup/MarkupLabel.h"
#include "foundation/ui/progress/QelProgressCtrl.h"
#include "foundation/ui/thread/QelThread.h"
#include "foundation/ui/thread/qt/WindowTickReceiver.h"
#include "platform/qt/WindowMessages.h"
#include "platform/strings/StringTable.h"

namespace vantrel {

namespace {

// A ticker ends as soon as it is asked: this never waits for a worker.
template <class Ticker>
void EndTicker(std::unique_ptr<Ticker>& ticker) {
    // The pointer ends up null, which StartFetchTicker and StartRecipientTicker read as no ticker
    // running, so the next start makes a new one.
    if (ticker) {
        ticker->DetachOwner();
        ticker->Stop();
        ticker.reset();
    }
}

constexpr int kMargin = 22;
constexpr int kLineGap = 10;
constexpr int kSubIndent = 20;
// Line colours: current, done and the error.
constexpr MarkupColour kCurrentColour = 0x02000000;
constexpr MarkupColour kDoneColour = 0x02CC6666;
constexpr MarkupColour kErrorColour = 0x020000CC;

// At 5 a step, the 0 to 100 fetch bar needs 20 ticks, or 40 seconds, to fill.
constexpr auto kFetchTickPeriod = std::chrono::milliseconds(2000);
constexpr auto kRecipientTickPeriod = std::chrono::milliseconds(4000);
// At 4 seconds a tick a round lasts 384 seconds, and with a step of 1 the bar gets to 96, short of
// full, before it goes back.
constexpr int kRecipientTicksPerRound = 96;

// The values index m_lines, and those below kError index m_icons as well, so the error line has no
// icon. The first three are main lines and the next two are sub-lines with their own pending
// bitmap; the tests for line < 3 and line < 5 depend on this order.
enum Line { kBatch, kSigning, kRecipient, kEncrypting, kSending, kError };

QString Text(uint32_t id) {
    return QString::fromStdString(std::string(LoadStringText(id)));
}

// The program's workers: their stage messages are posted to the step, the
// send's progress goes to the recipient bar by time-limited sends, and the
// relay question is asked over the wizard.
std::unique_ptr<ISendStageRunner> MakeStageRunner(QelMSESendEncrypt& step, const CSendJob&) {
    // The callbacks keep bare pointers to the step and its bar, so the runner must be gone before
    // either is destroyed. The step's destructor sees to that through Shutdown.
    QObject* target = &step;
    auto runner =
        std::make_unique<CSendStageRunner>([target](uint32_t message, uint32_t type, Result code) {
            PostWindowMessage(target, message, type, code);
        });
    QObject* bar = step.RecipientBar();
    runner->SetSendProgress([bar](unsigned message, int value) {
        // Shutdown waits for the running worker on the step's own thread. A send without a time
        // limit from that worker could leave the two waiting for each other.
        SendWindowMessageTimeout(bar, message, static_cast<WParam>(value), 0);
    });
    runner->SetNoticeOwner(static_cast<QWidget*>(step.window()));
    return runner;
}

// One factory shared by every step in the process, made on first use. SetRunnerFactory writes
// through this reference.
SendStageRunnerFactory& Factory() {
    static SendStageRunnerFactory factory = MakeStageRunner;
    return factory;
}

int& HoldMs() {
    static int ms = kErrorHoldMs;
    return ms;
}

// The per-recipient bar: one step every period, and back to the start
// after 96, until stopped.
class CRecipientTicker : public CTicker {
public:
    explicit CRecipientTicker(QObject* bar)
        : CTicker(TickTo(bar), kRecipientTickPeriod, PBM_STEPIT, 0) {}
    // Stops here and not just in the base class, because OnPeriod uses m_steps and must not run
    // once this part of the object is destroyed.
    ~CRecipientTicker() override { Stop(); }

protected:
    bool OnPeriod() override {
        SendToOwner(PBM_STEPIT, 0, 0);
        // The 96th tick sends its step and then the return to 0, and counting starts again.
        if (++m_steps >= kRecipientTicksPerRound) {
            m_steps = 0;
            SendToOwner(PBM_SETPOS, 0, 0);
        }
        return true;
    }

private:
    int m_steps = 0;
};

}  // namespace

// ---- the forwarding runner -------------------------------------------------

void QelMSESendEncrypt::RunnerSlot::BeginPass(const CSendJob& job) {
    // The slot lets m_pass keep one runner address for the step's whole life while Start swaps the
    // real runner behind it. With no inner runner the calls do nothing.
    if (inner)
        inner->BeginPass(job);
}
void QelMSESendEncrypt::RunnerSlot::StartFetch(const SendFetchRequest& r) {
    if (inner)
        inner->StartFetch(r);
}
void QelMSESendEncrypt::RunnerSlot::StartSign() {
    if (inner)
        inner->StartSign();
}
void QelMSESendEncrypt::RunnerSlot::StartEncrypt(const SendEncryptRequest& r) {
    if (inner)
        inner->StartEncrypt(r);
}
void QelMSESendEncrypt::RunnerSlot::StartSend(const SendTransmitRequest& r) {
    if (inner)
        inner->StartSend(r);
}
void QelMSESendEncrypt::RunnerSlot::Cancel() {
    if (inner)
        inner->Cancel();
}
void QelMSESendEncrypt::RunnerSlot::ResetCancel() {
    if (inner)
        inner->ResetCancel();
}
// Without a runner the answer is false.
bool QelMSESendEncrypt::RunnerSlot::RelayUsed() const {
    return inner && inner->RelayUsed();
}
// Without a runner both outputs are reset, so the caller doesn't read old values. Both pointers
// must then be valid.
void QelMSESendEncrypt::RunnerSlot::FetchFailure(std::string* text, uint32_t* captionId) const {
    if (inner) {
        inner->FetchFailure(text, captionId);
        return;
    }
    text->clear();
    *captionId = 0;
}
void QelMSESendEncrypt::RunnerSlot::DropEncrypted() {
    if (inner)
        inner->DropEncrypted();
}
void QelMSESendEncrypt::RunnerSlot::EndPass() {
    if (inner)
        inner->EndPass();
}

// ---- the step --------------------------------------------------------------

QelMSESendEncrypt::QelMSESendEncrypt(QWidget* frame)
    : QMSElement(frame, kSendEncryptTemplate, 540, 325, kStrEncryptTab, kStrAndSendTab),
      m_pass(&m_runner, this) {
    Tab()->SetCaptions(Text(kStrEncryptTab), Text(kStrAndSendTab));
    // Single shot, so one ShowError leads to at most one OnErrorHoldEnded.
    m_holdTimer.setSingleShot(true);
    connect(&m_holdTimer, &QTimer::timeout, this, [this] { m_pass.OnErrorHoldEnded(); });
}

// Ends timer, tickers and workers while the members they use still exist.
QelMSESendEncrypt::~QelMSESendEncrypt() {
    Shutdown();
}

// Takes effect at the next Start; a runner already made stays. The old factory is returned so that
// the caller can put it back. An empty factory makes Start abort the pass.
SendStageRunnerFactory QelMSESendEncrypt::SetRunnerFactory(SendStageRunnerFactory factory) {
    SendStageRunnerFactory previous = std::move(Factory());
    Factory() = std::move(factory);
    return previous;
}

// Read when ShowError starts the timer, so a hold already running keeps its old length.
int QelMSESendEncrypt::SetErrorHoldMs(int ms) {
    const int previous = HoldMs();
    HoldMs() = ms;
    return previous;
}

// The timer stops first so that no hold ends into a pass being taken down. Cancel comes before the
// reset to ask the worker to finish, as the reset waits for it. A second call finds no runner and
// nothing left to end.
void QelMSESendEncrypt::Shutdown() {
    m_holdTimer.stop();
    StopTickers();
    if (m_runner.inner) {
        m_runner.inner->Cancel();
        // Dropping the workers waits for the one still running.
        m_runner.inner.reset();
    }
}

void QelMSESendEncrypt::CreateControls() {
    const int lineIds[6] = {kEncryptBatchLineId,     kEncryptSigningLineId,
                            kEncryptRecipientLineId, kEncryptEncryptingLineId,
                            kEncryptSendingLineId,   kEncryptErrorLineId};
    const int iconIds[5] = {kEncryptBatchIconId, kEncryptSigningIconId, kEncryptRecipientIconId,
                            kEncryptEncryptingIconId, kEncryptSendingIconId};
    for (int i = 0; i < 6; ++i) {
        m_lines[i] = new CMarkupLabel(this);
        SetControlId(m_lines[i], lineIds[i]);
    }
    for (int i = 0; i < 5; ++i) {
        m_icons[i] = new CBitmapStatic(this);
        SetControlId(m_icons[i], iconIds[i]);
        m_icons[i]->LoadBitmap(i < 3 ? kBitmapLinePending : kBitmapSubLinePending);
    }
    // The texts stand past the widest icon any line can show, so that they
    // keep their place as the icons change.
    for (uint32_t id : {kBitmapLinePending, kBitmapSubLinePending, kBitmapLineDone}) {
        m_icons[0]->LoadBitmap(id);
        m_iconColumn = std::max(m_iconColumn, m_icons[0]->sizeHint().width());
    }
    // The first icon was borrowed for measuring and gets its own bitmap back.
    m_icons[0]->LoadBitmap(kBitmapLinePending);
    m_fetchBar = new CQelProgressCtrl(this, kEncryptFetchBarId);
    m_recipientBar = new CQelProgressCtrl(this, kEncryptRecipientBarId);
    m_lines[kBatch]->SetText(Text(kStrSendFetchLine));
    m_lines[kSigning]->SetText(Text(kStrSendSigningLine));
    m_lines[kRecipient]->SetText(QStringLiteral("Vantrel to: "));
    m_lines[kEncrypting]->SetText(Text(kStrSendEncryptingLine));
    m_lines[kSending]->SetText(Text(kStrSendSendingLine));
    AddStepButton(kSendCancelButtonId, QStringLiteral("Cancel"));
    // The first look until a pass starts; the tickers start with it.
    m_shownStage = kStageFetching;
    PaintLines();
    Layout();
}

// Places everything from the top down and needs the controls of CreateControls; before that it
// returns at once. Both positions of the recipient bar are stored, so that PaintLines can move it
// on a change of stage without a new layout.
void QelMSESendEncrypt::Layout() {
    if (m_fetchBar == nullptr) {
        return;
    }
    const int textLeft = kMargin + m_iconColumn + 8;
    const int right = width() - kMargin;
    const int barHeight = m_fetchBar->sizeHint().height();
    int y = kMargin;
    // Each call moves y on, so the calls must follow the order on screen. With a label 16 high the
    // batch line at 22 puts the fetch bar at 48, and a bar 12 high puts the signing line at 70.
    auto placeLine = [&](int line, int indent) {
        CMarkupLabel* label = m_lines[line];
        label->SetWrapWidth(right - textLeft - indent);
        label->move(textLeft + indent, y);
        if (line < 5) {
            CBitmapStatic* icon = m_icons[line];
            const int lineHeight = QFontMetrics(label->font()).height();
            // Centres the icon on the first text line, even if the label wraps: a 10 high icon on
            // a 16 high line goes down 3. A taller icon starts level with the text.
            icon->move(kMargin + indent, y + std::max(0, (lineHeight - icon->height()) / 2));
        }
        y += label->height() + kLineGap;
    };
    // Hidden lines take their room too, so a line that appears later doesn't push the others
    // about.
    placeLine(kBatch, 0);
    m_fetchBar->setGeometry(textLeft, y, right - textLeft, barHeight);
    y += barHeight + kLineGap;
    placeLine(kSigning, 0);
    placeLine(kRecipient, 0);
    placeLine(kEncrypting, kSubIndent);
    // The bar stands under the last sub-line shown: in the Sending line's
    // place while encrypting, under it while sending.
    m_barUnderEncrypting = y;
    placeLine(kSending, kSubIndent);
    m_barUnderSending = y;
    m_recipientBar->setGeometry(
        textLeft + kSubIndent,
        m_shownStage == kStageSending ? m_barUnderSending : m_barUnderEncrypting,
        right - textLeft - kSubIndent, barHeight);
    // The error stands where the sub-lines were: they are hidden with it.
    const int errorTop = m_lines[kEncrypting]->y();
    m_lines[kError]->SetWrapWidth(right - textLeft);
    m_lines[kError]->move(textLeft, errorTop);
}

void QelMSESendEncrypt::OnResize(int cx, int cy) {
    QMSElement::OnResize(cx, cy);
    Layout();
}

// Starts a pass from a clean state: whatever an earlier pass left running is ended and its runner
// dropped before the factory is asked for a new one. Needs the controls, since the icons and bars
// are reset here.
void QelMSESendEncrypt::Start(const CSendJob& job) {
    m_holdTimer.stop();
    StopTickers();
    m_runner.inner.reset();
    if (Factory()) {
        m_runner.inner = Factory()(*this, job);
    }
    if (!m_runner.inner) {
        // No way to reach the key directory: the pass is aborted as a
        // failed look-up would abort it.
        ShowMessage(std::string(LoadStringText(kStrKeyDirectoryUnreachable)), kStrKeyServerCaption);
        // m_pass was never started, so the frame is told from here and not through PassDone.
        PostWindowMessage(Frame(), WM_SEND_ENCRYPT_DONE, kPassAborted, 5);
        return;
    }
    // Undoes the wait cursor and the disabled button that OnCancel leaves behind.
    unsetCursor();
    if (QelBitmapButton* cancel = Button(kSendCancelButtonId)) {
        cancel->setEnabled(true);
    }
    for (int i = 0; i < 5; ++i) {
        m_icons[i]->LoadBitmap(i < 3 ? kBitmapLinePending : kBitmapSubLinePending);
    }
    m_fetchBar->OnSetRange32(0, 100);
    m_fetchBar->SetStep(5);
    m_fetchBar->SetPos(0);
    m_recipientBar->OnSetRange32(0, 100);
    m_recipientBar->SetStep(1);
    m_recipientBar->SetPos(0);
    m_recipientBar->StepIt();
    // Forgets the stage of an earlier pass. ShowStage compares with it and could otherwise take a
    // first Sending for the end of an encryption.
    m_shownStage = -1;
    m_pass.Start(job);
}

void QelMSESendEncrypt::OnCancel() {
    // m_asking keeps a second press from opening another question while the first is still up.
    if (!m_pass.Running() || m_pass.Cancelled() || m_asking) {
        return;
    }
    m_asking = true;
    std::string question(LoadStringText(kStrCancelSendQuestion));
    const unsigned answer =
        ShowIconBoxText(static_cast<QWidget*>(this), kStrCancelSendCaption, question,
                        kMessageButtonYes | kMessageButtonNo, kMessageIcon);
    m_asking = false;
    // The pass can end while the question is open, so Running is tested again after the answer.
    if (answer != kMessageButtonYes || !m_pass.Running()) {
        return;
    }
    if (QelBitmapButton* cancel = Button(kSendCancelButtonId)) {
        cancel->setEnabled(false);
    }
    setCursor(Qt::WaitCursor);
    // Stopped before the cancel, so that a held error doesn't call OnErrorHoldEnded afterwards.
    m_holdTimer.stop();
    m_pass.Cancel();
}

LResult QelMSESendEncrypt::OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) {
    // The range test needs the stage message numbers to lie together, from fetched to sent.
    if (message >= WM_SEND_STAGE_FETCHED && message <= WM_SEND_STAGE_SENT) {
        // The bar is filled before m_pass gets the message, as the pass may react by changing the
        // stage, and with it the bar.
        if (message == WM_SEND_STAGE_FETCHED) {
            m_fetchBar->SetPos(100);
        } else if (message == WM_SEND_STAGE_SENT) {
            m_recipientBar->SetPos(100);
        }
        m_pass.OnStageMessage(message, static_cast<uint32_t>(wParam), static_cast<Result>(lParam));
        return 0;
    }
    return QMSElement::OnWindowMessage(message, wParam, lParam);
}

void QelMSESendEncrypt::StartFetchTicker() {
    // A ticker already running is kept, and the bar isn't set back when the same stage is shown
    // again.
    if (m_fetchTicker) {
        return;
    }
    m_fetchBar->SetPos(0);
    m_fetchTicker = std::make_unique<CTicker>(TickTo(m_fetchBar), kFetchTickPeriod, PBM_STEPIT, 0);
    m_fetchTicker->Start();
}

void QelMSESendEncrypt::StartRecipientTicker() {
    // Leaves the bar's position alone; ShowStage sets it to 0 first.
    if (m_recipientTicker) {
        return;
    }
    m_recipientTicker = std::make_unique<CRecipientTicker>(m_recipientBar);
    m_recipientTicker->Start();
}

void QelMSESendEncrypt::StopTickers() {
    EndTicker(m_fetchTicker);
    EndTicker(m_recipientTicker);
}

// Keeps the tickers in step with the stage: the fetch ticker runs only while fetching and the
// recipient ticker is started only for encrypting. Before the lines exist it returns without
// noting the stage.
void QelMSESendEncrypt::ShowStage(int stage) {
    if (m_lines[0] == nullptr) {
        return;
    }
    // Read before it is overwritten, as the Sending branch needs to know where the pass came from.
    const int previous = m_shownStage;
    m_shownStage = stage;
    if (stage == kStageFetching) {
        EndTicker(m_recipientTicker);
        StartFetchTicker();
    } else {
        EndTicker(m_fetchTicker);
    }
    if (stage == kStageEncrypting) {
        m_recipientBar->SetPos(0);
        StartRecipientTicker();
    } else if (stage == kStageSending) {
        EndTicker(m_recipientTicker);
        // The sealed file is ready: the bar now follows the transmission.
        if (previous == kStageEncrypting) {
            m_recipientBar->SetPos(100);
            // The bar stands full for 300 ms before it drops to 0 for the transmission. With the
            // bar as context, the call is dropped if the bar is destroyed first.
            QTimer::singleShot(300, m_recipientBar, [bar = m_recipientBar] { bar->SetPos(0); });
        }
    } else if (stage == kStageErrorShown) {
        EndTicker(m_recipientTicker);
    }
    PaintLines();
}

// Works out the whole look from m_shownStage, so it can be called again at any time once the
// controls exist. The comparisons need the stage constants to rise in the order of the work. While
// encrypting, for example, batch and signing look done, and the recipient and encrypting lines are
// current.
void QelMSESendEncrypt::PaintLines() {
    const int stage = m_shownStage;
    auto set = [this](int line, bool shown, MarkupColour colour, bool done) {
        m_lines[line]->setVisible(shown);
        m_lines[line]->SetTextColour(colour);
        if (line < 5) {
            m_icons[line]->setVisible(shown);
            if (done) {
                m_icons[line]->LoadBitmap(kBitmapLineDone);
            } else {
                m_icons[line]->LoadBitmap(line < 3 ? kBitmapLinePending : kBitmapSubLinePending);
            }
        }
    };
    const bool error = stage == kStageErrorShown;
    set(kBatch, true, stage > kStageFetching ? kDoneColour : kCurrentColour,
        stage > kStageFetching);
    set(kSigning, stage >= kStageSigning, stage > kStageSigning ? kDoneColour : kCurrentColour,
        stage > kStageSigning);
    set(kRecipient, stage >= kStageEncrypting, kCurrentColour, false);
    set(kEncrypting, stage == kStageEncrypting || stage == kStageSending,
        stage == kStageSending ? kDoneColour : kCurrentColour, stage == kStageSending);
    set(kSending, stage == kStageSending, kCurrentColour, false);
    set(kError, error, kErrorColour, false);
    // The bar goes with the sub-lines, so it is hidden while an error is up.
    m_recipientBar->setVisible(stage == kStageEncrypting || stage == kStageSending);
    m_recipientBar->move(m_recipientBar->x(),
                         stage == kStageSending ? m_barUnderSending : m_barUnderEncrypting);
    update();
}

void QelMSESendEncrypt::ShowBatchLine(const std::string& text) {
    // The new text may wrap to a different height, so Layout has to move all that stands below it.
    m_lines[kBatch]->SetText(QString::fromStdString(text));
    Layout();
}

void QelMSESendEncrypt::ShowRecipientLine(const std::string& text) {
    m_lines[kRecipient]->SetText(QString::fromStdString(text));
    Layout();
}

// Sets the text but not the stage: the line becomes visible only if ShowStage has been given
// kStageErrorShown, now or later. The layout runs first because the error's height depends on its
// wrapped text.
void QelMSESendEncrypt::ShowError(const std::string& text) {
    m_lines[kError]->SetText(QString::fromStdString(text));
    Layout();
    PaintLines();
    // The pass goes on when the error has been up long enough; meanwhile
    // the window keeps answering (Cancel included).
    m_holdTimer.start(HoldMs());
}

void QelMSESendEncrypt::ShowMessage(const std::string& text, uint32_t captionId) {
    ShowIconBoxText(static_cast<QWidget*>(this), captionId, text, kMessageButtonOk, kMessageIcon);
}

// Changes the cursor alone; the buttons stay as they are.
void QelMSESendEncrypt::SetBusy(bool busy) {
    if (busy) {
        setCursor(Qt::WaitCursor);
    } else {
        unsetCursor();
    }
}

// The result is posted, so the frame handles it after the pass's own call has returned. The runner
// is kept here, and goes with the next Start or Shutdown.
void QelMSESendEncrypt::PassDone(uint32_t type, Result code) {
    m_holdTimer.stop();
    StopTickers();
    PostWindowMessage(Frame(), WM_SEND_ENCRYPT_DONE, type, static_cast<LParam>(code));
}

}  // namespace vantrel
