// Control ids of child widgets.
//
// Dialogs and views address their controls by the numeric ids of their
// templates. A widget carries its id in the "controlId" property; the layout
// helpers, the tooltip tables and the message boxes find children by it.
#pragma once

class QWidget;

namespace vantrel {

// Gives `control` the id `id` (also as its objectName when it has none, so
// tests and style sheets can name it).
void SetControlId(QWidget* control, int id);

// The id of `control`, or 0 when it has none.
int GetControlId(const QWidget* control);

// The direct child of `parent` with id `id` (controls inside a child, such
// as the controls of a wizard page, are that child's). Null when `parent` is
// null or no direct child has the id.
QWidget* FindControl(const QWidget* parent, int id);

}  // namespace vantrel
