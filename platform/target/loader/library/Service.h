// The functions of the C library that the host performs. Each is an ordinary function, and its
// signature says how its arguments are taken from the program:
//
//   int32_t, uint32_t (also Address), int64_t, double    a value
//   Text         a string, checked; it stays in the program's memory and has its NUL
//   FILE*        a stream
//   Arguments&   the rest of a variable argument list
//   Process&, GuestMemory&    no argument of the program's
#pragma once

#include <bit>
#include <cstdio>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/target/loader/Process.h"

struct Text : std::string_view {
  Address address;
};

// Reads the arguments of the current call in order, or those of a va_list.
class Arguments {
 public:
  explicit Arguments(Process& process) : process_(process) {}
  Arguments(Process& process, Address list) : process_(process), list_(list), isList_(true) {}

  uint32_t Word() {
    unsigned index = next_++;
    return isList_ ? process_.Memory().Load(list_ + 4 * index) : process_.Cpu().ArgumentWord(index);
  }

  uint64_t Wide() {
    uint64_t first = Word();
    uint64_t second = Word();
    return process_.Memory().ByteOrder() == Order::Big ? first << 32 | second
                                                       : second << 32 | first;
  }

  template <typename T>
  T Take() {
    if constexpr (std::is_same_v<T, Process&>) {
      return process_;
    } else if constexpr (std::is_same_v<T, GuestMemory&>) {
      return process_.Memory();
    } else if constexpr (std::is_same_v<T, Arguments&>) {
      return *this;
    } else if constexpr (std::is_same_v<T, Text>) {
      Address address = Word();
      return Text{process_.Memory().String(address), address};
    } else if constexpr (std::is_same_v<T, FILE*>) {
      return StreamOf(process_, Word());
    } else if constexpr (std::is_same_v<T, double>) {
      return process_.Cpu().DoubleArgument(nextDouble_++, (next_ += 2) - 2);
    } else {
      static_assert(std::is_integral_v<T>);
      return static_cast<T>(sizeof(T) == 8 ? Wide() : Word());
    }
  }

  // The open stream that a FILE* of the program stands for.
  static FILE* StreamOf(Process& process, uint32_t handle) {
    if (handle >= process.streams.size() || !process.streams[handle]) {
      Fail("0x%08x is not an open stream", handle);
    }
    return process.streams[handle];
  }

 private:
  Process& process_;
  Address list_ = 0;
  bool isList_ = false;
  unsigned next_ = 0;
  unsigned nextDouble_ = 0;
};

struct Service {
  const char* name;
  void (*call)(Process&);
  bool returnsDouble;
};

template <typename Result, typename... Parameters>
void CallService(Process& process, Result (*function)(Parameters...)) {
  [[maybe_unused]] Arguments arguments(process);
  std::tuple<Parameters...> values{arguments.Take<Parameters>()...};  // braces keep the order
  if constexpr (std::is_void_v<Result>) {
    std::apply(function, values);
  } else if constexpr (std::is_same_v<Result, double>) {
    process.Cpu().ReturnDouble(std::apply(function, values));
  } else if constexpr (sizeof(Result) == 8) {
    process.Cpu().ReturnWide(std::apply(function, values));
  } else {
    process.Cpu().Return(std::apply(function, values));
  }
}

template <typename Result, typename... Parameters>
constexpr bool ReturnsDouble(Result (*)(Parameters...)) {
  return std::is_same_v<Result, double>;
}

// The table entry that offers a function under a name.
template <auto kFunction>
constexpr Service Offer(const char* name) {
  return {name, [](Process& process) { CallService(process, kFunction); },
          ReturnsDouble(kFunction)};
}

std::span<const Service> StringServices();
std::span<const Service> NumberServices();
std::span<const Service> StreamServices();
std::span<const Service> PrintServices();
std::span<const Service> ScanServices();
std::span<const Service> SystemServices();
std::span<const Service> FileServices();

// Everything that libqocore.so exports.
inline std::vector<const Service*> AllServices() {
  std::vector<const Service*> all;
  for (auto table : {StringServices(), NumberServices(), StreamServices(), PrintServices(),
                     ScanServices(), SystemServices(), FileServices()}) {
    for (const Service& service : table) all.push_back(&service);
  }
  return all;
}
