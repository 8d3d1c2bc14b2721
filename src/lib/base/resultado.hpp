/*
 * Carries the outcome of an operation as either a value or an error. A function returns its value
 * directly or wraps the error with falla, and both convert to Resultado implicitly; the caller
 * must check ok() before it takes valor() or error().
 */
#pragma once
// Errors are values: every operation that can fail returns a Resultado holding
// either its value or its error (a Spanish text unless the caller says otherwise).

#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace lib {

template <class E>
struct Falla {
    E error;
};

template <class E>
Falla<std::decay_t<E>> falla(E&& error) {
    return Falla<std::decay_t<E>>{std::forward<E>(error)};
}

// A literal picks this overload over the template, so the Falla owns a std::string and not a
// pointer.
inline Falla<std::string> falla(const char* error) { return Falla<std::string>{std::string(error)}; }

template <class T, class E = std::string>
class [[nodiscard]] Resultado {
public:
    // The index, not the type, tells value from error, so T and E may be the same type, as in
    // Resultado<std::string>.
    Resultado(T valor) : dato_(std::in_place_index<0>, std::move(valor)) {}
    template <class F, class = std::enable_if_t<std::is_constructible_v<E, F>>>
    Resultado(Falla<F> f) : dato_(std::in_place_index<1>, E(std::move(f.error))) {}

    bool ok() const { return dato_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Without asserts, std::get still throws std::bad_variant_access on the wrong side.
    T& valor() & { assert(ok()); return std::get<0>(dato_); }
    const T& valor() const& { assert(ok()); return std::get<0>(dato_); }
    T&& valor() && { assert(ok()); return std::get<0>(std::move(dato_)); }
    T* operator->() { return &valor(); }
    const T* operator->() const { return &valor(); }
    T& operator*() & { return valor(); }
    const T& operator*() const& { return valor(); }

    const E& error() const& { assert(!ok()); return std::get<1>(dato_); }
    E&& error() && { assert(!ok()); return std::get<1>(std::move(dato_)); }

private:
    std::variant<T, E> dato_;
};

// Lets a function that returns Resultado<void> report success by name.
struct Nada {};

template <class E>
class [[nodiscard]] Resultado<void, E> {
public:
    Resultado() = default;
    Resultado(Nada) {}
    template <class F, class = std::enable_if_t<std::is_constructible_v<E, F>>>
    Resultado(Falla<F> f) : error_(E(std::move(f.error))), fallo_(true) {}

    bool ok() const { return !fallo_; }
    explicit operator bool() const { return ok(); }
    const E& error() const& { assert(fallo_); return error_; }

private:
    E error_{};
    // Kept apart from the error, since a failure may carry an empty text.
    bool fallo_ = false;
};

}  // namespace lib
