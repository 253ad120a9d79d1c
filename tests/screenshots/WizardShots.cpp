// The wizard frame, the file dialogs, the progress bar and a resizable
// dialog as users see them.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/filedialog/QelFileDialog.h"
#include "foundation/ui/filedialog/QelFontDialog.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/progress/QelProgressCtrl.h"
#include "foundation/ui/resize/QelResizeDialog.h"
#include "foundation/ui/theme/Theme.h"
#include "foundation/ui/wizard/QMSElement.h"
#include "foundation/ui/wizard/QMSFileElement.h"
#include "foundation/ui/wizard/QMSFrame.h"
#include "foundation/ui/wizard/WizardMessages.h"
#include "platform/qt/WindowMessages.h"
#include "tests/screenshots/Screenshots.h"

using namespace vantrel;

namespace {

// A wizard page with one line of instructions, an address field and two buttons. The constructor
// only keeps the text and sets the tab captions; the controls are made in CreateControls, which is
// why the text has to be held in m_text.
class SampleStep : public QMSElement {
public:
    SampleStep(const QString& caption1, const QString& caption2, const QString& text)
        : QMSElement(nullptr, 0, 450, 229), m_text(text) {
        Tab()->SetCaptions(caption1, caption2);
    }

protected:
    void CreateControls() override {
        auto* label = new QLabel(m_text, this);
        label->setFont(ThemeFont(0));
        label->setWordWrap(true);
        label->setGeometry(24, 24, 400, 60);
        auto* edit = new QLineEdit(QStringLiteral("ann@example.org"), this);
        edit->setFont(ThemeFont(4));
        edit->setGeometry(24, 92, 300, 24);
        // The ampersand makes "n" the shortcut letter of the button and is not shown itself.
        AddStepButton(kStepContinueId, QStringLiteral("Co&ntinue"));
        AddStepButton(2, QStringLiteral("Cancel"));
    }

private:
    QString m_text;
};

// Builds the frame with both steps added but does not show it, so each shot can decide how far to
// take it. The steps are added in the order in which the user meets them.
std::unique_ptr<QMSFrame> TwoStepWizard() {
    auto frame = std::make_unique<QMSFrame>();
    frame->setWindowTitle(QStringLiteral("Open Secure Message"));
    frame->SetHeaderLine(0, QStringLiteral("Message for "));
    frame->SetHeaderLine(1, QStringLiteral("ann@example.org"));
    frame->AddStep(new SampleStep(QStringLiteral("Choose"), QStringLiteral("the sender"),
                                  QStringLiteral("Type the address of the identity that "
                                                 "should open the message.")));
    frame->AddStep(new SampleStep(QStringLiteral("Enter"), QStringLiteral("pass phrase"),
                                  QStringLiteral("Type the signature phrase of this identity.")));
    return frame;
}

// A folder with a few files for the file dialogs to show.
const QString& SampleFolder() {
    // The folder must outlive this call, because the dialogs list it later. QTemporaryDir deletes
    // its folder when destroyed, so a plain local would leave them an empty path; as a static it
    // lasts until the program ends.
    static QTemporaryDir dir;
    static bool filled = false;
    if (!filled) {
        filled = true;
        // A subfolder beside the files lets the dialogs show both kinds of entry.
        QDir().mkpath(dir.path() + QStringLiteral("/Archive"));
        for (const char* name : {"Quarterly report.doc", "Minutes.txt", "Offer.vsm"}) {
            QFile file(dir.path() + QLatin1Char('/') + QLatin1String(name));
            if (file.open(QIODevice::WriteOnly)) {
                file.write("sample");
            }
        }
    }
    // The caller gets a reference, so the string has to be static as well.
    static const QString path = dir.path();
    return path;
}

// Draws a bar at the start, the middle and the end of its range. The rows are 30 apart, at y 14,
// 44 and 74; y is then 104, which makes the window 108 high.
std::unique_ptr<QWidget> ProgressBars() {
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("Progress"));
    window->setAutoFillBackground(true);
    QPalette p = window->palette();
    p.setBrush(QPalette::Window, ThemeBrush(0));
    window->setPalette(p);
    int y = 14;
    for (int position : {0, 50, 100}) {
        auto* label = new QLabel(QStringLiteral("Position %1 of 100").arg(position), window.get());
        label->setFont(ThemeFont(0));
        label->setGeometry(14, y, 120, 18);
        auto* bar = new CQelProgressCtrl(window.get());
        bar->setGeometry(140, y, 240, 18);
        bar->SetPos(position);
        y += 30;
    }
    window->resize(400, y + 4);
    return window;
}

// The constructor creates the controls without placing them. Resize gives them their positions
// from the current size, so the layout lives in one place and holds for every size.
class ContactsDialog : public QelResizeDialog {
public:
    ContactsDialog() : QelResizeDialog(nullptr, 3) {
        setWindowTitle(QStringLiteral("Edit Contact"));
        resize(469, 319);
        // The smallest size equals the starting size, so the user can only make the dialog larger.
        SetMinimumTrackSize(469, 319);
        auto* label = new QLabel(QStringLiteral("Display name:"), this);
        label->setFont(ThemeFont(0));
        SetControlId(label, 100);
        auto* edit = new QLineEdit(QStringLiteral("Ann Example"), this);
        edit->setFont(ThemeFont(4));
        SetControlId(edit, 101);
        m_label = label;
        m_edit = edit;
        for (int id : {1, 2}) {
            auto* button = new QelBitmapButton(this, id);
            SetControlId(button, id);
            button->setText(id == 1 ? QStringLiteral("OK") : QStringLiteral("Cancel"));
            // Picks the bitmap set by id: 256 to 259 for OK, 7000 to 7003 for Cancel.
            // SizeToContent must come after this.
            id == 1 ? button->LoadBitmaps(256, 257, 258, 259)
                    : button->LoadBitmaps(7000, 7001, 7002, 7003);
            button->SizeToContent();
        }
    }
    bool OnInitDialog() override {
        // The base is initialised before sizing starts. Its result is dropped, and the one from
        // InitSizing is returned.
        QelResizeDialog::OnInitDialog();
        return InitSizing();
    }
    void Resize(int cx, int cy) override {
        QelResizeDialog::Resize(cx, cy);
        m_label->setGeometry(26, 30, 100, 20);
        // Only the edit stretches: it starts at 130 and leaves 26 free on the right, the same as
        // the label's left margin. With cx 469 it is 313 wide.
        m_edit->setGeometry(130, 28, cx - 130 - 26, 24);
        const int ids[] = {1, 2};
        AlignButtonsBottomRight(ids);
    }
    std::string GetResizeName() const override { return "ScreenshotContact"; }

private:
    // Neither pointer owns its control; both controls are children of the dialog, which deletes
    // them. Resize uses both, so it may run only once the constructor has set them.
    QLabel* m_label;
    QLineEdit* m_edit;
};

}  // namespace

VANTREL_SCREENSHOT("wizard-frame-first-step", [] { return TwoStepWizard(); });
VANTREL_SCREENSHOT("wizard-frame-second-step", [] {
    auto frame = TwoStepWizard();
    frame->show();
    // The second step is reached by sending the frame its "next" message, so the picture shows the
    // result of a real step change and not a frame built on that step.
    SendWindowMessage(frame.get(), WM_WIZARD_NEXT, 0, 1);
    return std::unique_ptr<QWidget>(std::move(frame));
});
VANTREL_SCREENSHOT("file-dialog-save", [] {
    // The filter string alternates a description with its pattern, separated by bars, and ends
    // with a bar: "Documents (*.doc)" goes with "*.doc", "All files" with "*".
    auto dialog = std::make_unique<CQelFileDialog>(nullptr, false, nullptr, "Quarterly report.doc",
                                                   OFN_OVERWRITEPROMPT,
                                                   "Documents (*.doc)|*.doc|All files|*|");
    dialog->setWindowTitle(QStringLiteral("Save Attachment"));
    dialog->setDirectory(SampleFolder());
    return dialog;
});
VANTREL_SCREENSHOT("wizard-file-step", [] {
    auto step =
        std::make_unique<QMSFileElement>(nullptr, true, nullptr, nullptr, 0, -1, -1, 450, 250);
    step->setWindowTitle(QStringLiteral("Open Secure Message"));
    step->Tab()->SetCaptions(QStringLiteral("Choose"), QStringLiteral("the message"));
    step->setDirectory(SampleFolder());
    // The steps that follow show their tabs beside this one.
    auto* passPhrase =
        new SampleStep(QStringLiteral("Enter"), QStringLiteral("pass phrase"), QString());
    // No frame is used here, so the file step becomes the parent and thereby the owner of the
    // second step. It is hidden because only its tab is wanted beside this one, which is also why
    // its text is empty.
    passPhrase->setParent(step.get());
    passPhrase->hide();
    step->AddSiblingStep(passPhrase);
    return step;
});
VANTREL_SCREENSHOT("font-dialog", [] {
    auto dialog = std::make_unique<QelFontDialog>(QFont(QStringLiteral("DejaVu Sans"), 10),
                                                  CF_SCREENFONTS | CF_EFFECTS, nullptr);
    dialog->setWindowTitle(QStringLiteral("Font"));
    return dialog;
});
VANTREL_SCREENSHOT("progress-bars", ProgressBars);
VANTREL_SCREENSHOT("resizable-dialog", [] { return std::make_unique<ContactsDialog>(); });
