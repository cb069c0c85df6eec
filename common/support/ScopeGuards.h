// Guards that put state back when a scope is left, also by a throw.
#pragma once

#include <type_traits>
#include <utility>

// Restores a variable, which may be given another value meanwhile:
//   ScopedValue inTemplate(state.inTemplate, true);
template <class T>
class ScopedValue {
 public:
  explicit ScopedValue(T& variable) : variable_(variable), saved_(variable) {}
  ScopedValue(T& variable, std::type_identity_t<T> value)
      : variable_(variable), saved_(std::exchange(variable, std::move(value))) {}
  ScopedValue(const ScopedValue&) = delete;
  ScopedValue& operator=(const ScopedValue&) = delete;
  ~ScopedValue() { variable_ = std::move(saved_); }

  const T& Saved() const { return saved_; }

 private:
  T& variable_;
  T saved_;
};

// Runs an action, which must not throw:
//   ScopeExit release([] { MemPool_ReleaseFunctionPool(); });
template <class Action>
class ScopeExit {
 public:
  explicit ScopeExit(Action action) : action_(std::move(action)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() { action_(); }

 private:
  Action action_;
};
