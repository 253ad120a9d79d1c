#include "foundation/ui/layout/ControlId.h"

#include <QVariant>
#include <QWidget>

namespace vantrel {

namespace {
constexpr const char* kControlIdProperty = "controlId";
}

void SetControlId(QWidget* control, int id) {
    if (control == nullptr) {
        return;
    }
    control->setProperty(kControlIdProperty, id);
    if (control->objectName().isEmpty()) {
        control->setObjectName(QStringLiteral("control%1").arg(id));
    }
}

int GetControlId(const QWidget* control) {
    if (control == nullptr) {
        return 0;
    }
    bool ok = false;
    const int id = control->property(kControlIdProperty).toInt(&ok);
    return ok ? id : 0;
}

QWidget* FindControl(const QWidget* parent, int id) {
    if (parent == nullptr || id == 0) {
        return nullptr;
    }
    // Direct children only: a page's controls are not the frame's, so an id
    // missing on one page never reaches a control of another.
    const auto direct = parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : direct) {
        if (GetControlId(child) == id) {
            return child;
        }
    }
    return nullptr;
}

}  // namespace vantrel
