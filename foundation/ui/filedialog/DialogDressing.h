// What the file and font dialogs put on Qt's own dialogs: the theme's
// background and bitmap OK and Cancel buttons in place of the dialogs' own.
#pragma once

class QWidget;

namespace vantrel {

class QelBitmapButton;

// Theme brush `brushIndex` behind everything but lists and edits.
void ApplyThemeBackground(QWidget* dialog, int brushIndex);

QelBitmapButton* MakeOkFaceButton(QWidget* parent);
QelBitmapButton* MakeCancelFaceButton(QWidget* parent);
// Hides `dialog`'s own button box and puts `ok` and `cancel` in a row at the
// bottom right of its grid layout.
void ReplaceButtonBox(QWidget* dialog, QelBitmapButton* ok, QelBitmapButton* cancel);

}  // namespace vantrel
