/*
 * Serves bitmaps and brushes to the dialogs, taking bitmaps from a replaceable source when one is
 * set and from the theme otherwise.
 */
#include "foundation/ui/dialogs/DialogTheme.h"

#include <utility>

#include "foundation/ui/theme/Theme.h"

namespace vantrel {

namespace {
// Built on first use, so it is ready whatever order other files' statics start in.
DialogBitmapSource& Source() {
    static DialogBitmapSource source;
    return source;
}
}  // namespace

QPixmap FindDialogBitmap(uint32_t id) {
    if (Source()) {
        return Source()(id);
    }
    return LoadThemeBitmap(id);
}

QBrush DialogBrush(int index) {
    return HasThemeBrush(index) ? ThemeBrush(index) : QBrush(Qt::NoBrush);
}

DialogBitmapSource SetDialogBitmapSource(DialogBitmapSource source) {
    return std::exchange(Source(), std::move(source));
}

}  // namespace vantrel
