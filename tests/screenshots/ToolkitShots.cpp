// The toolkit's own windows: the message boxes, the wait notice, a markup
// label and a dialog with its button row.
#include <QLabel>
#include <QLineEdit>

#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/dialogs/QelDialog.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/layout/DialogLayout.h"
#include "foundation/ui/markup/MarkupLabel.h"
#include "foundation/ui/markup/rules/Markup.h"
#include "foundation/ui/messagebox/IconMessageBox.h"
#include "foundation/ui/messagebox/PlainMessageBox.h"
#include "foundation/ui/messagebox/WaitMessageBox.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/qt/QtStrings.h"
#include "tests/screenshots/Screenshots.h"

using namespace vantrel;

namespace {

// A C tag encloses the name of a colour, not the text to be coloured: the colour holds for what
// follows, until the next C tag. That is why QC_NORMAL_TEXT has to come before the second
// paragraph.
const QString kErrorText = QStringLiteral(
    "<C>QC_ERROR_TITLE</C>Unable to open the message\n\n<C>QC_NORMAL_TEXT</C>The file is "
    "damaged or was not sent to you. Ask the sender to send it again, or open another "
    "<B>secure message</B> file.");

// Builds a box of the named type without a parent and gives it its message. The trailing arguments
// go to the constructor after the parent, so one helper serves boxes that take nothing more, a
// template, or a template and a flag.
template <class Box, class... Args>
std::unique_ptr<QWidget> MakeBox(const QString& text, const QString& caption, unsigned buttons,
                                 int defaultButton, Args... args) {
    auto box = std::make_unique<Box>(nullptr, args...);
    box->SetMessage(text, caption, buttons, defaultButton);
    return box;
}

std::unique_ptr<QWidget> MarkupSample() {
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("Markup label"));
    window->setAutoFillBackground(true);
    window->setPalette(QPalette(Qt::white));
    // The height of 10 is only a start value. The code below reads height() after SetText to place
    // the next label, so it counts on the label having fitted itself to its text by then.
    auto* label = new CMarkupLabel(window.get(), QRect(12, 12, 360, 10));
    // Stands for text from outside that happens to contain tags and an unclosed bracket. Only this
    // part goes through EscapeMarkup; escaping the whole string would also disable the tags
    // written in the literal before it.
    const std::string hostile = "<B>bold?</B> <C>QC_ERROR_TITLE</C>red? and a lone <";
    label->SetText(QStringLiteral("<B>Bold</B> and plain, <C>QC_ORANGE</C>orange "
                                  "<C>QC_NORMAL_TEXT</C>and black.\nA tab:\there.\n"
                                  "<C>QC_ERROR_TITLE</C>An error title\n<C>QC_NORMAL_TEXT</C>"
                                  "Outside text as it came: ") +
                   QString::fromStdString(EscapeMarkup(hostile)));
    auto* disabled = new CMarkupLabel(window.get(), QRect(12, 12, 360, 10));
    disabled->SetText(QStringLiteral("A disabled label is grey."));
    disabled->setEnabled(false);
    // Both texts must be set before this point, since the position and the window height are taken
    // from the heights of the labels. The 12 added to the window height repeats the margin at the
    // top.
    disabled->move(12, label->y() + label->height() + 8);
    window->resize(390, disabled->y() + disabled->height() + 12);
    return window;
}

// A dialog on brush 3 with a label, an edit and OK and Cancel in a row.
std::unique_ptr<QWidget> ButtonRowDialog() {
    auto dialog = std::make_unique<CQelDialog>(nullptr, 3, true);
    dialog->setWindowTitle(QStringLiteral("Dialog base"));
    dialog->resize(400, 150);
    auto* label = new QLabel(LoadQString(10000), dialog.get());
    label->setFont(ThemeFont(0));
    label->setGeometry(26, 30, 80, 20);
    // AlignBaselineWithEdit below is given this id, not the pointer, so the id has to be set
    // before that call. Its 4 and 0 are the same numbers as the ThemeFont calls for the edit and
    // the label.
    SetControlId(label, 100);
    auto* edit = new QLineEdit(QStringLiteral("Quarterly report"), dialog.get());
    edit->setFont(ThemeFont(4));
    edit->setGeometry(110, 26, 264, 24);
    AlignBaselineWithEdit(dialog.get(), edit, 4, 100, 0, 1);
    // Each row pairs a control id with the four bitmaps of its button. The ids must agree with the
    // list passed to AlignButtonsBottomRight below.
    const struct {
        int id;
        uint32_t faces[4];
    } buttons[] = {{1, {256, 257, 258, 259}}, {2, {7000, 7001, 7002, 7003}}};
    for (const auto& b : buttons) {
        auto* button = new QelBitmapButton(dialog.get());
        SetControlId(button, b.id);
        button->LoadBitmaps(b.faces[0], b.faces[1], b.faces[2], b.faces[3]);
        // The bitmaps are loaded first because the button takes its size from its content, and the
        // row can be aligned only when the sizes are known.
        button->SizeToContent();
    }
    const int ids[] = {1, 2};
    dialog->AlignButtonsBottomRight(ids);
    return dialog;
}

}  // namespace

// The default button is named by its own flag, taken from the set of buttons shown;
// kNoDefaultButton is passed where there is none.
VANTREL_SCREENSHOT("message-box-error", [] {
    return MakeBox<CIconMessageBox>(kErrorText, QStringLiteral("Open Message"), kMessageButtonOk,
                                    int(kMessageButtonOk), kMessageIcon);
});
// The standard boxes' icons, as their flags ask.
std::unique_ptr<QWidget> FlaggedBox(unsigned iconFlags, const QString& text, unsigned buttons) {
    // MakeBox does not fit here, because the icon is set between construction and SetMessage. The
    // shots below pass 0x20 for the question, 0x10 for the error and 0x30 for the warning.
    auto box = std::make_unique<CIconMessageBox>(nullptr, kMessageIcon);
    box->SetIcon(StandardMessageIcon(iconFlags));
    box->SetMessage(text, QStringLiteral("Vantrel"), buttons, kNoDefaultButton);
    return box;
}
VANTREL_SCREENSHOT("message-box-icon-question", [] {
    return FlaggedBox(0x20, QStringLiteral("Save the changed entry again?"),
                      kMessageButtonYes | kMessageButtonNo);
});
VANTREL_SCREENSHOT("message-box-icon-error", [] {
    return FlaggedBox(0x10, QStringLiteral("An error occurred while printing"), kMessageButtonOk);
});
VANTREL_SCREENSHOT("message-box-icon-warning", [] {
    return FlaggedBox(0x30, QStringLiteral("The selected address book was empty."),
                      kMessageButtonOk);
});
VANTREL_SCREENSHOT("message-box-yes-no", [] {
    return MakeBox<CPlainMessageBox>(
        QStringLiteral("Do you want to save the changes to this <B>draft</B>?"),
        QStringLiteral("Drafts"), kMessageButtonYes | kMessageButtonNo, kNoDefaultButton);
});
// The address has angle brackets of its own, so it is escaped to keep them from being read as a
// tag. The B tags are joined on outside the escaped part and still make it bold.
VANTREL_SCREENSHOT("message-box-yes-no-cancel", [] {
    return MakeBox<CIconMessageBox>(
        QStringLiteral("Add <B>") +
            QString::fromStdString(EscapeMarkup("\"Ann\" <ann@example.org>")) +
            QStringLiteral("</B> to the address book?"),
        QStringLiteral("Address Book"), kMessageButtonYes | kMessageButtonNo | kMessageButtonCancel,
        int(kMessageButtonYes), kMessageIcon);
});
VANTREL_SCREENSHOT("message-box-connection-error", [] {
    return MakeBox<CIconMessageBox>(
        QStringLiteral("<C>QC_ERROR_TITLE</C>Unable to reach the signature server\n\n"
                       "<C>QC_NORMAL_TEXT</C>Check your connection and try again."),
        QStringLiteral("Connection Error"),
        kMessageButtonRetry | kMessageButtonCancel | kMessageButtonChoiceB,
        int(kMessageButtonRetry), kMessageIcon);
});
// Caption and text both come from the string table: 8001 is the text and 8000 the caption, in the
// order MakeBox takes them.
VANTREL_SCREENSHOT("message-box-help-error", [] {
    return MakeBox<CIconMessageBox>(LoadQString(8001), LoadQString(8000), kMessageButtonOk,
                                    kNoDefaultButton, kMessageIcon);
});
VANTREL_SCREENSHOT("message-box-plain-text", [] {
    // The base box shows its text as it stands, tags and ampersands included.
    return MakeBox<CMessageDialog>(
        QStringLiteral("The server answered: 550 <B>mailbox</B> unavailable & rejected."),
        QStringLiteral("Server Reply"), kMessageButtonOk, int(kMessageButtonOk),
        kPlainMessageTemplate, true);
});
VANTREL_SCREENSHOT("message-box-long-server-answer", [] {
    // Far more text than the screen holds: the box keeps to the screen and
    // the text scrolls.
    QStringList lines;
    // The lines count from 1 to 120 so that the picture shows which part of the text is in view.
    // They are joined first and escaped in one go, while the title's tags stay outside the
    // escaping.
    for (int i = 1; i <= 120; ++i) {
        lines << QStringLiteral("550-5.7.1 line %1 of the server's answer").arg(i);
    }
    return MakeBox<CIconMessageBox>(
        QStringLiteral("<C>QC_ERROR_TITLE</C>The mail server refused the message\n\n"
                       "<C>QC_NORMAL_TEXT</C>") +
            QString::fromStdString(EscapeMarkup(lines.join(QLatin1Char('\n')).toStdString())),
        QStringLiteral("Sending"), kMessageButtonOk, int(kMessageButtonOk), kMessageIcon);
});
// The 300 letters and the 12 characters of "@example.org" make a run of 312 characters without a
// space to break at.
VANTREL_SCREENSHOT("message-box-long-word", [] {
    // One word longer than a line wraps inside the box.
    return MakeBox<CIconMessageBox>(
        QStringLiteral("<C>QC_ERROR_TITLE</C>Unknown recipient\n\n<C>QC_NORMAL_TEXT</C>") +
            QString(300, QLatin1Char('w')) + QStringLiteral("@example.org was refused."),
        QStringLiteral("Sending"), kMessageButtonOk, int(kMessageButtonOk), kMessageIcon);
});
// A button mask of 0 asks for no buttons, so there is no default to name either.
VANTREL_SCREENSHOT("wait-notice", [] {
    auto notice = std::make_unique<CWaitMessageBox>(nullptr);
    notice->SetMessage(QStringLiteral("Creating Certified Receipt.  Please wait."),
                       QStringLiteral("Sending Receipt"), 0, kNoDefaultButton);
    // The pointer is a named variable inside a conversion, so it must be moved explicitly; a
    // unique_ptr cannot be copied.
    return std::unique_ptr<QWidget>(std::move(notice));
});
VANTREL_SCREENSHOT("markup-label", MarkupSample);
VANTREL_SCREENSHOT("dialog-button-row", ButtonRowDialog);
