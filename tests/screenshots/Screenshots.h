// The screenshot harness: every window registered here is shown offscreen,
// grabbed and written to <build>/screenshots/<name>.png, so anyone can look
// at what users see without a screen.
//
// To add a window, put one line in a shots file of your own (listed in this
// folder's CMakeLists.txt):
//
//   VANTREL_SCREENSHOT("message-box-yes-no", [] { return MakeMyBox(); });
//
// The factory returns the window ready to show (its texts set, not run
// modally). The theme is loaded before the first factory runs. The harness
// fails a shot whose picture is blank or only flat colour (no text drawn),
// and one with a button that is outside the window or shows no caption.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace vantrel::screenshots {

using ShotFactory = std::function<std::unique_ptr<QWidget>()>;

struct Shot {
    const char* name;
    ShotFactory make;
};

// Every registered shot, in registration order.
std::vector<Shot>& Shots();

// Why the buttons of `window` as `image` shows it are not what a user needs
// (a button outside the window or without its caption drawn, a message box
// showing fewer buttons than it was given); empty when they are.
QString ButtonProblem(const QWidget* window, const QImage& image);

struct ShotRegistrar {
    ShotRegistrar(const char* name, ShotFactory make) {
        Shots().push_back({name, std::move(make)});
    }
};

}  // namespace vantrel::screenshots

#define VANTREL_SCREENSHOT_CAT2(a, b) a##b
#define VANTREL_SCREENSHOT_CAT(a, b) VANTREL_SCREENSHOT_CAT2(a, b)
#define VANTREL_SCREENSHOT(name, factory)                                      \
    static const ::vantrel::screenshots::ShotRegistrar VANTREL_SCREENSHOT_CAT( \
        vantrelShot_, __LINE__)(name, factory)
