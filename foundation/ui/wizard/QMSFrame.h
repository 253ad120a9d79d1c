// The modal dialog that hosts a wizard: it owns the steps, creates each as a
// page at one place inside itself, shows one at a time as the step states
// say (CWizardController), and can draw a two-part header line above them.
//
// A wizard subclass adds its steps (in page order) before it runs, and
// overrides OnWizardComplete for what the last step's "next" does. The frame
// has no size grip and keeps its size.
//
//   class SaveDraftFrame : public QMSFrame {
//   public:
//       SaveDraftFrame(QWidget* owner) : QMSFrame(owner) {
//           AddStep(new ChooseKindStep);     // QMSElement subclasses
//           AddStep(new PassPhraseStep);
//       }
//   protected:
//       void OnWizardComplete() override { ...; QMSFrame::OnWizardComplete(); }
//   };
//   SaveDraftFrame(view).DoModal();          // IDOK when the last step is done
//
// Steps report with window messages to the frame: WM_WIZARD_NEXT (the
// current step is done), WM_WIZARD_RESTART, WM_WIZARD_FINISH, and the shared
// value through WM_WIZARD_SET_ENTRY / WM_WIZARD_GET_SENDER. A subclass that
// handles messages of its own overrides OnWindowMessage and passes the rest
// to this one. The step states live in Controller(), which tests can drive.
#pragma once

#include <QString>
#include <array>
#include <vector>

#include "foundation/ui/resize/QelResizeDialog.h"
#include "foundation/ui/wizard/QMSElement.h"
#include "foundation/ui/wizard/rules/WizardController.h"

namespace vantrel {

class QMSFrame : public QelResizeDialog {
    Q_OBJECT

public:
    QMSFrame(QWidget* owner = nullptr, int width = 506, int height = 344, int stepX = 25,
             int stepY = 65, int templateId = 7000, int brushIndex = 3);
    ~QMSFrame() override;

    // Appends a step; the frame owns it from now on. Returns 0.
    virtual int AddStep(QMSElement* step);
    // Line `index` (below 10) of the header; only lines 0 and 1 are drawn.
    // An empty text changes nothing. Returns 0.
    virtual int SetHeaderLine(int index, const QString& text);
    // Deletes the steps (with the flag) and forgets them. Returns 0.
    int DeleteSteps(bool deleteSteps);
    // Ends the wizard with IDCANCEL; returns 2.
    int Cancel();

    // Runs the wizard; IDOK (1) when it completed, IDCANCEL (2) otherwise.
    // An answer queued with ModalAnswers is returned without showing it.
    int DoModal();

    bool OnInitDialog() override;
    // Esc and the window's close button: Cancel.
    void OnCancel() override;
    void Resize(int cx, int cy) override;
    LResult OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) override;

    CWizardController& Controller() { return m_controller; }
    int StepCount() const { return static_cast<int>(m_steps.size()); }
    // Step `index` (0-based), or null.
    QMSElement* Step(int index) const;
    QMSElement* CurrentStep() const;
    bool HasHeader() const { return m_hasHeader; }
    QString HeaderLine(int index) const;
    int StepX() const { return m_stepX; }
    int StepY() const { return m_stepY; }
    // The window is width x height with its caption and borders; the
    // client area, and the pages in it, are smaller by those.
    QSize ClientSize() const;
    QSize PageSize() const;
    // The value steps share through WM_WIZARD_SET_ENTRY / GET_SENDER.
    LParam SharedValue() const { return m_shared; }

protected:
    // What the last step's "next" (and WM_WIZARD_FINISH) does: the base ends
    // the wizard with IDOK.
    virtual void OnWizardComplete();
    void paintEvent(QPaintEvent* event) override;

private:
    void CreateSteps();

    QWidget* m_owner;
    int m_stepX;
    int m_stepY;
    int m_width;
    int m_height;
    bool m_hasHeader = false;
    std::array<QString, 10> m_headerLines;
    std::vector<QMSElement*> m_steps;
    CWizardController m_controller;
    LParam m_shared = 0;
};

}  // namespace vantrel
