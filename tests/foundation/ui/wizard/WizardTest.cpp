// Wizard steps, their tabs and the frame: pages created and shown one at a
// time, tabs side by side, buttons from the right, advancing, completion
// once, restart, the header line and the shared value.
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/modal/ModalAnswers.h"
#include "foundation/ui/theme/Theme.h"
#include "foundation/ui/wizard/QMSElement.h"
#include "foundation/ui/wizard/QMSFileElement.h"
#include "foundation/ui/wizard/QMSFrame.h"
#include "foundation/ui/wizard/WizardMessages.h"
#include "platform/qt/WindowMessages.h"
#include "tests/support/TestEnvironment.h"

using namespace vantrel;

namespace {

// A step with a chosen set of buttons that notes what the frame does to it: the last value sent
// with WM_WIZARD_SET_ENTRY and how often it was activated.
class TextStep : public QMSElement {
public:
    TextStep(const QString& caption1, const QString& caption2, std::vector<int> buttons)
        : QMSElement(nullptr, 0, 450, 229), m_buttons(std::move(buttons)) {
        Tab()->SetCaptions(caption1, caption2);
    }
    // Each message is answered with 0 and none goes on to QMSElement, so the 4711 that
    // sharedValueReachesEveryStep gets back cannot be a step's answer.
    LResult OnWindowMessage(uint32_t message, WParam, LParam lParam) override {
        if (message == WM_WIZARD_SET_ENTRY) {
            entry = lParam;
        }
        return 0;
    }
    // The base runs first, so the count goes up only when its activation has returned.
    void Activate() override {
        QMSElement::Activate();
        ++activations;
    }
    LParam entry = 0;
    int activations = 0;

protected:
    // A virtual call made while QMSElement is still being constructed would not reach this
    // override, so it runs later, when m_buttons is already filled.
    void CreateControls() override {
        auto* label = new QLabel(QStringLiteral("Choose what happens next."), this);
        label->move(30, 30);
        for (int id : m_buttons) {
            if (id == 2) {
                // A plain button in the template: the step gives it its faces.
                auto* plain = new QPushButton(QStringLiteral("Cancel"), this);
                // The id is how the step finds the button again: buttonsAreLaidOutFromTheRight
                // asks for Button(2) and expects a QelBitmapButton with a face, not the plain
                // QPushButton made here.
                SetControlId(plain, id);
            } else {
                AddStepButton(id);
            }
        }
    }

private:
    std::vector<int> m_buttons;
};

class CountingFrame : public QMSFrame {
public:
    using QMSFrame::QMSFrame;
    int completions = 0;

protected:
    // Counts each call, so a second completion shows up as 2, and still hands over to the base so
    // that the frame ends as it normally does.
    void OnWizardComplete() override {
        ++completions;
        QMSFrame::OnWizardComplete();
    }
};

// A step that gives only its own OK and Cancel, as the wizards' steps do.
class ChoiceStep : public TextStep {
public:
    ChoiceStep() : TextStep(QStringLiteral("Choose"), QStringLiteral("kind"), {7501, 1, 2, 7009}) {}
    // Neither handler calls its base. A click therefore only raises a count, and any advance or
    // close seen in the test must have come from the frame itself.
    void OnOK() override { ++oks; }
    void OnCancel() override { ++cancels; }
    int oks = 0;
    int cancels = 0;
};

// The order of the AddStep calls gives the tab numbers: first becomes 1 and second becomes 2. Both
// steps have Continue (7501) and Cancel (2).
struct TwoSteps {
    CountingFrame frame;
    TextStep* first = new TextStep(QStringLiteral("Choose"), QStringLiteral("file"), {7501, 2});
    TextStep* second =
        new TextStep(QStringLiteral("Enter"), QStringLiteral("pass phrase"), {7501, 2});
    TwoSteps() {
        frame.AddStep(first);
        frame.AddStep(second);
    }
};

}  // namespace

class WizardTest : public QObject {
    Q_OBJECT

private slots:
    // The theme is loaded once for the whole run, while Qt calls init and cleanup around each test
    // function and each data row, so every row starts in a fresh environment.
    void initTestCase() { LoadTheme(); }
    void cleanupTestCase() { ReleaseTheme(); }
    void init() { test::EnterFreshEnvironment(); }
    void cleanup() {
        // Drops an answer that a failed test left queued, which the next modal window would
        // otherwise take as its own.
        ModalAnswers::Clear();
        test::LeaveEnvironment();
    }

    void framePlacesThePagesAndShowsTheFirst() {
        TwoSteps w;
        w.frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.frame));
        // 506 x 344 is the window with its caption and borders; the pages get
        // the 450 x 229 their templates are drawn for.
        QCOMPARE(w.frame.size(), QSize(500, 319));
        // The frame's size follows from this rectangle: 25 + 450 + 25 = 500 across and 65 + 229 +
        // 25 = 319 down. Both pages lie on the same spot, so visibility alone decides which one is
        // seen.
        QCOMPARE(w.first->geometry(), QRect(25, 65, 450, 229));
        QCOMPARE(w.second->geometry(), QRect(25, 65, 450, 229));
        QCOMPARE(w.first->size(), w.first->GetSize());
        QVERIFY(w.first->isVisible());
        QVERIFY(!w.second->isVisible());
        QCOMPARE(w.first->activations, 1);
        QCOMPARE(w.first->Tab()->Number(), 1);
        QCOMPARE(w.second->Tab()->Number(), 2);
        QCOMPARE(w.first->Tab()->Look(), kTabLookCurrent);
        QCOMPARE(w.second->Tab()->Look(), kTabLookPending);
        // Tabs stand on the pages' top edge, the second one pixel right of the first.
        QCOMPARE(w.first->Tab()->geometry().bottomLeft(), QPoint(25, 64));
        // QRect::right() is the last pixel inside the tab, so + 2 leaves one free pixel. A tab 90
        // wide at x = 25 ends at 114, pixel 115 stays free and the next tab starts at 116.
        QCOMPARE(w.second->Tab()->x(), w.first->Tab()->geometry().right() + 2);
        // The right edge adds up from tab to tab. With a first edge at 90 and a second tab 100
        // wide it is 90 + 1 + 100 = 191.
        QCOMPARE(w.second->GetTabRight(), w.first->GetTabRight() + 1 + w.second->Tab()->width());
        QVERIFY(w.second->Tab()->isVisible());
        // No grip, no sizing.
        QVERIFY(w.frame.Grip() == nullptr);
        // Equal minimum and maximum sizes are what keep the window from being resized.
        QCOMPARE(w.frame.minimumSize(), w.frame.maximumSize());
    }

    void buttonsAreLaidOutFromTheRight() {
        TwoSteps w;
        w.frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.frame));
        QelBitmapButton* cancel = w.first->Button(2);
        QelBitmapButton* next = w.first->Button(7501);
        // QVERIFY leaves the test function when it fails, so the lines below never use a null
        // button.
        QVERIFY(cancel != nullptr && next != nullptr);
        // The ids come in table order, Continue before Cancel, although the placing starts with
        // Cancel at the right.
        QCOMPARE(w.first->PresentButtons(), (std::vector<int>{7501, 2}));
        // right() + 1 is the edge just past the button, here 428, which leaves 22 pixels to the
        // page's right side. In the same way the bottom edge is at 224, 5 above the page's end.
        QCOMPARE(cancel->geometry().right() + 1, 450 - 22);
        QCOMPARE(cancel->geometry().bottom() + 1, 229 - 5);
        QCOMPARE(next->geometry().right() + 1, cancel->x() - 4);
        QCOMPARE(next->y(), cancel->y());
        QVERIFY(!cancel->CurrentFace().isNull());
        // The button takes its size from the picture it shows, so a theme with other faces changes
        // the positions but not the gaps checked above.
        QCOMPARE(cancel->size(), cancel->CurrentFace().size());
    }

    void stepWithoutTableButtonsGetsNone() {
        CountingFrame frame;
        auto* step = new TextStep(QStringLiteral("Only"), QString(), {});
        frame.AddStep(step);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QVERIFY(step->PresentButtons().empty());
        // findChildren also looks through nested and hidden children, so a button that was made
        // but merely not shown would fail here.
        QVERIFY(step->findChildren<QelBitmapButton*>().isEmpty());
    }

    void tabWidthFollowsTheCaptions() {
        // The expected width holds only if it is measured in the font the tab uses for its
        // captions, so both must stay with ThemeFont(1).
        const QFontMetrics metrics(ThemeFont(1));
        CWizardStepTab narrow(-1, -1, 90, 40);
        narrow.SetCaptions(QStringLiteral("A"), QStringLiteral("B"));
        QCOMPARE(narrow.GetSize(), QSize(90, 40));
        CWizardStepTab wide(-1, -1, 90, 40);
        const QString longer = QStringLiteral("Signature phrase of the sender");
        wide.SetCaptions(QStringLiteral("Enter"), longer);
        // The wider caption decides, plus 44, and 90 is the least. A caption 150 pixels wide would
        // give 194, while "A" and "B" above stay at 90.
        QCOMPARE(wide.GetSize().width(), std::max(90, metrics.horizontalAdvance(longer) + 44));
    }

    void continueAdvancesAndTheLastStepCompletesOnce() {
        TwoSteps w;
        w.frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.frame));
        // A real click takes the whole path from button to step to frame, where other tests send
        // WM_WIZARD_NEXT straight to the frame.
        QTest::mouseClick(w.first->Button(7501), Qt::LeftButton);
        QVERIFY(!w.first->isVisible());
        QVERIFY(w.second->isVisible());
        QCOMPARE(w.first->GetState(), int(kStepCompleted));
        QCOMPARE(w.first->Tab()->Look(), kTabLookCompleted);
        QCOMPARE(w.second->Tab()->Look(), kTabLookCurrent);
        QCOMPARE(w.second->activations, 1);
        // A command reaching the hidden step is ignored.
        QVERIFY(!w.first->OnCommand(7501));
        // The controller counts from 0, so 1 is the second step, whose tab shows the number 2.
        QCOMPARE(w.frame.Controller().Current(), 1);

        QTest::mouseClick(w.second->Button(7501), Qt::LeftButton);
        QCOMPARE(w.frame.completions, 1);
        QCOMPARE(w.frame.result(), int(QDialog::Accepted));
        QVERIFY(w.frame.CurrentStep() == nullptr);
        // After the last step no step is current, and a next-step message that still arrives must
        // not complete the wizard a second time.
        SendWindowMessage(&w.frame, WM_WIZARD_NEXT, 0, 1);
        QCOMPARE(w.frame.completions, 1);
    }

    void restartGoesBackToTheFirstStep() {
        TwoSteps w;
        w.frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.frame));
        SendWindowMessage(&w.frame, WM_WIZARD_NEXT, 0, 1);
        SendWindowMessage(&w.frame, WM_WIZARD_RESTART, 0, 1);
        QVERIFY(w.first->isVisible());
        QVERIFY(!w.second->isVisible());
        QCOMPARE(w.second->Tab()->Look(), kTabLookPending);
        // The first step was activated once when the frame was shown and once more by the restart.
        // Going back counts as a new activation.
        QCOMPARE(w.first->activations, 2);
    }

    void cancelEndsTheWizard() {
        TwoSteps w;
        w.frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.frame));
        // Cancel on any step is meant for the whole wizard, so the frame itself closes as rejected
        // and OnWizardComplete is not called.
        QTest::mouseClick(w.first->Button(2), Qt::LeftButton);
        QVERIFY(!w.frame.isVisible());
        QCOMPARE(w.frame.result(), int(QDialog::Rejected));
        QCOMPARE(w.frame.completions, 0);
    }

    // Esc wherever the focus is, and the window's close button, end the
    // whole wizard as its Cancel does; no step is left hidden in an empty
    // frame.
    void escapeAndCloseCancelTheWizard_data() {
        QTest::addColumn<bool>("stepHasCancel");
        QTest::addColumn<bool>("closeButton");
        QTest::newRow("Esc on a step with Cancel") << true << false;
        QTest::newRow("Esc on a step without buttons") << false << false;
        QTest::newRow("the frame's close button") << true << true;
    }
    void escapeAndCloseCancelTheWizard() {
        QFETCH(bool, stepHasCancel);
        QFETCH(bool, closeButton);
        CountingFrame frame;
        auto* step = new TextStep(QStringLiteral("Enter"), QStringLiteral("pass phrase"),
                                  stepHasCancel ? std::vector<int>{7501, 2} : std::vector<int>{});
        // Esc is sent to a child of the step, so it has to travel up from the focused control
        // before it can end the wizard.
        auto* edit = new QLineEdit(step);
        frame.AddStep(step);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        edit->setFocus();
        if (closeButton) {
            // close() returns true only if the window accepted the close event, so a frame that
            // refused it would fail here.
            QVERIFY(frame.close());
        } else {
            QTest::keyClick(edit, Qt::Key_Escape);
        }
        QVERIFY(!frame.isVisible());
        QCOMPARE(frame.result(), int(QDialog::Rejected));
        QCOMPARE(frame.completions, 0);
    }

    // Every button and key that means OK or Cancel reaches the step's own
    // OnOK / OnCancel, and only those: the frame neither advances nor closes
    // behind the step's back.
    void stepButtonsReachTheStepsOwnOkAndCancel_data() {
        QTest::addColumn<int>("controlId");
        QTest::addColumn<int>("oks");
        QTest::addColumn<int>("cancels");
        QTest::newRow("Continue") << 7501 << 1 << 0;
        QTest::newRow("OK") << 1 << 1 << 0;
        QTest::newRow("Cancel") << 2 << 0 << 1;
        QTest::newRow("the other Cancel") << 7009 << 0 << 1;
        // 0 is not the id of a button. The test body takes it as a sign to press Esc on the step
        // instead of clicking.
        QTest::newRow("Esc") << 0 << 0 << 1;
    }
    void stepButtonsReachTheStepsOwnOkAndCancel() {
        QFETCH(int, controlId);
        QFETCH(int, oks);
        QFETCH(int, cancels);
        CountingFrame frame;
        auto* step = new ChoiceStep;
        frame.AddStep(step);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        if (controlId == 0) {
            QTest::keyClick(step, Qt::Key_Escape);
        } else {
            QVERIFY(step->Button(controlId) != nullptr);
            QTest::mouseClick(step->Button(controlId), Qt::LeftButton);
        }
        QCOMPARE(step->oks, oks);
        QCOMPARE(step->cancels, cancels);
        // The overrides in ChoiceStep do nothing but count, so a frame still open on the same step
        // shows that the decision was left to the step.
        QVERIFY(frame.isVisible());
        QVERIFY(step->isVisible());
        QCOMPARE(frame.completions, 0);

        // A disabled step ignores its buttons.
        step->setEnabled(false);
        // The command is passed in directly because Qt would not deliver a click to a disabled
        // widget, and the step's own check would go untested. The Esc row uses Cancel's id, 2.
        QVERIFY(!step->OnCommand(controlId == 0 ? 2 : controlId));
        // The sum is still the 1 from the click or key above, so the disabled step added nothing.
        QCOMPARE(step->oks + step->cancels, 1);
        // Ids outside the table are not the base's.
        step->setEnabled(true);
        // The step is enabled again first, so that the refusal can only be due to the id.
        QVERIFY(!step->OnCommand(7502));
    }

    // A step shown on its own, outside a frame, closes on Esc as a dialog
    // does, rather than staying open or going round its Cancel again.
    void aStepWithoutAFrameClosesOnEscape() {
        // Without a frame there is no wizard to cancel, so the step itself has to end as rejected.
        TextStep step(QStringLiteral("Enter"), QStringLiteral("pass phrase"), {7501, 2});
        step.show();
        QVERIFY(QTest::qWaitForWindowExposed(&step));
        QTest::keyClick(&step, Qt::Key_Escape);
        QVERIFY(!step.isVisible());
        QCOMPARE(step.result(), int(QDialog::Rejected));
    }

    void sharedValueReachesEveryStep() {
        TwoSteps w;
        w.frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.frame));
        // The frame answers with the value it was given. The second step is still hidden at this
        // point and must receive it all the same.
        QCOMPARE(SendWindowMessage(&w.frame, WM_WIZARD_SET_ENTRY, 0, 4711), LResult(4711));
        QCOMPARE(w.first->entry, LParam(4711));
        QCOMPARE(w.second->entry, LParam(4711));
        // The frame keeps the value as well, so it can be asked for later without going to a step.
        QCOMPARE(SendWindowMessage(&w.frame, WM_WIZARD_GET_SENDER, 0, 0), LResult(4711));
    }

    void headerLineGrowsTheFrame() {
        TwoSteps w;
        // An index of 10 and an empty text are both refused with 0, and neither may leave a header
        // behind.
        QCOMPARE(w.frame.SetHeaderLine(10, QStringLiteral("ignored")), 0);
        QCOMPARE(w.frame.SetHeaderLine(1, QString()), 0);
        QVERIFY(!w.frame.HasHeader());
        w.frame.SetHeaderLine(0, QStringLiteral("Sending to "));
        w.frame.SetHeaderLine(1, QStringLiteral("ann@example.org"));
        w.frame.SetHeaderLine(2, QStringLiteral("never drawn"));
        w.frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.frame));
        // The header adds 17 pixels: the height goes from 319 to 336, the pages from y = 65 to 82
        // and the tabs' bottom from 64 to 81.
        QCOMPARE(w.frame.size(), QSize(500, 336));
        QCOMPARE(w.first->y(), 82);
        QCOMPARE(w.first->Tab()->geometry().bottom(), 81);
    }

    void frameWithoutStepsIsEmpty() {
        CountingFrame frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QVERIFY(frame.CurrentStep() == nullptr);
        // Having no steps is not the same as having finished them, so this message must not count
        // as a completion.
        SendWindowMessage(&frame, WM_WIZARD_NEXT, 0, 1);
        QCOMPARE(frame.completions, 0);
    }

    void fileStepShowsTheTabsOfTheStepsAfterIt() {
        QMSFileElement fileStep(nullptr, true, nullptr, nullptr, 0, -1, -1, 450, 250);
        auto* next = new TextStep(QStringLiteral("Enter"), QStringLiteral("pass phrase"), {});
        // No frame is involved here, so the test itself makes the later step a hidden child of the
        // file step.
        next->setParent(&fileStep);
        next->hide();
        fileStep.AddSiblingStep(next);
        fileStep.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fileStep));
        CWizardStepTab* own = fileStep.Tab();
        QCOMPARE(own->Number(), 1);
        QCOMPARE(own->geometry().bottomLeft(), QPoint(25, 64));
        QCOMPARE(fileStep.GetTabRight(), own->width());
        CWizardStepTab* sibling = next->Tab();
        // The tab belongs to the file step and not to the step it stands for, since a child of a
        // hidden widget is not shown.
        QCOMPARE(sibling->parentWidget(), &fileStep);
        QCOMPARE(sibling->Number(), 2);
        QCOMPARE(sibling->Look(), kTabLookPending);
        QCOMPARE(sibling->x(), own->geometry().right() + 2);
        QCOMPARE(sibling->y(), own->y());
        QCOMPARE(fileStep.PageRect().topLeft(), QPoint(25, 65));
    }

    void placementHelpersMoveControlsIntoTheirBoxes() {
        TextStep step(QStringLiteral("Place"), QString(), {});
        // The step is never shown in this test, so its size is set by hand. The anchors below are
        // measured from it.
        step.resize(450, 229);
        auto* box = new QLabel(QStringLiteral("x"), &step);
        SetControlId(box, 300);
        box->setGeometry(0, 0, 40, 20);
        QRect placed;
        QVERIFY(step.PlaceControl(100, 50, 200, 90, true, 300, &placed, true, true));
        // The four numbers are the box's corners, and the label keeps its 40 x 20. With both last
        // flags set it goes to the right, 200 - 40 = 160, and to the middle in height, 50 + (40 -
        // 20) / 2 = 60.
        QCOMPARE(placed, QRect(160, 60, 40, 20));
        QVERIFY(step.PlaceControl(100, 50, 200, 90, true, 300, &placed, false, false));
        QCOMPARE(placed, QRect(100, 50, 40, 20));
        QVERIFY(step.PlaceControl(10, 20, 110, 45, false, 300, &placed, false, false));
        // With the fifth argument false the label is stretched to fill the box: 110 - 10 = 100
        // wide and 45 - 20 = 25 high.
        QCOMPARE(placed, QRect(10, 20, 100, 25));
        QVERIFY(!step.PlaceControl(0, 0, 1, 1, true, 999, &placed, false, false));

        QVERIFY(step.AnchorControl(box, 8, 0));
        // Anchoring moves the right edge to 428 and leaves x at 10, so the control grows to a
        // width of 418 instead of moving.
        QCOMPARE(box->geometry().right() + 1, 450 - 22);
        QCOMPARE(box->x(), 10);
        QVERIFY(step.AnchorControl(box, 2, 40));
        // The bottom edge goes to 177 while y stays at 20, which makes the control 157 high.
        QCOMPARE(box->geometry().bottom() + 1, 229 - 40 - 12);
        QCOMPARE(box->y(), 20);
    }

    void queuedAnswerRunsWithoutAPerson() {
        TwoSteps w;
        // The answer must be queued before DoModal, which would otherwise wait for somebody to
        // answer.
        ModalAnswers::SetNextAnswer(IDOK);
        QCOMPARE(w.frame.DoModal(), IDOK);
        QVERIFY(!w.frame.isVisible());
        // Clear tells whether an answer was still waiting. False shows that DoModal used up the
        // one queued above.
        QVERIFY(!ModalAnswers::Clear());
    }
};

// The test class with Q_OBJECT is declared in this source file, so its moc output has to be
// included here, after the class.
QTEST_MAIN(WizardTest)
#include "WizardTest.moc"
