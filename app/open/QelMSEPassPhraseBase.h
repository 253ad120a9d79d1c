// The pass-phrase step of the wizards that ask for the signature phrase: a
// heading, the identity's address and the phrase edit of the pass-phrase
// prompt (security/ui/PassPhrasePrompt.h), the signature-phrase picture at the top right,
// and the CONTINUE and CANCEL buttons. CONTINUE runs OnOK, which each step
// gives its own check; CANCEL tells the frame WM_STEP_CANCEL.
//
// A step may put a notice above the heading (CreateNotice, LayoutNotice: the
// heading then starts below the separator it returns).
#pragma once

#include <QLabel>
#include <string>

#include "foundation/ui/wizard/QMSElement.h"

namespace vantrel {

class QelMSEPassPhraseBase : public QMSElement {
    Q_OBJECT

public:
    QelMSEPassPhraseBase(QWidget* frame, int templateId, int width, int height, int captionId1,
                         int captionId2, uint32_t headingText, int headingId);
    ~QelMSEPassPhraseBase() override;

    // The identity the phrase is asked for.
    void SetAddress(const std::string& address) { m_address = address; }
    const std::string& Address() const { return m_address; }

    // Lays the step out again, then makes the prompt for the identity (the
    // address, or the one a secure file names) and focuses its edit.
    void Activate() override;
    void OnOK() override = 0;
    // Esc: as CANCEL, the whole wizard is cancelled.
    void OnCancel() override;
    void OnResize(int cx, int cy) override;
    void Draw(QPainter& painter) override;

    int SeparatorY() const { return m_separatorY; }
    bool PromptCreated() const { return m_promptCreated; }

protected:
    void CreateControls() override;
    // Controls above the heading; none in the base.
    virtual void CreateNotice() {}
    // Places them within [margin, right] and returns the separator's y; the
    // base has no notice and answers the top margin.
    virtual int LayoutNotice(int right);
    // The address the prompt shows; empty takes it from PromptSecureFile.
    virtual std::string PromptAddress() const { return m_address; }
    virtual std::string PromptSecureFile() const { return {}; }
    // The signature-phrase picture at the top right (below a notice's separator), then
    // the step's own drawing.
    void DrawBitmaps(QPainter& painter);
    void LayoutPrompt();

    static constexpr int kMargin = 22;

private:
    uint32_t m_headingText;
    int m_headingId;
    std::string m_address;
    int m_separatorY = kMargin;
    QLabel* m_heading = nullptr;
    QLabel* m_addressLabel = nullptr;
    QLabel* m_phraseLabel = nullptr;
    QWidget* m_addressPlace = nullptr;
    QWidget* m_editPlace = nullptr;
    bool m_promptCreated = false;
};

}  // namespace vantrel
