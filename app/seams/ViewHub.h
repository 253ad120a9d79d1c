// The document's "update all views": a hint number and the object it is
// about. Views subscribe; the model never names a view.
#pragma once

namespace vantrel {

// Hints.
inline constexpr int kHintAddressEntryChanged = 1;  // an address-book entry was added or changed

class ViewHub {
public:
    virtual ~ViewHub() = default;
    virtual void UpdateAllViews(int hint, void* object) = 0;
};

// The process-wide hub; null while there is no document.
ViewHub* GetViewHub();
// Installs `hub` (not owned) and returns the previous one.
ViewHub* SetViewHub(ViewHub* hub);

}  // namespace vantrel
