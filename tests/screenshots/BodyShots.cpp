// The message body as users see it: links drawn as links, misspelled words
// marked, a bold word of the user's own; and the Read view's display-only
// body on its background.
#include "foundation/ui/richedit/UndoRichEdit.h"
#include "tests/screenshots/Screenshots.h"

using namespace vantrel;

namespace {

const char* const kBody =
    "Dear Ann,\n\n"
    "The form to recieve the documents is at www.example.com/forms and the "
    "signed copy goes to mailto:records@example.org before Friday.\n"
    "Please sign it teh same day; the old link file://server/forms is not used any more.\n\n"
    "Regards,\nBen";

}  // namespace

VANTREL_SCREENSHOT("message-body-links-marks", [] {
    auto body = std::make_unique<CUndoRichEdit>();
    body->resize(560, 240);
    body->SetText(kBody);
    QTextCursor cursor = body->textCursor();
    cursor.setPosition(11);
    cursor.setPosition(26, QTextCursor::KeepAnchor);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.mergeCharFormat(bold);
    body->EnableCheckAsYouType(true);
    return std::unique_ptr<QWidget>(std::move(body));
});

VANTREL_SCREENSHOT("message-body-display-only", [] {
    auto body = std::make_unique<CMessageTextCtrl>(nullptr, true);
    body->resize(560, 240);
    body->SetText(kBody);
    return std::unique_ptr<QWidget>(std::move(body));
});
