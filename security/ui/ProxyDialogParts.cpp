/*
 * Builds the rows, help path and buttons that the proxy dialogs have in common. The widgets are
 * children of the dialog passed in, which therefore owns and deletes them.
 */
#include "security/ui/ProxyDialogParts.h"

#include <QLabel>
#include <QLineEdit>

#include "foundation/BitmapIds.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/dialogs/QelDialog.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/layout/DialogLayout.h"
#include "foundation/ui/theme/Theme.h"

namespace vantrel {
namespace {
constexpr int kLabelFont = 0;
constexpr int kEditFont = 4;
constexpr int kRightMargin = 26;
}  // namespace

// The dialog must already have its final width, since the edit's width is taken from it once. In a
// 440-pixel dialog with editLeft 170 the edit gets 440 - 26 - 170 = 244 pixels.
QLineEdit* AddLabelledEdit(CQelDialog* dialog, int labelId, const QString& label, int editId,
                           int left, int editLeft, int top, bool hidden) {
    auto* edit = new QLineEdit(dialog);
    edit->setFont(ThemeFont(kEditFont));
    SetControlId(edit, editId);
    edit->setGeometry(editLeft, top, dialog->width() - kRightMargin - editLeft,
                      GetStandardControlHeight());
    if (hidden)
        edit->setEchoMode(QLineEdit::Password);
    auto* text = new QLabel(label, dialog);
    text->setFont(ThemeFont(kLabelFont));
    SetControlId(text, labelId);
    text->setBuddy(edit);
    text->setGeometry(left, top, editLeft - left - 6, GetStandardControlHeight());
    // This call is given the label by its id, so the id and both geometries must be set before it.
    AlignBaselineWithEdit(dialog, edit, kEditFont, labelId, kLabelFont, 1);
    return edit;
}

QString HelpFileOfSetting(int item) {
    std::string path;
    // A failed read gives the same empty string as an unset item.
    return ReadConfigString(item, path) == 0 ? QString::fromStdString(path) : QString();
}

void AddOkCancelButtons(CQelDialog* dialog) {
    dialog->AddOkCancelBitmapButtons(
        {kBitmapOkButton, kBitmapOkButtonPressed, kBitmapOkButtonFocused, kBitmapOkButtonDisabled},
        "OK",
        {kBitmapCancelButton, kBitmapCancelButtonPressed, kBitmapCancelButtonFocused,
         kBitmapCancelButtonDisabled});
}

}  // namespace vantrel
