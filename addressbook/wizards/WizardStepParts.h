// What the address book's wizard steps share: labels and edits made by id,
// texts from the string table, the owner a step's boxes belong to, and Enter
// on a step.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "app/seams/Notifier.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QWidget;

namespace vantrel {

class CMarkupLabel;
class QMSElement;

// The theme's fonts the steps use.
inline constexpr int kStepTextFont = 4;
inline constexpr int kStepBoldFont = 5;

QString StepText(uint32_t stringId);
QLabel* MakeStepLabel(QWidget* parent, int controlId, const QString& text, int font = kStepTextFont);
CMarkupLabel* MakeStepMarkup(QWidget* parent, int controlId, const QString& markup);
QLineEdit* MakeStepEdit(QWidget* parent, int controlId);
// `step` as the owner of the boxes its logic shows.
NoticeOwner StepOwner(QWidget* step);
// Enter or Return: `ok` runs (or `cancel` when the focus is on the step's
// Cancel button) and the key is taken; false for any other key.
bool HandleStepEnterKey(QMSElement* step, QKeyEvent* event, const std::function<void()>& ok,
                        const std::function<void()>& cancel);

}  // namespace vantrel
