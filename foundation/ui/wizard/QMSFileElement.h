// A file dialog that looks like a wizard step: the dialog stands inside a
// themed page with a numbered tab above its top edge, on the wizard's
// background. The open wizard's first page derives from it.
#pragma once

#include <QPointer>
#include <vector>

#include "foundation/ui/filedialog/QelFileDialog.h"
#include "foundation/ui/wizard/WizardStepTab.h"

namespace vantrel {

class QMSElement;

// The page's margins inside the dialog.
inline constexpr int kFileStepMarginLeft = 25;
inline constexpr int kFileStepMarginTop = 65;
inline constexpr int kFileStepMarginRight = 25;
inline constexpr int kFileStepMarginBottom = 25;

class QMSFileElement : public CQelFileDialog {
    Q_OBJECT

public:
    QMSFileElement(QWidget* frame = nullptr, bool openDialog = true,
                   const char* defaultExtension = nullptr, const char* fileName = nullptr,
                   int id = 0, int captionId1 = -1, int captionId2 = -1, int width = 450,
                   int height = 250, int tabWidth = 90, int tabHeight = 40);
    ~QMSFileElement() override;

    // A step that comes after this page: until a frame makes it a page, its
    // tab stands in this dialog's row of tabs, numbered after this one, in
    // the pending look, and is repainted after this page paints.
    void AddSiblingStep(QMSElement* step);
    virtual void SetStepIndex(int index);
    // The tab's right edge minus the page's left edge.
    virtual int GetTabRight() const;
    void SetPrevFileStep(QMSFileElement* step) { m_prevFileStep = step; }

    CWizardStepTab* Tab() const { return m_tab.data(); }
    int StepIndex() const { return m_stepIndex; }
    QSize PageSize() const { return QSize(m_width, m_height); }
    // The page rectangle inside the dialog.
    QRect PageRect() const;

    void LayoutControls() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PlaceTabs();

    QWidget* m_frame;
    QMSFileElement* m_prevFileStep = nullptr;
    int m_width;
    int m_height;
    int m_stepIndex = 0;
    int m_id;
    std::vector<QMSElement*> m_siblings;
    QPointer<CWizardStepTab> m_tab;
};

}  // namespace vantrel
