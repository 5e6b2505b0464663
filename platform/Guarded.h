// The barrier an exported C function runs its body behind: its callers may be
// written in any language, so no exception may leave the library. Every
// export answers with an int result code.
#pragma once

namespace lanterra {

template <typename Body>
int guarded(int onFailure, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return onFailure;
    }
}

}  // namespace lanterra
