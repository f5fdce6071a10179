#pragma once

#include <memory>
#include <type_traits>

namespace Orvi::Doc {

template <class Signature>
class FunctionRef;

// A callable parameter that refers to the caller's callable (a lambda of the call) rather than
// copying it, so that passing one never allocates, as a std::function does for a lambda larger
// than its inline buffer: running out of memory then shows only where the callee reports it. It
// must not outlive the callable it is made from.
template <class R, class... Args>
class FunctionRef<R(Args...)> {
public:
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> &&
             std::is_invocable_r_v<R, const std::remove_reference_t<F>&, Args...>)
        FunctionRef(F&& callable)
        : m_callable(static_cast<const void*>(std::addressof(callable))),
          m_call([](const void* f, Args... args) -> R {
              return (*static_cast<const std::remove_reference_t<F>*>(f))(
                  static_cast<Args>(args)...);
          }) {}
    R operator()(Args... args) const { return m_call(m_callable, static_cast<Args>(args)...); }

private:
    const void* m_callable;
    R (*m_call)(const void*, Args...);
};

}  // namespace Orvi::Doc
