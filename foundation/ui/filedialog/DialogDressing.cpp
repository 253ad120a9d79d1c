/*
 * Dresses Qt's own dialogs in the theme. The background goes in through the palette's window
 * brush; OK and Cancel are bitmap buttons with control ids 1 and 2, which ReplaceButtonBox puts in
 * a new bottom row while the dialog's own button box is only hidden. Nothing here connects the new
 * buttons, so the caller must.
 */
#include "foundation/ui/filedialog/DialogDressing.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QString>
#include <array>
#include <cstdint>

#include "foundation/BitmapIds.h"
#include "foundation/ui/dialogs/DialogTheme.h"
#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/layout/ControlId.h"

namespace vantrel {

namespace {

QelBitmapButton* MakeFaceButton(QWidget* parent, int id, const QString& caption,
                                std::array<uint32_t, 4> faces) {
    auto* button = new QelBitmapButton(parent, id);
    // The text is set although the bitmaps carry the caption: the plain face draws it and is sized
    // by it when the bitmaps are missing, so it comes before SizeToContent.
    button->setText(caption);
    button->LoadBitmaps(faces[0], faces[1], faces[2], faces[3]);
    button->SizeToContent();
    SetControlId(button, id);
    return button;
}

}  // namespace

void ApplyThemeBackground(QWidget* dialog, int brushIndex) {
    const QBrush brush = DialogBrush(brushIndex);
    if (brush.style() == Qt::NoBrush) {
        return;
    }
    QPalette palette = dialog->palette();
    palette.setBrush(QPalette::Window, brush);
    dialog->setPalette(palette);
    dialog->setAutoFillBackground(true);
}

QelBitmapButton* MakeOkFaceButton(QWidget* parent) {
    return MakeFaceButton(
        parent, 1, QStringLiteral("OK"),
        {kBitmapOkButton, kBitmapOkButtonPressed, kBitmapOkButtonFocused, kBitmapOkButtonDisabled});
}

QelBitmapButton* MakeCancelFaceButton(QWidget* parent) {
    return MakeFaceButton(parent, 2, QStringLiteral("Cancel"),
                          {kBitmapCancelButton, kBitmapCancelButtonPressed,
                           kBitmapCancelButtonFocused, kBitmapCancelButtonDisabled});
}

void ReplaceButtonBox(QWidget* dialog, QelBitmapButton* ok, QelBitmapButton* cancel) {
    for (auto* box : dialog->findChildren<QDialogButtonBox*>()) {
        box->hide();
    }
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        row->addStretch(1);
        row->addWidget(ok);
        row->addWidget(cancel);
        // rowCount() is one past the last row: a grid of 4 rows and 3 columns gets the buttons in
        // row 4, spanning columns 0 to 2.
        grid->addLayout(row, grid->rowCount(), 0, 1, grid->columnCount());
    }
}

}  // namespace vantrel
