// Checked downcasts for families of plain records.
//
// A family's base has a `kind` field and no virtual functions, since precompiled headers store the
// records as they are. Each derived record says with `Holds` which kinds it stands for.
#pragma once

#include <source_location>

// Abandons the unit with an internal error that names the place of the bad cast.
[[noreturn]] void Model_BadDowncast(std::source_location where);

template <class Base>
struct RecordFamily {
  // Whether this record is a T.
  template <class T>
  bool Is() const {
    return T::Holds(static_cast<const Base*>(this)->kind);
  }

  // This record as the T that it must be.
  template <class T>
  T* As(std::source_location where = std::source_location::current()) {
    if (!Is<T>()) Model_BadDowncast(where);
    return static_cast<T*>(this);
  }
  template <class T>
  const T* As(std::source_location where = std::source_location::current()) const {
    if (!Is<T>()) Model_BadDowncast(where);
    return static_cast<const T*>(this);
  }

  // This record as a T, or null when it is something else.
  template <class T>
  T* TryAs() {
    return Is<T>() ? static_cast<T*>(this) : nullptr;
  }
  template <class T>
  const T* TryAs() const {
    return Is<T>() ? static_cast<const T*>(this) : nullptr;
  }
};
