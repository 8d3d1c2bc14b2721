#pragma once
// A process-wide hook: a function that start-up sets (the back-end thread's
// executor, the event route to the page, the main window's provider) and that
// any thread reads. It is copied out under the lock and called outside it, so
// a hook that takes long or sets another hook never holds anyone up.

#include <mutex>
#include <utility>

namespace lib {

template <class F>
class Gancho {
public:
    void fijar(F f) {
        std::lock_guard g(cerrojo_);
        f_ = std::move(f);
    }

    // A copy of the hook as it stands (empty before start-up sets it).
    F leer() const {
        std::lock_guard g(cerrojo_);
        return f_;
    }

private:
    mutable std::mutex cerrojo_;
    F f_{};
};

}  // namespace lib
