// Installs a seam for the life of a scope and puts back what was there.
// Every seam of the program is set the same way: a setter that installs the
// new implementation (null or empty restores the default) and returns the
// previous one, so one guard serves them all:
//
//     test::ScopedSeam notifier(SetNotifier, &scripted);
//     test::ScopedSeam poster(SetServicePosterFactory, [] { return ...; });
#pragma once

#include <type_traits>
#include <utility>

namespace vantrel::test {

template <class T>
class ScopedSeam {
public:
    using Setter = T (*)(T);
    ScopedSeam(Setter set, std::type_identity_t<T> value)
        : set_(set), previous_(set(std::move(value))) {}
    ~ScopedSeam() { set_(std::move(previous_)); }
    ScopedSeam(const ScopedSeam&) = delete;
    ScopedSeam& operator=(const ScopedSeam&) = delete;

    // What was installed before this guard.
    const T& Previous() const { return previous_; }

private:
    Setter set_;
    T previous_;
};

template <class T>
ScopedSeam(T (*)(T), std::type_identity_t<T>) -> ScopedSeam<T>;

}  // namespace vantrel::test
