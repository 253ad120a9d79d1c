// The send wizard's encrypt-and-send step: it shows one pass of
// CSendEncryptPass (the batch line with its key-fetch bar, the signing
// line, the recipient line with "Encrypting", "Sending" and the per-
// recipient bar, and the error line) and forwards the stage messages
// (0x482-0x485) its workers post. The bars move by time on two tickers.
// An error stays up for two seconds on a timer, so the window keeps
// answering; Cancel and Esc ask "Do you really want to cancel send?".
#pragma once

#include <QTimer>
#include <functional>
#include <memory>

#include "compose/send/rules/SendEncryptPass.h"
#include "foundation/ui/wizard/QMSElement.h"

namespace vantrel {

class CBitmapStatic;
class CMarkupLabel;
class CQelProgressCtrl;
class CTicker;
class QelMSESendEncrypt;

inline constexpr int kSendEncryptTemplate = 172;
// The lines (label ids) and their icons.
inline constexpr int kEncryptBatchLineId = 5051;
inline constexpr int kEncryptSigningLineId = 5055;
inline constexpr int kEncryptRecipientLineId = 5059;
inline constexpr int kEncryptEncryptingLineId = 5063;
inline constexpr int kEncryptSendingLineId = 5067;
inline constexpr int kEncryptErrorLineId = 5074;
inline constexpr int kEncryptBatchIconId = 5050;
inline constexpr int kEncryptSigningIconId = 5054;
inline constexpr int kEncryptRecipientIconId = 5058;
inline constexpr int kEncryptEncryptingIconId = 5062;
inline constexpr int kEncryptSendingIconId = 5066;
// The key fetch's bar and the per-recipient bar.
inline constexpr int kEncryptFetchBarId = 5080;
inline constexpr int kEncryptRecipientBarId = 5081;

// Makes the workers of one pass. They post their stage messages to `step`
// and may report progress to its recipient bar (RecipientBar()).
using SendStageRunnerFactory =
    std::function<std::unique_ptr<ISendStageRunner>(QelMSESendEncrypt& step, const CSendJob& job)>;

class QelMSESendEncrypt : public QMSElement, private ISendPassView {
    Q_OBJECT

public:
    explicit QelMSESendEncrypt(QWidget* frame);
    // Stops the workers and the tickers.
    ~QelMSESendEncrypt() override;

    // How every encrypt step makes its workers; returns the previous way.
    static SendStageRunnerFactory SetRunnerFactory(SendStageRunnerFactory factory);
    // How long an error stays up (two seconds; tests may shorten it).
    static int SetErrorHoldMs(int ms);

    // The completion step's list, where the rows go.
    void SetCompletionList(IListRows* list) { m_pass.SetCompletionList(list); }
    // One pass; the frame calls it with the step current.
    virtual void Start(const CSendJob& job);
    // Cancels the running stage and waits for its worker: only for the
    // frame's destructor, never while the wizard runs.
    void Shutdown();

    // The Cancel button and Esc: the cancel question.
    void OnCancel() override;
    // Enter does nothing: the pass moves on by itself.
    void OnOK() override {}
    void OnResize(int cx, int cy) override;
    LResult OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) override;

    CSendEncryptPass& Pass() { return m_pass; }
    bool Failed() const { return m_pass.Failed(); }
    bool PassRunning() const { return m_pass.Running(); }
    int Stage() const { return m_pass.Stage(); }
    CQelProgressCtrl* FetchBar() const { return m_fetchBar; }
    CQelProgressCtrl* RecipientBar() const { return m_recipientBar; }
    bool ErrorHoldActive() const { return m_holdTimer.isActive(); }

protected:
    void CreateControls() override;

private:
    // ISendPassView.
    void ShowStage(int stage) override;
    void ShowBatchLine(const std::string& text) override;
    void ShowRecipientLine(const std::string& text) override;
    void ShowError(const std::string& text) override;
    void ShowMessage(const std::string& text, uint32_t captionId) override;
    void SetBusy(bool busy) override;
    void PassDone(uint32_t type, Result code) override;

    // Forwards to the pass's workers, made anew for each pass.
    class RunnerSlot : public ISendStageRunner {
    public:
        std::unique_ptr<ISendStageRunner> inner;
        void BeginPass(const CSendJob& job) override;
        void StartFetch(const SendFetchRequest& r) override;
        void StartSign() override;
        void StartEncrypt(const SendEncryptRequest& r) override;
        void StartSend(const SendTransmitRequest& r) override;
        void Cancel() override;
        void ResetCancel() override;
        bool RelayUsed() const override;
        void FetchFailure(std::string* text, uint32_t* captionId) const override;
        void DropEncrypted() override;
        void EndPass() override;
    };

    void Layout();
    void StartFetchTicker();
    void StartRecipientTicker();
    void StopTickers();
    void PaintLines();

    RunnerSlot m_runner;
    CSendEncryptPass m_pass;
    CMarkupLabel* m_lines[6] = {};
    CBitmapStatic* m_icons[5] = {};
    CQelProgressCtrl* m_fetchBar = nullptr;
    CQelProgressCtrl* m_recipientBar = nullptr;
    std::unique_ptr<CTicker> m_fetchTicker;
    std::unique_ptr<CTicker> m_recipientTicker;
    QTimer m_holdTimer;
    int m_shownStage = -1;
    int m_iconColumn = 0;
    int m_barUnderEncrypting = 0;
    int m_barUnderSending = 0;
    bool m_asking = false;
};

}  // namespace vantrel
