// The scanf family. The host scans one directive at a time into a variable of its own, and the
// value is then stored at the program's width.
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/target/loader/library/Conversion.h"
#include "platform/target/loader/library/Service.h"

namespace {

// Walks the format once, with the stream and the argument list advancing beside it. Each call
// needs a new Scanner, because the counts of characters and assignments start at zero only at
// construction.
class Scanner {
 public:
  Scanner(GuestMemory& memory, FILE* stream, Arguments& arguments)
      : memory_(memory), stream_(stream), arguments_(arguments) {}

  int32_t Scan(std::string_view format) {
    rest_ = format;
    while (!rest_.empty() && Directive()) {
    }
    // EOF is reported only if the input ended before anything was assigned; after that, the count
    // of assignments is the result.
    return assigned_ == 0 && inputEnded_ ? EOF : assigned_;
  }

 private:
  // Runs one directive of the host's and counts what it read.
  template <typename... Outputs>
  bool Match(const std::string& directive, Outputs*... outputs) {
    // The host reaches the appended "%n" only if the whole directive before it matched, so a
    // length that is still -1 means failure. The return value alone couldn't tell this for plain
    // text, which assigns nothing.
    lastLength_ = -1;
    inputEnded_ = std::fscanf(stream_, (directive + "%n").c_str(), outputs..., &lastLength_) == EOF;
    if (lastLength_ < 0) return false;
    // The host's "%n" counts from the start of its own call, so the lengths are added up for the
    // program's "%n".
    consumed_ += lastLength_;
    return true;
  }

  std::string Take(size_t length) {
    std::string taken(rest_.substr(0, length));
    rest_.remove_prefix(taken.size());
    return taken;
  }

  // conversion: '%' ['*'] width length (letter | '[' set ']')
  bool Directive() {
    // Plain text runs to the next percent sign, or to the end of the format if there is none.
    if (rest_[0] != '%') return Match(Take(rest_.find('%')));
    if (rest_.starts_with("%%")) return Match(Take(2));
    rest_.remove_prefix(1);
    // The '*' isn't passed to the host: the value is read as usual, then dropped without taking an
    // argument or being counted.
    suppressed_ = !TakeSpan(rest_, "*").empty();
    std::string lead = '%' + std::string(TakeSpan(rest_, kDigits));
    std::string_view modifier = TakeSpan(rest_, kLengthModifiers);
    if (rest_.empty()) return false;

    switch (rest_[0]) {
      case 'd':
      case 'i':
      case 'u':
      case 'o':
      case 'x':
      // Integers are read as 64 bits and stored at the selected size: "%hd" on 70000 stores 4464.
      case 'X': return Number<long long>(lead + "ll" + Take(1), IntegerSize(modifier));
      // The program's pointers are four bytes, so the host's own "%p" would not fit them.
      case 'p': Take(1); return Number<long long>(lead + "llx", 4);
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G':
        // Unlike in printf, the modifier matters here: the target is a pointer, to a float without
        // one and to a double with one.
        if (modifier.empty()) return Number<float>(lead + Take(1), sizeof(float));
        return Number<double>(lead + 'l' + Take(1), sizeof(double));
      // The digits start after the percent sign; a missing width reads as 0 and becomes 1.
      case 'c': Take(1); return Characters(std::max(std::atoi(lead.c_str() + 1), 1));
      // With 'm' the host allocates a block of the needed size, so no limit on the text's length
      // has to be guessed.
      case 's': return String(lead + 'm' + Take(1));
      case '[': return Set(lead);
      case 'n':
        Take(1);
        // This bypasses NextTarget because "%n" takes an argument but doesn't count as an
        // assignment.
        if (!suppressed_) memory_.Store(arguments_.Word(), consumed_, IntegerSize(modifier));
        return true;
      default: return false;
    }
  }

  template <typename Value>
  bool Number(const std::string& directive, unsigned size) {
    using Bits = std::conditional_t<sizeof(Value) == 4, uint32_t, uint64_t>;
    Value value;
    if (!Match(directive, &value)) return false;
    // The target is taken only after a match, so a failed directive neither uses an argument nor
    // raises the count.
    if (!suppressed_) memory_.Store(NextTarget(), std::bit_cast<Bits>(value), size);
    return true;
  }

  // A ']' that comes first belongs to the set.
  bool Set(const std::string& lead) {
    // The search skips the bracket, an optional '^' and the first member: in "[]a]" it starts at
    // index 2 and finds the end at 3. A set that is never closed ends the scan.
    size_t close = rest_.find(']', rest_.starts_with("[^") ? 3 : 2);
    return close != rest_.npos && String(lead + 'm' + Take(close + 1));
  }

  bool String(const std::string& directive) {
    char* text = nullptr;
    if (!Match(directive, &text)) return false;
    // The host allocated the text with malloc, so free must release it, whether or not it is
    // stored.
    std::unique_ptr<char, decltype(&free)> owner(text, free);
    if (!suppressed_) memory_.StoreString(NextTarget(), text);
    return true;
  }

  // Not with "%mc", whose result AddressSanitizer takes for a string with a terminator.
  bool Characters(int width) {
    // The buffer has no terminator, so the copy below relies on lastLength_, the number of
    // characters read by this one directive.
    const auto text = std::make_unique_for_overwrite<char[]>(width);
    if (!Match('%' + std::to_string(width) + 'c', text.get())) return false;
    if (!suppressed_)
      std::copy_n(text.get(), lastLength_, memory_.Write(NextTarget(), lastLength_));
    return true;
  }

  Address NextTarget() {
    ++assigned_;
    return arguments_.Word();
  }

  GuestMemory& memory_;
  FILE* stream_;
  Arguments& arguments_;
  std::string_view rest_;
  bool suppressed_ = false;
  bool inputEnded_ = false;
  int lastLength_ = 0;
  int32_t consumed_ = 0;
  int32_t assigned_ = 0;
};

int32_t Fscanf(GuestMemory& memory, FILE* stream, Text format, Arguments& arguments) {
  return Scanner(memory, stream, arguments).Scan(format);
}

int32_t Scanf(GuestMemory& memory, Text format, Arguments& arguments) {
  return Fscanf(memory, stdin, format, arguments);
}

int32_t Sscanf(GuestMemory& memory, Text input, Text format, Arguments& arguments) {
  auto close = [](FILE* stream) { std::fclose(stream); };
  // The stream is opened for reading only, so the program's text isn't changed in spite of the
  // cast. It is closed once the scan has returned.
  std::unique_ptr<FILE, decltype(close)> stream(
      fmemopen(const_cast<char*>(input.data()), input.size(), "r"));
  return stream ? Fscanf(memory, stream.get(), format, arguments) : EOF;
}

constexpr Service kServices[] = {
    Offer<Scanf>("scanf"),
    Offer<Fscanf>("fscanf"),
    Offer<Sscanf>("sscanf"),
};

}  // namespace

std::span<const Service> ScanServices() { return kServices; }
