#include "app/read/print/QelPrintDialog.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QPushButton>

#include "foundation/BitmapIds.h"
#include "foundation/ui/dialogs/DialogTheme.h"
#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/modal/ModalAnswers.h"
#include "foundation/ui/theme/ThemedCaption.h"
#include "security/crypto/CryptoLibrary.h"

namespace vantrel {

namespace {

constexpr int kOkId = 1;
constexpr int kCancelId = 2;
constexpr int kPropertiesId = 1025;
constexpr uint32_t kOkFaces[4] = {kBitmapOkButton, kBitmapOkButtonPressed, kBitmapOkButtonFocused,
                                  kBitmapOkButtonDisabled};
constexpr uint32_t kCancelFaces[4] = {kBitmapCancelButton, kBitmapCancelButtonPressed,
                                      kBitmapCancelButtonFocused, kBitmapCancelButtonDisabled};
constexpr uint32_t kPropertiesFaces[4] = {kBitmapPropertiesButton, kBitmapPropertiesButtonPressed,
                                          kBitmapPropertiesButtonFocused,
                                          kBitmapPropertiesButtonDisabled};

}  // namespace

CQelPrintDialog::CQelPrintDialog(QPrinter* printer, QWidget* parent)
    : QPrintDialog(printer, parent) {
    setOption(QAbstractPrintDialog::PrintSelection, false);
    setOption(QAbstractPrintDialog::PrintPageRange, false);
    setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    // Before it is shown: a change of the flags hides a window.
    setWindowFlag(Qt::WindowSystemMenuHint, false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The pool's state is on disk while the dialog (and whatever printer
    // driver it loads) is up.
    TermCryptoLibrary();
}

CQelPrintDialog::~CQelPrintDialog() {
    InitCryptoLibrary();
    for (Pair& pair : m_buttons) {
        if (pair.original) {
            pair.original->removeEventFilter(this);
        }
    }
    m_buttons.clear();
}

int CQelPrintDialog::DoModal() {
    if (const auto answer = ModalAnswers::TakeNextAnswer()) {
        return *answer;
    }
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

QelBitmapButton* CQelPrintDialog::ThemedButton(int id) const {
    for (const Pair& pair : m_buttons) {
        if (pair.id == id) {
            return pair.themed.data();
        }
    }
    return nullptr;
}

void CQelPrintDialog::showEvent(QShowEvent* event) {
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    QPrintDialog::showEvent(event);
}

void CQelPrintDialog::OnInitDialog() {
    const QBrush brush = DialogBrush(0);
    if (brush.style() != Qt::NoBrush) {
        QPalette palette = this->palette();
        palette.setBrush(QPalette::Window, brush);
        setPalette(palette);
        setAutoFillBackground(true);
    }
    if (auto* box = findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly)) {
        QPushButton* ok = box->button(QDialogButtonBox::Ok);
        QPushButton* cancel = box->button(QDialogButtonBox::Cancel);
        if (QelBitmapButton* themed = Dress(ok, kOkId, kOkFaces)) {
            box->addButton(themed, QDialogButtonBox::ActionRole);
            themed->setDefault(true);
        }
        if (QelBitmapButton* themed = Dress(cancel, kCancelId, kCancelFaces)) {
            box->addButton(themed, QDialogButtonBox::ActionRole);
        }
    }
    if (auto* properties = findChild<QPushButton*>(QStringLiteral("properties"))) {
        QWidget* holder = properties->parentWidget();
        if (QelBitmapButton* themed = Dress(properties, kPropertiesId, kPropertiesFaces)) {
            if (holder != nullptr && holder->layout() != nullptr) {
                delete holder->layout()->replaceWidget(properties, themed,
                                                       Qt::FindChildrenRecursively);
            }
        }
    }
}

// A themed button in the place of `original`, which stays hidden behind it
// and does the work: a click on the themed one clicks it, and it keeps the
// themed one enabled as it is itself.
QelBitmapButton* CQelPrintDialog::Dress(QPushButton* original, int id, const uint32_t (&faces)[4]) {
    if (original == nullptr) {
        return nullptr;
    }
    auto* themed = new QelBitmapButton(original->parentWidget());
    SetControlId(themed, id);
    themed->setText(original->text());
    themed->setToolTip(original->toolTip());
    themed->LoadBitmaps(faces[0], faces[1], faces[2], faces[3]);
    themed->SizeToContent();
    themed->setEnabled(original->isEnabled());
    themed->setVisible(!original->isHidden());
    original->hide();
    original->setDefault(false);
    original->setAutoDefault(false);
    original->installEventFilter(this);
    connect(themed, &QPushButton::clicked, original, [button = QPointer<QPushButton>(original)] {
        if (button)
            button->click();
    });
    m_buttons.push_back({original, themed, id});
    return themed;
}

bool CQelPrintDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        for (Pair& pair : m_buttons) {
            if (pair.original == watched && pair.themed) {
                pair.themed->setEnabled(pair.original->isEnabled());
            }
        }
    }
    if (event->type() == QEvent::Show) {
        // Qt's dialog shows its own buttons again when it lays them out.
        for (Pair& pair : m_buttons) {
            if (pair.original == watched) {
                QMetaObject::invokeMethod(
                    this,
                    [button = pair.original] {
                        if (button)
                            button->hide();
                    },
                    Qt::QueuedConnection);
            }
        }
    }
    return QPrintDialog::eventFilter(watched, event);
}

bool CQelPrintDialog::event(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) {
        m_captionActive = isActiveWindow();
        update(0, 0, width(), kThemedBandHeight);
    }
    return QPrintDialog::event(event);
}

void CQelPrintDialog::paintEvent(QPaintEvent* event) {
    QPrintDialog::paintEvent(event);
    QPainter painter(this);
    PaintThemedCaption(painter, this, m_captionActive);
}

}  // namespace vantrel
