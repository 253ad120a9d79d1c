// Message boxes and questions asked from logic that links no widgets. The
// widgets install a notifier that shows the program's message boxes; tests
// install one that answers from a script.
#pragma once

#include <cstdint>
#include <string>

namespace vantrel {

// The window a box belongs to, as the widget side knows it; null for the
// main window. The logic only passes it on.
using NoticeOwner = void*;

enum class NoticeKind {
    IconBox,   // the program's icon message box: text in markup, buttons by flag
    Question,  // the standard Yes/No question box
};

struct Notice {
    NoticeKind kind = NoticeKind::IconBox;
    NoticeOwner owner = nullptr;
    uint32_t iconBitmap = 0;  // theme bitmap of an icon box; 0 for none
    // The icon the box's flags ask for (kNoticeIcon...); it replaces the
    // bitmap. 0: the bitmap, or for a question the question icon.
    unsigned iconFlags = 0;
    std::string caption;
    std::string text;
    // Button flags of an icon box (kMessageButton... values); a question
    // offers Yes (0x400) and No (0x800).
    unsigned buttons = 0;
    // What is answered when no one can be asked.
    unsigned fallback = 0;
};

// The icons of the standard message box's flags.
inline constexpr unsigned kNoticeIconError = 0x10;
inline constexpr unsigned kNoticeIconQuestion = 0x20;
inline constexpr unsigned kNoticeIconWarning = 0x30;
inline constexpr unsigned kNoticeIconInformation = 0x40;

inline constexpr unsigned kNoticeYes = 0x400;
inline constexpr unsigned kNoticeNo = 0x800;

class Notifier {
public:
    virtual ~Notifier() = default;
    // Shows the box and returns the flag of the button pressed.
    virtual unsigned Show(const Notice& notice) = 0;
    // Lets the owner window's pending events run (at most `maxEvents`)
    // before a wait; nothing by default.
    virtual void PumpEvents(NoticeOwner owner, int maxEvents);
};

// Shows the program's icon box: the caption and the text from their string
// ids, with `icon` (a theme bitmap, 0 for none) and `buttons`, which are
// also what is answered when no one can be asked. The button pressed.
unsigned ShowIconBox(NoticeOwner owner, uint32_t captionId, uint32_t textId, unsigned buttons,
                     uint32_t icon);
// The same with a text already made (in markup: outside text escaped).
unsigned ShowIconBoxText(NoticeOwner owner, uint32_t captionId, std::string text, unsigned buttons,
                         uint32_t icon);

// The process-wide notifier. Without one installed, every box answers its
// fallback.
Notifier& GetNotifier();
// Installs `notifier` (not owned; null restores the default) and returns the
// previous one.
Notifier* SetNotifier(Notifier* notifier);

}  // namespace vantrel
