// The printf family. Each conversion is rebuilt from its checked pieces, for the host's types, and
// the host formats it.
#include <string>

#include "platform/target/loader/library/Conversion.h"
#include "platform/target/loader/library/Service.h"

namespace {

// Holds the state of one formatting call. The output is never cleared, so each call needs a new
// Printer; arguments are taken strictly in the order in which the format asks for them.
class Printer {
 public:
  Printer(GuestMemory& memory, Arguments& arguments) : memory_(memory), arguments_(arguments) {}

  std::string Print(std::string_view format) {
    rest_ = format;
    // Each turn copies the plain text and drops the percent sign, so Convert starts just behind it
    // and leaves the rest for the next search.
    for (size_t percent; (percent = rest_.find('%')) != rest_.npos;) {
      output_ += rest_.substr(0, percent);
      rest_.remove_prefix(percent + 1);
      Convert();
    }
    return output_ += rest_;
  }

 private:
  bool Accept(char c) {
    if (!rest_.starts_with(c)) return false;
    rest_.remove_prefix(1);
    return true;
  }

  int Count() {
    // A negative width from an argument is left to the host, which reads it as the '-' flag with a
    // positive width.
    if (Accept('*')) return arguments_.Word();
    // Without digits the count is 0, so "%.f" has precision 0. The copy supplies the terminator
    // that atoi needs.
    return std::atoi(std::string(TakeSpan(rest_, kDigits)).c_str());
  }

  // conversion: flags width ['.' precision] length letter
  void Convert() {
    // Flags must be taken before the width: in "%05d" the 0 is a flag and the width is 5.
    flags_ = TakeSpan(rest_, "-+ #0");
    width_ = Count();
    // The host treats a negative precision as none given, so -1 can be passed on without a
    // separate format.
    precision_ = Accept('.') ? Count() : -1;
    unsigned size = IntegerSize(TakeSpan(rest_, kLengthModifiers));
    if (rest_.empty()) return;
    char letter = rest_[0];
    rest_.remove_prefix(1);

    switch (letter) {
      case 'd':
      // The signed shift copies the sign bit down: for "%hd", the word 0x0001FFFF keeps its low 16
      // bits and prints -1. The unsigned shift below fills with zeros instead, so "%hx" prints
      // ffff.
      case 'i': return Append("lld", static_cast<long long>(Integer(size)) >> (64 - 8 * size));
      case 'u':
      case 'o':
      case 'x':
      case 'X': return Append({'l', 'l', letter}, Integer(size) >> (64 - 8 * size));
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      // The length modifier has no effect here: a float is promoted to double in a variadic call,
      // and an 'L' argument is read as eight bytes too.
      case 'G': return Append({letter}, std::bit_cast<double>(arguments_.Wide()));
      case 'c': return Append("c", static_cast<int>(arguments_.Word()));
      case 's': return AppendString(arguments_.Word());
      // The '#' flag adds 0x, except for a null pointer, which prints as 0.
      case 'p': flags_ += '#'; return Append("x", arguments_.Word());
      case 'n': return memory_.Store(arguments_.Word(), output_.size(), size);
      case '%': output_ += '%'; return;
      default: output_ += {'%', letter};
    }
  }

  // The next integer argument, in the high bytes, so that a shift extends it either way.
  unsigned long long Integer(unsigned size) {
    return (size == 8 ? arguments_.Wide() : arguments_.Word()) << (64 - 8 * size);
  }

  void AppendString(Address address) {
    // The precision also bounds the read from the program's memory, since "%.3s" may name
    // characters without a terminator.
    uint32_t limit = precision_ < 0 ? UINT32_MAX : precision_;
    Append("s", std::string(address == 0 ? "(null)" : memory_.String(address, limit)).c_str());
  }

  template <typename Value>
  void Append(const std::string& letters, Value value) {
    // Width and precision always travel as arguments: "%-8.2f" becomes "%-*.*f" with 8 and 2.
    std::string format = '%' + flags_ + "*.*" + letters;
    // The first pass only measures, so that the output can grow to the exact length before the
    // second pass writes.
    int length = std::snprintf(nullptr, 0, format.c_str(), width_, precision_, value);
    if (length < 0) Fail("a conversion is too long");
    size_t start = output_.size();
    output_.resize(start + length);
    // The extra byte is the terminator, which lands on the one that the string itself keeps behind
    // its last character.
    std::snprintf(output_.data() + start, size_t{1} + length, format.c_str(), width_, precision_,
                  value);
  }

  GuestMemory& memory_;
  Arguments& arguments_;
  std::string_view rest_;
  std::string output_;
  std::string flags_;
  int width_ = 0;
  int precision_ = 0;
};

int32_t Fprintf(GuestMemory& memory, FILE* stream, Text format, Arguments& arguments) {
  std::string text = Printer(memory, arguments).Print(format);
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() ? text.size() : -1;
}

int32_t Printf(GuestMemory& memory, Text format, Arguments& arguments) {
  return Fprintf(memory, stdout, format, arguments);
}

int32_t Snprintf(GuestMemory& memory, Address buffer, uint32_t size, Text format,
                 Arguments& arguments) {
  std::string text = Printer(memory, arguments).Print(format);
  // With size 4, "hello" is cut to "hel" to leave room for the terminator, yet the result is still
  // the full length, 5. With size 0 the buffer isn't touched and may be null.
  if (size != 0) memory.StoreString(buffer, std::string_view(text).substr(0, size - 1));
  return text.size();
}

int32_t Sprintf(GuestMemory& memory, Address buffer, Text format, Arguments& arguments) {
  return Snprintf(memory, buffer, UINT32_MAX, format, arguments);
}

// The form of a function that takes a va_list after its leading arguments.
template <auto kFunction, typename... Leading>
int32_t WithList(Process& process, Leading... leading, Text format, Address list) {
  Arguments arguments(process, list);
  return kFunction(process.Memory(), leading..., format, arguments);
}

// Naming WithList with a parameter pack leaves the pack open to deduction. A pointer of the exact
// type settles on one function, which Offer can then take as its argument.
template <auto kFunction, typename... Leading>
constexpr int32_t (*kWithList)(Process&, Leading..., Text,
                               Address) = WithList<kFunction, Leading...>;

constexpr Service kServices[] = {
    Offer<Printf>("printf"),     Offer<kWithList<Printf>>("vprintf"),
    Offer<Fprintf>("fprintf"),   Offer<kWithList<Fprintf, FILE*>>("vfprintf"),
    Offer<Sprintf>("sprintf"),   Offer<kWithList<Sprintf, Address>>("vsprintf"),
    Offer<Snprintf>("snprintf"), Offer<kWithList<Snprintf, Address, uint32_t>>("vsnprintf"),
};

}  // namespace

std::span<const Service> PrintServices() { return kServices; }
