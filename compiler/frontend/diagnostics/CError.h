// Errors and warnings. Every diagnostic of the compiler is reported here, by the name that
// Messages.def gives it. The arguments of a call are checked against the message's directives when
// the compiler itself is built:
//
//   CError_Error(ErrorCode::UndefinedIdentifier, name);
//   CError_Error(ErrorCode::CannotConvert, from, fromQualifiers, to, toQualifiers);
//
// An error returns to its caller, unless a tentative parse is running (CError_Try), an assembler
// body is being read, or the unit has to be given up (UnitAbandoned).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <source_location>
#include <string_view>
#include <type_traits>

#include "compiler/frontend/diagnostics/ErrorCode.h"

struct ClassType;
struct ExprList;
struct FunctionType;
struct NameEntry;
struct NameSpace;
struct ObjCMethod;
struct ObjectList;
struct ObjectRecord;
struct TokenRecord;
struct TypeRecord;

// Thrown to give up the translation unit; only the unit driver catches it.
struct UnitAbandoned {};

// Thrown by an error while an ErrorTrap is set.
struct TrappedError {};

struct ErrorState {
  bool errorsOccurred = false;   // an error was shown: the unit produces no output
  bool inAssemblerBody = false;  // errors resume at the inline assembler's recovery point
  bool trapSet = false;          // see ErrorTrap
  bool outOfMemory = false;
  uint32_t errorCount = 0;  // also counts those that were not shown because their line had one
};
extern ErrorState gErrors;

// While an ErrorTrap lives, errors throw TrappedError unreported and warnings are dropped.
class ErrorTrap {
 public:
  ErrorTrap() : ErrorTrap(true) {}
  ~ErrorTrap() { gErrors.trapSet = previous_; }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

 protected:
  explicit ErrorTrap(bool set) : previous_(gErrors.trapSet) { gErrors.trapSet = set; }

 private:
  bool previous_;
};

// While this lives, errors are reported although a tentative parse encloses them.
class ErrorTrapSuspension : ErrorTrap {
 public:
  ErrorTrapSuspension() : ErrorTrap(false) {}
};

// Runs a tentative parse under a trap; false when it met an error. The caller rewinds the tokens.
template <typename Attempt>
bool CError_Try(Attempt&& attempt) {
  ErrorTrap trap;
  try {
    attempt();
    return true;
  } catch (const TrappedError&) {
    return false;
  }
}

// One argument of a message. Qualifier bits may follow a type; without them it is unqualified.
struct ErrorArgument {
  enum class Kind : uint8_t { Text, Name, Type, Qualifiers, Object, Method };

  template <typename T>
  static consteval Kind KindOf() {
    if (std::is_convertible_v<T, std::string_view>) return Kind::Text;
    if (std::is_convertible_v<T, const NameEntry*>) return Kind::Name;
    if (std::is_convertible_v<T, const TypeRecord*>) return Kind::Type;
    if (std::is_convertible_v<T, const ObjectRecord*>) return Kind::Object;
    if (std::is_convertible_v<T, const ObjCMethod*>) return Kind::Method;
    return Kind::Qualifiers;
  }

  ErrorArgument(std::string_view text) : kind(Kind::Text), record(text.data()), bits(text.size()) {}
  ErrorArgument(const char* text) : ErrorArgument(std::string_view(text)) {}
  ErrorArgument(const NameEntry* name) : kind(Kind::Name), record(name) {}
  ErrorArgument(const TypeRecord* type) : kind(Kind::Type), record(type) {}
  ErrorArgument(const ObjectRecord* object) : kind(Kind::Object), record(object) {}
  ErrorArgument(const ObjCMethod* method) : kind(Kind::Method), record(method) {}
  template <typename Bits>
  requires(KindOf<Bits>() == Kind::Qualifiers && !std::is_pointer_v<Bits>)
      ErrorArgument(Bits qualifiers)
      : kind(Kind::Qualifiers), bits(static_cast<uint32_t>(qualifiers)) {}

  Kind kind;
  const void* record = nullptr;
  size_t bits = 0;  // the qualifiers, or the length of a text
};
using ErrorArguments = std::initializer_list<ErrorArgument>;

// Whether arguments of these kinds fill the directives of a message exactly.
constexpr bool CError_ArgumentsFit(ErrorCode code,
                                   std::initializer_list<ErrorArgument::Kind> kinds) {
  using enum ErrorArgument::Kind;
  auto next = kinds.begin();
  auto take = [&](ErrorArgument::Kind kind) {
    return next != kinds.end() && *next == kind && ++next;
  };
  for (const char* text = CError_GetMessageText(code); *text; ++text) {
    if (*text != '%') continue;
    const char directive = *++text;
    if ((directive == 'u' || directive == 'n') && !take(Text) && !take(Name)) return false;
    if ((directive == 'o' && !take(Object)) || (directive == 'm' && !take(Method))) return false;
    if (directive == 't' && !take(Type)) return false;
    if (directive == 't') take(Qualifiers);
  }
  return next == kinds.end();
}

// A constant message code that has been checked against the types of its arguments.
template <typename... Arguments>
struct CheckedMessage {
  consteval CheckedMessage(ErrorCode code) : code(code) {
    if (!CError_ArgumentsFit(code, {ErrorArgument::KindOf<Arguments>()...}))
      throw "the arguments do not match the message's directives";
  }
  ErrorCode code;
};

// Reports an error whose code is chosen at run time, or that has no arguments.
void CError_Error(ErrorCode code, ErrorArguments arguments = {});

// Reports a warning whose code is chosen at run time, or that has no arguments.
void CError_Warning(ErrorCode code, ErrorArguments arguments = {});

// Reports an error at the current token.
template <typename First, typename... Rest>
void CError_Error(std::type_identity_t<CheckedMessage<First, Rest...>> message, const First& first,
                  const Rest&... rest) {
  CError_Error(message.code, {ErrorArgument(first), ErrorArgument(rest)...});
}

// Reports a warning at the current token.
template <typename First, typename... Rest>
void CError_Warning(std::type_identity_t<CheckedMessage<First, Rest...>> message,
                    const First& first, const Rest&... rest) {
  CError_Warning(message.code, {ErrorArgument(first), ErrorArgument(rest)...});
}

// Reports an error and moves past the current token, unless that is one of ; ) } , ]
void CError_ErrorSkip(ErrorCode code);

// Reports an error and abandons the unit, trap or no trap.
[[noreturn]] void CError_ErrorTerm(ErrorCode code);

// Reports that no candidate matches a call with these arguments, and lists the candidates.
void CError_OverloadError(ErrorCode code, const ObjectList* candidates, const ExprList* arguments);

// Reports an ambiguous call, listing the best function (which may be null) and its ties.
void CError_AmbiguousError(const ObjectRecord* object, const ObjectList* candidates);

// Reports the use of an abstract class, naming its first pure virtual function.
void CError_AbstractClassError(ClassType* type);

// Reports each of these misplaced qualifier bits; false when there is none.
bool CError_QualifierError(uint32_t qualifiers);

// Reports an inconsistency of the compiler itself and abandons the unit.
[[noreturn]] void CError_InternalError(
    std::source_location where = std::source_location::current());

// An internal error unless the condition holds. It is checked in every build.
inline void CError_Assert(bool condition,
                          std::source_location where = std::source_location::current()) {
  if (!condition) [[unlikely]]
    CError_InternalError(where);
}

// The lowest stack address that the compiler's recursive functions may reach.
extern const char* gStackLimit;

// Reports that the source nests too deeply and abandons the unit.
[[noreturn]] void CError_NestingTooDeep();

// The current depth of the stack. Reading the frame's address would make every caller keep a
// frame pointer, so the hosts that have a stack pointer to read read that.
inline const char* CError_StackPosition() {
  const char* position;
#if defined(__x86_64__)
  asm("mov %%rsp, %0" : "=r"(position));
#elif defined(__aarch64__)
  asm("mov %0, sp" : "=r"(position));
#else
  position = static_cast<const char*>(__builtin_frame_address(0));
#endif
  return position;
}

// Called by every recursive function whose depth the source decides, so that the stack can't
// overflow.
inline void CError_CheckNesting() {
  if (CError_StackPosition() < gStackLimit) [[unlikely]]
    CError_NestingTooDeep();
}

// Abandons the unit because a function needs more registers than there are.
[[noreturn]] void CError_OutOfRegisters();

// Abandons the unit because the object can't hold what the function needs; the text names the
// limit.
[[noreturn]] void CError_LimitExceeded(const char* text);

// Abandons the unit; the driver reports the lack of memory once the pools are gone.
[[noreturn]] void CError_OutOfMemory();

// Abandons the unit silently; the host reports the interruption.
[[noreturn]] void CError_UserBreak();

// Abandons the unit because its main file has no text.
[[noreturn]] void CError_CannotOpenMainFile();

// Abandons the unit because the parser can't get past the end of the input.
[[noreturn]] void CError_AbortAtEndOfFile();

// Reports a GeneralMessage text, which has no position, as an error that fails the unit.
void CError_ReportGeneral(const char* text);

// Resets the error state for a new unit.
void CError_Init();

// Places the next message at this token instead of the current one. The record is copied.
void CError_SetErrorPosition(const TokenRecord* token);

// Lets the next error be shown although the line already had one.
void CError_ResetErrorLine();

// The following spell things as messages do. The texts live in the function pool.

// A type in C++ notation, qualifiers first.
const char* CError_GetTypeName(const TypeRecord* type, uint32_t qualifiers = 0);

// A name after the names of its enclosing scopes.
const char* CError_GetQualifiedName(const NameSpace* scope, const NameEntry* name);

// A function's qualified name and parameter list; the type may be null.
const char* CError_GetFunctionName(const NameSpace* scope, const NameEntry* name,
                                   const FunctionType* type);

// An object's qualified name, with the parameter list when it is a function.
const char* CError_GetObjectName(const ObjectRecord* object);
