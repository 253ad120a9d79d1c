#include "foundation/ui/dialogs/DialogTheme.h"

#include <utility>

namespace vantrel {

namespace {
DialogBitmapSource& Source() {
    static DialogBitmapSource source;
    return source;
}
}  // namespace

QPixmap FindDialogBitmap(uint32_t id) {
    if (Source()) {
        return Source()(id);
    }
    return QPixmap();
}

QBrush DialogBrush(int index) {
    (void)index;
    return QBrush(Qt::NoBrush);
}

DialogBitmapSource SetDialogBitmapSource(DialogBitmapSource source) {
    return std::exchange(Source(), std::move(source));
}

}  // namespace vantrel
