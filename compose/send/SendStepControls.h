// What the send wizard's steps share: the hold-days edit with its up-down
// arrows, the Enter rule (Cancel when the Cancel button has the focus, else
// OK) and small control makers.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>
#include <functional>

#include "foundation/ui/wizard/QMSElement.h"

class QKeyEvent;

namespace vantrel {

inline constexpr int kSendCancelButtonId = 7009;
inline constexpr int kSendTextFont = 4;
inline constexpr int kSendBoldFont = 5;

QLabel* MakeStepLabel(QWidget* parent, int id, const QString& text, bool bold = false);
QCheckBox* MakeStepCheck(QWidget* parent, int id, const QString& text);
QRadioButton* MakeStepRadio(QWidget* parent, int id, const QString& text);

// A number edit (1 to 21) with up and down arrows beside it, the arrows one
// control of their own id.
class CHoldDaysEdit {
public:
    CHoldDaysEdit(QWidget* parent, int editId, int upDownId);
    QLineEdit* Edit() const { return m_edit; }
    QWidget* UpDown() const { return m_upDown; }
    // Places the edit and the arrows beside it.
    void SetGeometry(int x, int y, int editWidth, int height);
    void SetEnabled(bool enabled);
    // Sets the text without telling the change handler.
    void SetTextQuietly(const QString& text);
    // Every change of the text, typed or by the arrows.
    void OnChanged(std::function<void()> handler);

private:
    void Step(int delta);
    QLineEdit* m_edit;
    QWidget* m_upDown;
    std::function<void()> m_changed;
};

// Disabled choices in a grey that still reads on the step's white.
void UseReadableDisabledText(QWidget* step);

// Enter and Return: Cancel when the step's Cancel button has the focus,
// else OK. True when the key was one of them.
bool HandleStepEnter(QMSElement* step, QKeyEvent* event, const std::function<void()>& ok,
                     const std::function<void()>& cancel);

}  // namespace vantrel
