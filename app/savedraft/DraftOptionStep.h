// The first step of the save-as-draft wizard: unencrypted or encrypted, and
// whether to store the message as a new draft. CONTINUE tells the frame the
// choice (WM_DRAFT_SAVE_PLAIN or WM_DRAFT_SAVE_ENCRYPTED, WPARAM 1 for a new
// draft); CANCEL cancels the wizard.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>

#include "foundation/ui/wizard/QMSElement.h"

namespace vantrel {

inline constexpr int kDraftOptionTemplate = 191;
inline constexpr int kDraftPlainRadioId = 4023;
inline constexpr int kDraftEncryptedRadioId = 4024;
inline constexpr int kDraftSaveAsNewCheckId = 5067;

class CDraftOptionStep : public QMSElement {
    Q_OBJECT

public:
    CDraftOptionStep(QWidget* frame, int width = 450, int height = 229);

    // The layout once more, at the step's final size.
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnResize(int cx, int cy) override;
    void Draw(QPainter& painter) override;

    QRadioButton* PlainButton() const { return m_plain; }
    QRadioButton* EncryptedButton() const { return m_encrypted; }
    QCheckBox* SaveAsNewBox() const { return m_saveAsNew; }
    // Where the two bitmaps are drawn.
    QRect PlainBitmapRect() const { return m_plainRect; }
    QRect EncryptedBitmapRect() const { return m_encryptedRect; }

protected:
    void CreateControls() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Layout();

    QLabel* m_question = nullptr;
    QRadioButton* m_plain = nullptr;
    QRadioButton* m_encrypted = nullptr;
    QLabel* m_requires = nullptr;
    QCheckBox* m_saveAsNew = nullptr;
    QLabel* m_note = nullptr;
    QPixmap m_plainBitmap;
    QPixmap m_encryptedBitmap;
    QRect m_plainRect;
    QRect m_encryptedRect;
};

}  // namespace vantrel
