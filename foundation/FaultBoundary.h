// The boundary of an operation that must never end the program, whatever
// fails inside it: what the work throws becomes a result code, so that no
// exception leaves a library operation.
#pragma once

#include <new>
#include <utility>

#include "foundation/ResultCodes.h"

namespace vantrel {

// Runs `work` (returning a Result): memory running out gives E_OUTOFMEMORY,
// anything else thrown E_FAIL.
template <class Work>
Result RunAtBoundary(Work&& work) noexcept {
    try {
        return std::forward<Work>(work)();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

}  // namespace vantrel
