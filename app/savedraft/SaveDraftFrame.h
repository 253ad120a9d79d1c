// The save-as-draft wizard, "Save As Draft": the option step, then, for an
// encrypted draft, the signature phrase of the sending identity. DoModal
// answers 2 (cancelled), 4023 (save unencrypted) or 4024 (save encrypted,
// the phrase accepted); after 4023 or 4024 SaveAsNew holds the choice.
#pragma once

#include <string>

#include "foundation/ui/wizard/QMSFrame.h"

namespace vantrel {

class CDraftOptionStep;
class CDraftPassPhraseStep;

class CSaveDraftFrame : public QMSFrame {
    Q_OBJECT

public:
    CSaveDraftFrame(QWidget* owner, const std::string& senderAddress, int width = 506,
                    int height = 344);
    ~CSaveDraftFrame() override;

    int DoModal();
    bool OnInitDialog() override;
    LResult OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) override;

    virtual void OnStepCancel();
    virtual void OnSaveUnencrypted(WParam saveAsNew);
    virtual void OnSaveEncrypted(WParam saveAsNew);
    virtual void OnPassPhraseOk();

    bool SaveAsNew() const { return m_saveAsNew != 0; }
    const std::string& SenderAddress() const { return m_sender; }
    CDraftOptionStep* OptionStep() const { return m_option; }
    CDraftPassPhraseStep* PassPhraseStep() const { return m_passPhrase; }

protected:
    void reject() override;

private:
    std::string m_sender;
    CDraftOptionStep* m_option = nullptr;
    CDraftPassPhraseStep* m_passPhrase = nullptr;
    int m_saveAsNew = 0;
};

}  // namespace vantrel
