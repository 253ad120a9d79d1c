// Helpers of the widget tests.
#pragma once

#include <QApplication>
#include <QUrl>
#include <QtTest>
#include <vector>

#include "foundation/ui/messagebox/MessageDialog.h"
#include "platform/qt/Opener.h"

namespace vantrel::test {

// The message box a test answers: the modal box open at the moment, once it
// is on screen.
inline CMessageDialog* OpenBox() {
    auto* box = qobject_cast<CMessageDialog*>(QApplication::activeModalWidget());
    if (box != nullptr) {
        (void)QTest::qWaitForWindowExposed(box);
    }
    return box;
}

// Stands in for the desktop's opener: every address handed to it is kept in
// `opened` and counts as opened.
inline void RecordOpenedUrls(std::vector<QUrl>& opened) {
    SetOpenerLauncher([&opened](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
}

}  // namespace vantrel::test
