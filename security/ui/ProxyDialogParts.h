// Pieces the two proxy dialogs share: a label with its edit on one line, and
// OK and Cancel as bitmap buttons at the bottom right.
#pragma once

class QLineEdit;
class QString;

namespace vantrel {

class CQelDialog;

inline constexpr int kOkButtonId = 1;
inline constexpr int kCancelButtonId = 2;

// A label (id labelId) at `left` and its edit (id editId) at `editLeft` to
// the dialog's right margin, on the row whose top is `top`; the label's
// mnemonic focuses the edit. Returns the edit.
QLineEdit* AddLabelledEdit(CQelDialog* dialog, int labelId, const QString& label, int editId,
                           int left, int editLeft, int top, bool hidden);

// The help document named by a help settings item (empty when unset).
QString HelpFileOfSetting(int item);

// OK (the default button) and Cancel, wired to OnOK and OnCancel, lined up
// at the bottom right. Call once the dialog has its size.
void AddOkCancelButtons(CQelDialog* dialog);

}  // namespace vantrel
