#pragma once
// The managed states: one value of each type for the whole life of the process,
// created empty when its subsystem registers and reached by commands and tasks
// through here. The holder knows no subsystem: each one installs its own state
// from its `registrar`, keyed by the state's type.

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace lib {

class Estados {
public:
    // The state of type T, created empty on the first call and never replaced.
    template <class T>
    std::shared_ptr<T> instalar() {
        std::lock_guard g(cerrojo_);
        auto& ranura = mapa_[std::type_index(typeid(T))];
        if (!ranura) ranura = std::make_shared<T>();
        return std::static_pointer_cast<T>(ranura);
    }

    // Puts a given value in place of T's state (tests bring their own).
    template <class T>
    void poner(std::shared_ptr<T> valor) {
        std::lock_guard g(cerrojo_);
        mapa_[std::type_index(typeid(T))] = std::move(valor);
    }

    // T's state, or null when no subsystem installed it.
    template <class T>
    std::shared_ptr<T> de() const {
        std::lock_guard g(cerrojo_);
        auto it = mapa_.find(std::type_index(typeid(T)));
        return it == mapa_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
    }

private:
    mutable std::mutex cerrojo_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> mapa_;
};

}  // namespace lib
