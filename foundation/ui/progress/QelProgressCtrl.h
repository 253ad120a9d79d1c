// The program's own progress bar: a themed frame, a bar in the theme's blue
// and the percentage centred across it, white over the bar and blue beside
// it. It answers the progress messages (PBM_*) as window messages and has
// the same operations as calls.
#pragma once

#include <QWidget>

#include "foundation/ui/progress/rules/ProgressPercent.h"
#include "platform/qt/WindowMessageHandler.h"

namespace vantrel {

class CQelProgressCtrl : public WindowMessageTarget<QWidget> {
    Q_OBJECT

public:
    explicit CQelProgressCtrl(QWidget* parent = nullptr, int controlId = 0);

    LResult OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) override;

    // 16-bit limits, sign-extended, stored as they are.
    void SetRange(int16_t lower, int16_t upper);
    int OnSetRange32(int lower, int upper);
    void GetRange(int* lower, int* upper);
    int SetPos(int position);
    int SetStep(int step);
    int StepIt();

    int Position() const { return m_position; }
    int Lower() const { return m_lower; }
    int Upper() const { return m_upper; }
    int Step() const { return m_step; }
    // The percentage last shown.
    int ShownPercent() const { return m_shownPercent; }
    // Paints as a monochrome device would (black text and bar).
    void SetMonochrome(bool monochrome);

    QSize sizeHint() const override { return QSize(200, 18); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Works out the percentage and repaints; returns it.
    int Repaint();

    int m_step = 1;
    int m_position = 0;
    int m_upper = 100;
    int m_lower = 0;
    int m_shownPercent = 1;
    bool m_monochrome = false;
};

}  // namespace vantrel
