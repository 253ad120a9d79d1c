// A process-wide pointer to what the program or a test installed (a seam's
// implementation), not owned.
#pragma once

namespace vantrel {

template <class T>
class CInstalled {
public:
    T* Get() const { return current_; }
    // Installs `object` (null for none) and returns the previous one.
    T* Set(T* object) {
        T* previous = current_;
        current_ = object;
        return previous;
    }

private:
    T* current_ = nullptr;
};

}  // namespace vantrel
