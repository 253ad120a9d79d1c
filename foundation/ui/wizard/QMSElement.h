// A wizard step: a page of its own that fills the frame's page area, wears
// a numbered tab above its top edge, draws the themed border with a gap
// under the tab, and carries up to eight bitmap buttons laid out from the
// bottom right.
//
// A step subclass builds its controls in CreateControls (its "template"),
// giving the buttons it wants by the ids of the button table (AddStepButton,
// or any button with that id, which is replaced by the bitmap button). Clicks
// reach OnCommand while the step is enabled and shown, which routes Continue
// and OK to OnOK and the Cancel buttons to OnCancel: a step overrides those two.
#pragma once

#include <QPointer>
#include <array>
#include <cstdint>

#include "foundation/BitmapIds.h"
#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/dialogs/QelDialog.h"
#include "foundation/ui/wizard/WizardStepTab.h"
#include "foundation/ui/wizard/rules/WizardController.h"

namespace vantrel {

class QMSFileElement;

// The step buttons: control id and the four faces.
struct StepButtonRow {
    int controlId;
    uint32_t normal, selected, focused, disabled;
};
inline constexpr int kStepButtonCount = 8;
inline constexpr std::array<StepButtonRow, kStepButtonCount> kStepButtons = {{
    {7504, kBitmapSelectAllButton, kBitmapSelectAllButtonPressed, kBitmapSelectAllButtonFocused,
     kBitmapSelectAllButtonDisabled},
    {7500, kBitmapImportAllButton, kBitmapImportAllButtonPressed, kBitmapImportAllButtonFocused,
     kBitmapImportAllButtonDisabled},
    {7501, kBitmapContinueButton, kBitmapContinueButtonPressed, kBitmapContinueButtonFocused,
     kBitmapContinueButtonDisabled},
    {7502, kBitmapMoreButton, kBitmapMoreButtonPressed, kBitmapMoreButtonFocused,
     kBitmapMoreButtonDisabled},
    {7503, kBitmapDoneButton, kBitmapDoneButtonPressed, kBitmapDoneButtonFocused,
     kBitmapDoneButtonDisabled},
    {1, kBitmapOkButton, kBitmapOkButtonPressed, kBitmapOkButtonFocused, kBitmapOkButtonDisabled},
    {2, kBitmapCancelButton, kBitmapCancelButtonPressed, kBitmapCancelButtonFocused,
     kBitmapCancelButtonDisabled},
    {7009, kBitmapCancelButton, kBitmapCancelButtonPressed, kBitmapCancelButtonFocused,
     kBitmapCancelButtonDisabled},
}};
inline constexpr int kStepContinueId = 7501;

struct StepTabRect {
    int width = 0;
    int height = 0;
    int leftOffset = 0;  // the step's left edge minus the tab's left edge
    int top = 0;         // the tab's top edge on the screen
};

class QMSElement : public CQelDialog {
    Q_OBJECT

public:
    QMSElement(QWidget* frame = nullptr, int templateId = 0, int width = 450, int height = 229,
               int captionId1 = -1, int captionId2 = -1, int tabWidth = 90, int tabHeight = 40);
    ~QMSElement() override;

    // Made a page of `frame`: the controls, the tab (a child of the frame),
    // the size and the buttons. Called by the frame; once.
    void Create(QWidget* frame);
    bool IsCreated() const { return m_created; }

    virtual void Activate();
    virtual void SetStepIndex(int index);
    virtual void SetPrevFileStep(QMSFileElement* fileStep);
    virtual void SetPrevStep(QMSElement* step);
    virtual void SetState(int state);
    virtual QSize GetSize() const;
    virtual int GetState() const { return m_state; }
    virtual StepTabRect GetTabRect() const;
    virtual int GetTabRight() const;
    virtual void OnResize(int cx, int cy);
    virtual void RefreshTab();
    virtual void Draw(QPainter& painter);

    // A click on a table button. False (ignored) while the step is hidden or
    // disabled. Continue (7501) and OK (1) run OnOK, Cancel (2, 7009) runs
    // OnCancel; other ids are not the base's (false).
    virtual bool OnCommand(int controlId);

    bool OnInitDialog() override;
    // The base reports the step done to the frame (WM_WIZARD_NEXT).
    void OnOK() override;
    // The base cancels the wizard; Esc comes here too, so a step never closes
    // alone.
    void OnCancel() override;

    int StepIndex() const { return m_stepIndex; }
    QWidget* Frame() const { return m_frame; }
    QMSElement* PrevStep() const { return m_prevStep; }
    CWizardStepTab* Tab() const { return m_tab.data(); }
    // The bitmap button of a table id, once laid out; null otherwise.
    QelBitmapButton* Button(int controlId) const;
    // The table ids found among the step's controls, in table order.
    const std::vector<int>& PresentButtons() const { return m_present; }

    // Places the buttons (on creation and on every resize).
    void LayoutButtons();
    // Moves child `controlId` into the box; with `noSize`, `fromRight` puts
    // its right edge at the box's right and `centreVertically` centres it in
    // the box's height. False when the control is missing.
    bool PlaceControl(int left, int top, int right, int bottom, bool noSize, int controlId,
                      QRect* placed, bool fromRight, bool centreVertically);
    // Moves an edge of a child to the step's client edge: 8 right (client
    // right - margin - 22), 2 bottom (client bottom - margin - 12).
    bool AnchorControl(QWidget* control, int edges, int margin);
    // Stands the tab on the step's top edge, right of the previous step's.
    void PlaceTab();

protected:
    // The step's own controls; the base has none.
    virtual void CreateControls() {}
    // A bitmap button of the table at the step's bottom right.
    QelBitmapButton* AddStepButton(int controlId, const QString& caption = QString());
    void SetToolTipTable(std::span<const ControlTableEntry> table) { SetControlTable(table); }

    void paintEvent(QPaintEvent* event) override;
    // F1 on a step without a help file of its own is the frame's help.
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_templateId;
    QWidget* m_frame;
    QMSElement* m_prevStep = nullptr;
    QMSFileElement* m_prevFileStep = nullptr;
    int m_width;
    int m_height;
    int m_stepIndex = 0;
    int m_state = kStepCurrent;
    QPointer<CWizardStepTab> m_tab;
    bool m_created = false;
    bool m_stepInitialised = false;
    bool m_buttonsRecorded = false;
    std::vector<int> m_present;
    std::array<QelBitmapButton*, kStepButtonCount> m_buttons{};
};

}  // namespace vantrel
