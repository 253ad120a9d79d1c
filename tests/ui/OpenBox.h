// The message box a widget test answers: the modal box open at the moment,
// once it is on screen.
#pragma once

#include <QApplication>
#include <QtTest>

#include "foundation/ui/messagebox/MessageDialog.h"

namespace vantrel::test {

inline CMessageDialog* OpenBox() {
    auto* box = qobject_cast<CMessageDialog*>(QApplication::activeModalWidget());
    if (box != nullptr) {
        (void)QTest::qWaitForWindowExposed(box);
    }
    return box;
}

}  // namespace vantrel::test
