// What the address book's wizard steps share: labels and edits made by id,
// texts from the string table and the owner a step's boxes belong to.
#pragma once

#include <QString>
#include <cstdint>

#include "app/seams/Notifier.h"

class QLabel;
class QLineEdit;
class QWidget;

namespace vantrel {

class CMarkupLabel;

// The theme's fonts the steps use.
inline constexpr int kStepTextFont = 4;
inline constexpr int kStepBoldFont = 5;

QString StepText(uint32_t stringId);
QLabel* MakeStepLabel(QWidget* parent, int controlId, const QString& text,
                      int font = kStepTextFont);
CMarkupLabel* MakeStepMarkup(QWidget* parent, int controlId, const QString& markup);
QLineEdit* MakeStepEdit(QWidget* parent, int controlId);
// `step` as the owner of the boxes its logic shows.
NoticeOwner StepOwner(QWidget* step);

}  // namespace vantrel
