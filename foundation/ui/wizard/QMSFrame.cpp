/*
 * Runs the wizard's dialog and turns window messages from the steps into moves of the controller.
 * Steps are collected first and become pages in OnInitDialog; from then on the controller holds
 * the current index and reports states through the observer, which calls SetState on the step at
 * that index. A completed wizard ends in OnWizardComplete and an abandoned one in Cancel; here
 * both close the dialog with a result that DoModal turns into IDOK or IDCANCEL.
 */
#include "foundation/ui/wizard/QMSFrame.h"

#include <QFontMetrics>
#include <QPainter>

#include "foundation/ui/modal/ModalAnswers.h"
#include "foundation/ui/theme/Theme.h"
#include "foundation/ui/wizard/WizardMessages.h"
#include "foundation/ui/wizard/rules/StepGeometry.h"
#include "platform/qt/WindowMessages.h"

namespace vantrel {

QMSFrame::QMSFrame(QWidget* owner, int width, int height, int stepX, int stepY, int templateId,
                   int brushIndex)
    : QelResizeDialog(owner, templateId, brushIndex),
      m_owner(owner),
      m_stepX(stepX),
      m_stepY(stepY),
      m_width(width),
      m_height(height) {
    resize(ClientSize());
    m_controller.SetObserver([this](int index, int state) {
        if (QMSElement* step = Step(index)) {
            step->SetState(state);
        }
    });
    // The call is virtual, so a subclass's override runs when the controller completes.
    m_controller.SetCompletion([this] { OnWizardComplete(); });
}

QMSFrame::~QMSFrame() {
    // Steps that were never made pages are not the frame's children yet.
    for (QMSElement* step : m_steps) {
        if (step != nullptr && step->parent() != this) {
            delete step;
        }
    }
}

int QMSFrame::AddStep(QMSElement* step) {
    if (step != nullptr) {
        m_steps.push_back(step);
        // Added to list and controller together, so that an index from the controller fits
        // m_steps. Steps must be added before OnInitDialog, where the pages are made.
        m_controller.AddStep();
    }
    return 0;
}

int QMSFrame::SetHeaderLine(int index, const QString& text) {
    if (index >= 0 && index < 10 && !text.isEmpty()) {
        m_headerLines[static_cast<size_t>(index)] = text;
        m_hasHeader = true;
    }
    return 0;
}

QString QMSFrame::HeaderLine(int index) const {
    return index >= 0 && index < 10 ? m_headerLines[static_cast<size_t>(index)] : QString();
}

int QMSFrame::DeleteSteps(bool deleteSteps) {
    if (deleteSteps) {
        for (QMSElement* step : m_steps) {
            delete step;
        }
    }
    m_steps.clear();
    m_controller = CWizardController();
    return 0;
}

int QMSFrame::Cancel() {
    done(QDialog::Rejected);
    return IDCANCEL;
}

void QMSFrame::OnCancel() {
    Cancel();
}

int QMSFrame::DoModal() {
    if (const auto answer = ModalAnswers::TakeNextAnswer()) {
        return *answer;
    }
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

QMSElement* QMSFrame::Step(int index) const {
    return index >= 0 && index < StepCount() ? m_steps[static_cast<size_t>(index)] : nullptr;
}

QMSElement* QMSFrame::CurrentStep() const {
    return Step(m_controller.Current());
}

QSize QMSFrame::ClientSize() const {
    return QSize(m_width - kWizardFrameBorderWidth, m_height - kWizardFrameBorderHeight);
}

QSize QMSFrame::PageSize() const {
    const QSize client = ClientSize();
    // With the default step position of 25, 65 and no header this leaves 25 free at the right (50
    // - 25) and at the bottom (90 - 65).
    return QSize(client.width() - 50, client.height() - 90);
}

bool QMSFrame::OnInitDialog() {
    QelResizeDialog::OnInitDialog();
    // Done before the size is fixed and the pages are made, as those steps read the two values.
    if (m_hasHeader) {
        m_height += kWizardHeaderHeight;
        m_stepY += kWizardHeaderHeight;
    }
    // Wizard frames keep their size: no grip, no sizing border.
    setFixedSize(ClientSize());
    CreateSteps();
    CenterWindow(m_owner);
    return true;
}

void QMSFrame::CreateSteps() {
    if (m_steps.empty()) {
        return;
    }
    const QSize page = PageSize();
    QMSElement* previous = nullptr;
    for (int i = 0; i < StepCount(); ++i) {
        QMSElement* step = m_steps[static_cast<size_t>(i)];
        // Index and previous step go in before Create, which needs them for the tab's look and
        // place.
        step->SetPrevStep(previous);
        step->SetStepIndex(i);
        step->Create(this);
        // Comes after Create, which resizes the step to its own width and height.
        step->setGeometry(m_stepX, m_stepY, page.width(), page.height());
        // Qt holds back the move event of a hidden widget, so the tab is placed directly. The
        // previous page already stands in its final place and can be measured.
        step->PlaceTab();
        previous = step;
    }
    // The controller's states reach the steps through the observer, so the pages have to exist
    // first.
    m_controller.Begin();
    m_steps.front()->Activate();
}

void QMSFrame::Resize(int cx, int cy) {
    QelResizeDialog::Resize(cx, cy);
    if (QMSElement* step = CurrentStep()) {
        step->setGeometry(m_stepX, m_stepY, cx - 50, cy - 90);
        step->OnResize(cx - 50, cy - 90);
    }
}

void QMSFrame::OnWizardComplete() {
    done(QDialog::Accepted);
}

LResult QMSFrame::OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) {
    switch (message) {
        case WM_WIZARD_NEXT: {
            m_controller.Advance();
            // Read again after the controller has moved; an index outside the list gives null.
            if (QMSElement* step = CurrentStep()) {
                step->Activate();
            }
            return 0;
        }
        case WM_WIZARD_RESTART:
            m_controller.Restart();
            if (QMSElement* step = CurrentStep()) {
                step->Activate();
            }
            return 0;
        case WM_WIZARD_FINISH:
            OnWizardComplete();
            return 0;
        case WM_WIZARD_GET_SENDER:
            return m_shared;
        case WM_WIZARD_SET_ENTRY:
            m_shared = lParam;
            // The loop leaves no step out, so the one that sent the value receives it as well.
            for (QMSElement* step : m_steps) {
                SendWindowMessage(step, WM_WIZARD_SET_ENTRY, wParam, lParam);
            }
            return m_shared;
        default:
            return QelResizeDialog::OnWindowMessage(message, wParam, lParam);
    }
}

void QMSFrame::paintEvent(QPaintEvent* event) {
    QelResizeDialog::paintEvent(event);
    if (!m_hasHeader) {
        return;
    }
    QPainter painter(this);
    painter.setPen(ThemeColour(5));
    // Both parts stand on one line whose cell ends at y = 35.
    const QFont normal = ThemeFont(0);
    const QFont bold = ThemeFont(1);
    const QFontMetrics normalMetrics(normal);
    const QFontMetrics boldMetrics(bold);
    // The deeper font decides for both: descents of 4 and 6 give a baseline of 29, and neither
    // part reaches below 35.
    const int baseline = 35 - std::max(normalMetrics.descent(), boldMetrics.descent());
    painter.setFont(normal);
    painter.drawText(25, baseline, m_headerLines[0]);
    painter.setFont(bold);
    painter.drawText(25 + normalMetrics.horizontalAdvance(m_headerLines[0]), baseline,
                     m_headerLines[1]);
    painter.setPen(ThemePen(1));
    painter.drawLine(25, 37, 475, 37);
}

}  // namespace vantrel
