// The program's message box: a text, a caption and a row of bitmap buttons
// chosen by flags (MessageButtons.h); the result is the flag of the button
// chosen.
//
// Enter (or a click) chooses the button that has the focus; with none
// focused Enter does nothing. Esc (or the close button) ends a box of one
// button with that button's flag, else a box with Cancel with Cancel's flag,
// and is ignored otherwise.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "foundation/MessageButtons.h"
#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/dialogs/QelDialog.h"
#include "foundation/ui/messagebox/MessageBoxLayout.h"

class QScrollArea;

namespace vantrel {

// Control ids of the text and the icon.
inline constexpr int kMessageTextId = 7006;
inline constexpr int kMessageIconId = 7010;

// Layouts of the three kinds of box.
inline constexpr int kPlainMessageTemplate = 702;
inline constexpr int kIconMessageTemplate = 703;
inline constexpr int kWaitMessageTemplate = 704;

class CMessageDialog : public CQelDialog {
    Q_OBJECT

public:
    CMessageDialog(QWidget* parent, int templateId, bool tooltips);

    int Show(const QString& text, const QString& caption, unsigned buttons, int defaultButton);
    // Sets what the box shows without running it (for a box opened without
    // waiting, with open() or show()).
    void SetMessage(const QString& text, const QString& caption, unsigned buttons,
                    int defaultButton);
    // A string id of 0 gives an empty text.
    int ShowById(uint32_t textId, uint32_t captionId, unsigned buttons, int defaultButton);
    int ShowWithCaptionId(const QString& text, uint32_t captionId, unsigned buttons,
                          int defaultButton);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // The button of `flag`, once created; null otherwise.
    QelBitmapButton* Button(unsigned flag) const;
    int ShownCount() const { return m_shownCount; }
    unsigned ButtonMask() const { return m_buttonMask; }
    const QString& MessageText() const { return m_text; }
    int TextLeftMargin() const { return m_textLeftMargin; }
    QWidget* TextControl() const;
    // The scroll area the text is shown in when the box would not fit on
    // the screen; null while the text fits.
    QScrollArea* TextScrollArea() const { return m_scroll; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Puts `text` into the text control (7006), which is created as a plain
    // label when the box has none.
    void SetTextControlText(const QString& text);
    // Sizes the box to its text and places its buttons.
    void SizeToText();
    // Grows the box when the text control came out larger than measured, so
    // that it keeps its margins and clears the buttons; then keeps the box
    // within the screen's available area, the text scrolling when it is
    // taller than what is left for it.
    void FitAroundTextControl();

    QString m_text;
    QString m_caption;
    unsigned m_buttonMask = 0;
    int m_defaultButton = kNoDefaultButton;
    int m_shownCount = 0;
    int m_textLeftMargin = 26;
    // How far right of the sizing rectangle the text control stands (the
    // icon box's icon width).
    int m_textShift = 0;

private:
    void BoundToScreen();
    // Puts the text control back into the box from the scroll area.
    void UnwrapText();

    bool m_laidOut = false;  // OnInitDialog has run once
    QScrollArea* m_scroll = nullptr;
    void PlaceButtons();

    std::array<QelBitmapButton*, kMessageButtons.size()> m_buttons{};
};

}  // namespace vantrel
