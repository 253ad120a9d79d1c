/*
 * Builds a fixed-size box around a picture in two stages: the constructor creates the controls and
 * tags them with ids, and OnInitDialog finds them again by id, fills them and places them. The
 * picture sets the dialog's width, its height plus that of the wrapped free text sets the dialog's
 * height, and the texts are then stacked upwards from the OK button. RunAboutBox supplies the
 * strings for one modal run.
 */
#include "app/shell/dialogs/AboutDlg.h"

#include <QLabel>

#include "app/shell/rules/StartupPlan.h"
#include "foundation/BitmapIds.h"
#include "foundation/StringIds.h"
#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/layout/DialogLayout.h"
#include "foundation/ui/markup/MarkupLabel.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/qt/QtStrings.h"

namespace vantrel {
namespace {
constexpr int kOkId = 1;
constexpr int kMargin = 22;
}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent, uint32_t bitmapId, const QString& version,
                     const QString& maker, const QString& copyright, const QString& free)
    : CQelDialog(parent, kAboutTemplate, 1, true),
      m_bitmapId(bitmapId),
      m_texts{version, maker, copyright, free} {
    setWindowTitle(LoadQString(kStrAboutTitle));
    auto* picture = new QLabel(this);
    SetControlId(picture, kAboutPicture);
    for (int id : {kAboutVersion, kAboutMaker, kAboutCopyright, kAboutFree}) {
        auto* label = new CMarkupLabel(this);
        SetControlId(label, id);
    }
    auto* ok = new QelBitmapButton(this);
    SetControlId(ok, kOkId);
    ok->setText(QStringLiteral("OK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
}

bool CAboutDlg::OnInitDialog() {
    CQelDialog::OnInitDialog();
    AttachThemeBitmap(m_bitmapId, m_picture);
    auto* picture = static_cast<QLabel*>(FindControl(this, kAboutPicture));
    picture->setPixmap(m_picture);
    // Widget geometry is in logical pixels, so the device-independent size is used: a 800x500
    // pixmap with a ratio of 2 counts as 400x250. Without a pixmap 400x250 stands in, so the
    // layout below still has an area to work in.
    const QSize pictureSize =
        m_picture.isNull() ? QSize(400, 250) : m_picture.deviceIndependentSize().toSize();
    picture->setGeometry(0, 0, pictureSize.width(), pictureSize.height());

    auto* ok = static_cast<QelBitmapButton*>(FindControl(this, kOkId));
    ok->LoadBitmaps(kBitmapAboutOkButton, kBitmapAboutOkButtonPressed, kBitmapAboutOkButtonFocused,
                    kBitmapAboutOkButtonDisabled);
    ok->SizeToContent();

    auto* free = static_cast<CMarkupLabel*>(FindControl(this, kAboutFree));
    // 44 is kMargin on both sides: a picture 400 wide leaves 356 for the text. The wrap width and
    // the text must both be set before sizeHint is read, because the resulting height goes into
    // the dialog's own.
    free->SetWrapWidth(pictureSize.width() - 44);
    free->SetText(m_texts[3]);
    free->resize(free->sizeHint());
    setFixedSize(pictureSize.width(), pictureSize.height() + free->height());
    // Uses the size fixed just above. With a 400x250 picture, a free text 40 high and a button of
    // 70x22, the dialog is 400x290 and the button lands at 319, 263.
    ok->move(width() - 11 - ok->width(), height() - 5 - ok->height());
    ok->raise();

    // Same order as m_texts, whose entries 0 to 2 belong to these ids; entry 3 is the free text
    // set above.
    const int ids[] = {kAboutVersion, kAboutMaker, kAboutCopyright};
    for (int i = 0; i < 3; ++i) {
        auto* label = static_cast<CMarkupLabel*>(FindControl(this, ids[i]));
        label->SetText(m_texts[i]);
        label->resize(label->sizeHint());
    }
    // Stacked upwards from the free text, inside the margins.
    free->move(kMargin, ok->y() - 12 - free->height());
    int above = kAboutFree;
    for (int id : ids) {
        PlaceControlAbove(this, id, above, 0);
        MoveControlLeftTo(this, id, kMargin);
        FindControl(this, id)->raise();
        above = id;
    }
    ok->setFocus();
    return false;
}

void RunAboutBox(QWidget* owner) {
    // The fourth text is empty here, so the free label adds no words of its own, yet it still
    // anchors the stack of lines.
    CAboutDlg box(owner, kProgramPicture, QString::fromStdString(ProgramVersionText()),
                  LoadQString(kMakerLine), LoadQString(kCopyrightLine), QString());
    box.exec();
}

}  // namespace vantrel
