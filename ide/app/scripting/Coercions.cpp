// The items come from other programs, so none is taken for more than it holds: an item shorter
// than its type, a 'CSTR' without its NUL, and a floating value that no int32 holds (or NaN) for an
// integer type all fail. Unsigned types are read as unsigned.
#include "ide/app/scripting/Coercions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "platform/app/Message.h"
#include "platform/storage/Entry.h"

namespace {

// The size of an item of a type whose items have one, or 0.
int32_t FixedSizeOf(type_code type) {
  switch (type) {
    case QO_BOOL_TYPE:
    case QO_CHAR_TYPE:
    case QO_UINT8_TYPE: return 1;
    case QO_INT16_TYPE:
    case QO_UINT16_TYPE: return 2;
    case QO_INT32_TYPE:
    case QO_UINT32_TYPE:
    case QO_FLOAT_TYPE:
    case QO_RGB_COLOR_TYPE: return 4;
    case QO_DOUBLE_TYPE:
    case QO_POINT_TYPE: return 8;
    case QO_RECT_TYPE: return 16;
    // For texts, refs and unknown types, 0 means that ReadItem sets no minimum length.
    default: return 0;
  }
}

// A type listed here also needs its size in FixedSizeOf and a case in ReadNumber; without the
// latter it would read as 0.
bool IsNumberType(type_code type) {
  switch (type) {
    case QO_BOOL_TYPE:
    case QO_CHAR_TYPE:
    case QO_UINT8_TYPE:
    case QO_INT16_TYPE:
    case QO_UINT16_TYPE:
    case QO_INT32_TYPE:
    case QO_UINT32_TYPE:
    case QO_FLOAT_TYPE:
    case QO_DOUBLE_TYPE: return true;
    default: return false;
  }
}

bool IsTextType(type_code type) { return type == QO_TEXT_TYPE || type == QO_STRING_TYPE; }

// An item of the field, with its type, when it is whole.
struct Item {
  type_code type;
  // Borrowed from the message and not copied, so an item must not outlive the message or a change
  // to it.
  const char* bytes;
  int32_t size;
};

std::optional<Item> ReadItem(const QoMessage* message, const char* field, int32_t index) {
  type_code type;
  if (message->GetInfo(field, &type) != QO_OK) return std::nullopt;
  const void* data;
  ssize_t size;
  if (message->FindData(field, type, index, &data, &size) != QO_OK) return std::nullopt;
  // The upper limit protects the narrowing to int32_t below. The lower one lets Read copy a whole
  // value later without a check of its own.
  if (size < FixedSizeOf(type) || size > INT32_MAX) return std::nullopt;
  Item item{type, static_cast<const char*>(data), int32_t(size)};
  // A 'TEXT' item needs no NUL, so its readers must go by the size. An empty 'CSTR' item has no
  // NUL either and fails here.
  if (type == QO_STRING_TYPE && !std::memchr(item.bytes, '\0', item.size)) return std::nullopt;
  return item;
}

template <class Value>
Value Read(const Item& item) {
  Value value;
  // Copied rather than read through a cast pointer, as the bytes need not be aligned for Value.
  // The item must hold at least sizeof(Value) bytes.
  std::memcpy(&value, item.bytes, sizeof value);
  return value;
}

// The upper bound is exclusive because truncation comes later: 2147483647.5 passes and becomes
// 2147483647, while 2147483648.0 fails. NaN fails both comparisons. This test must come before the
// cast, which is undefined for values out of range.
bool FitsInt32(double value) { return value >= INT32_MIN && value < 2147483648.0; }

// A number item as an integer and as a floating value. A floating value becomes the integer of
// its truncation toward zero, when an int32 holds that.
struct Number {
  int64_t integer = 0;
  double floating = 0;
  // False only for a floating item outside the int32 range; integer is then left at 0 and must not
  // be used.
  bool hasInteger = true;
};

Number ReadNumber(const Item& item) {
  Number number;
  switch (item.type) {
    case QO_BOOL_TYPE:
    case QO_UINT8_TYPE: number.integer = Read<uint8_t>(item); break;
    // Read as int8_t because the signedness of plain char depends on the platform.
    case QO_CHAR_TYPE: number.integer = Read<int8_t>(item); break;
    case QO_INT16_TYPE: number.integer = Read<int16_t>(item); break;
    case QO_UINT16_TYPE: number.integer = Read<uint16_t>(item); break;
    case QO_INT32_TYPE: number.integer = Read<int32_t>(item); break;
    // The 64-bit field keeps unsigned values whole: 4294967295 stays positive here and in
    // floating.
    case QO_UINT32_TYPE: number.integer = Read<uint32_t>(item); break;
    case QO_FLOAT_TYPE:
    case QO_DOUBLE_TYPE:
      number.floating = item.type == QO_FLOAT_TYPE ? Read<float>(item) : Read<double>(item);
      number.hasInteger = FitsInt32(number.floating);
      if (number.hasInteger) number.integer = int64_t(number.floating);
      return number;
  }
  // No integer item is wider than 32 bits, so the double holds each one exactly.
  number.floating = double(number.integer);
  return number;
}

// The result goes into a buffer from malloc.
bool Deliver(void** out, int32_t* size, const void* bytes, int32_t count) {
  // malloc(0) may return null, which would look like a failure, so an empty result still gets one
  // byte. The outputs are written only once the buffer exists.
  void* buffer = std::malloc(count > 0 ? count : 1);
  if (!buffer) return false;
  if (count > 0) std::memcpy(buffer, bytes, count);
  *out = buffer;
  *size = count;
  return true;
}

template <class Value>
bool DeliverValue(void** out, int32_t* size, Value value) {
  // The size of the result is that of the argument's type, so the casts at the call sites decide
  // how many bytes the caller gets.
  return Deliver(out, size, &value, sizeof value);
}

// A text, with its NUL after the counted bytes; the NUL counts for a 'CSTR'.
bool DeliverText(void** out, int32_t* size, type_code to, const std::string& text) {
  int32_t length = int32_t(text.size());
  // The NUL is copied for both types. "abc" takes 4 bytes, reported as 4 for a 'CSTR' and as 3 for
  // a 'TEXT'.
  if (!Deliver(out, size, text.c_str(), length + 1)) return false;
  *size = to == QO_STRING_TYPE ? length + 1 : length;
  return true;
}

// A number item for a graphic: beyond the field's end it is 0.
std::optional<float> ReadCoordinate(const QoMessage* message, const char* field, int32_t index,
                                    int32_t count) {
  // Only an item past the end is filled in with 0; one that is there but can't be read makes the
  // whole conversion fail.
  if (index >= count) return 0.0f;
  std::optional<Item> item = ReadItem(message, field, index);
  if (!item) return std::nullopt;
  return float(ReadNumber(*item).floating);
}

std::optional<QoPoint> ReadPoint(const QoMessage* message, const char* field, int32_t index,
                                 int32_t count, type_code type) {
  // A point takes one item, whereas a point made of numbers takes two, at index and index + 1. The
  // caller has to step by the same amounts.
  if (type == QO_POINT_TYPE) {
    if (index >= count) return QoPoint();
    std::optional<Item> item = ReadItem(message, field, index);
    if (!item) return std::nullopt;
    return Read<QoPoint>(*item);
  }
  std::optional<float> x = ReadCoordinate(message, field, index, count);
  std::optional<float> y = ReadCoordinate(message, field, index + 1, count);
  if (!x || !y) return std::nullopt;
  return QoPoint(*x, *y);
}

}  // namespace

bool CoercionHandler::CanCoerce(uint32_t from, uint32_t to) { return from == to; }

bool CoercionHandler::Coerce(void** out, int32_t* size, uint32_t, const QoMessage* message,
                             const char* field, int32_t index) {
  std::optional<Item> item = ReadItem(message, field, index);
  // Refusing an empty item leaves it to a later handler. An empty 'TEXT' asked for as 'TEXT' is
  // thus delivered by the text handler, with size 0 and a NUL in the buffer.
  if (!item || item->size == 0) return false;
  return Deliver(out, size, item->bytes, item->size);
}

bool StandardNumberCoercions::CanCoerce(uint32_t from, uint32_t to) {
  return IsNumberType(from) && IsNumberType(to);
}

bool StandardNumberCoercions::Coerce(void** out, int32_t* size, uint32_t to,
                                     const QoMessage* message, const char* field, int32_t index) {
  std::optional<Item> item = ReadItem(message, field, index);
  if (!item || !IsNumberType(item->type)) return false;
  Number number = ReadNumber(*item);
  if (to == QO_DOUBLE_TYPE) return DeliverValue(out, size, number.floating);
  if (to == QO_FLOAT_TYPE) return DeliverValue(out, size, float(number.floating));
  // The int32 range applies to every integer target, so a double of 3000000000 is refused even for
  // QO_UINT32_TYPE. The floating targets were served above and don't need it.
  if (!number.hasInteger) return false;
  switch (to) {
    case QO_INT32_TYPE:
    // Signed and unsigned targets share a case since the bytes are the same: -1 is delivered as
    // four bytes of 0xFF, which the reader takes by its own type.
    case QO_UINT32_TYPE: return DeliverValue(out, size, uint32_t(number.integer));
    case QO_INT16_TYPE:
    // Larger values are cut to their low 16 bits, so 70000 becomes 4464.
    case QO_UINT16_TYPE: return DeliverValue(out, size, uint16_t(number.integer));
    // Tests the floating value, so 0.5 gives true although its integer is 0.
    case QO_BOOL_TYPE: return DeliverValue(out, size, uint8_t(number.floating != 0));
    case QO_CHAR_TYPE:
    case QO_UINT8_TYPE: return DeliverValue(out, size, uint8_t(number.integer));
    default: return false;
  }
}

bool StandardGraphicsCoercions::CanCoerce(uint32_t from, uint32_t to) {
  bool fromNumber = from == QO_DOUBLE_TYPE || from == QO_FLOAT_TYPE || from == QO_INT32_TYPE;
  bool toGraphic = to == QO_POINT_TYPE || to == QO_RECT_TYPE || to == QO_RGB_COLOR_TYPE;
  // A point to a point isn't accepted here; the identity handler covers that pair.
  return (fromNumber && toGraphic) || (from == QO_POINT_TYPE && to == QO_RECT_TYPE);
}

bool StandardGraphicsCoercions::Coerce(void** out, int32_t* size, uint32_t to,
                                       const QoMessage* message, const char* field, int32_t index) {
  type_code type;
  int32_t count;
  // A negative index must be stopped here: it would enlarge the remaining count below and slip
  // past the end tests of the read helpers. The pair is tested again because the type comes from
  // the field itself.
  if (index < 0 || message->GetInfo(field, &type, &count) != QO_OK || !CanCoerce(type, to)) {
    return false;
  }
  int32_t remaining = count - index;
  bool points = type == QO_POINT_TYPE;

  if (to == QO_POINT_TYPE) {
    if (remaining < 2) return false;
    std::optional<QoPoint> point = ReadPoint(message, field, index, count, type);
    return point && DeliverValue(out, size, *point);
  }
  if (to == QO_RECT_TYPE) {
    if (remaining < 2 || (remaining < 4 && !points)) return false;
    // With numbers and index 4, items 4 and 5 make the left top and items 6 and 7 the right
    // bottom. With points, items 4 and 5 are the two corners. The index counts items, not
    // rectangles.
    int32_t step = points ? 1 : 2;
    std::optional<QoPoint> leftTop = ReadPoint(message, field, index, count, type);
    std::optional<QoPoint> rightBottom = ReadPoint(message, field, index + step, count, type);
    if (!leftTop || !rightBottom) return false;
    return DeliverValue(out, size, QoRect(*leftTop, *rightBottom));
  }
  // A colour: four numbers, each truncated and cut to its low byte; the alpha may be missing.
  if (remaining < 3) return false;
  uint8_t channels[4];
  for (int32_t i = 0; i < 4; ++i) {
    std::optional<float> value = ReadCoordinate(message, field, index + i, count);
    if (!value || !FitsInt32(*value)) return false;
    // The step through int32_t does the truncation: 300.7 becomes 300 and then 44, and -1 becomes
    // 255. With three numbers left, the fourth read lies past the end and gives an alpha of 0.
    channels[i] = uint8_t(int32_t(*value));
  }
  return DeliverValue(out, size, rgb_color{channels[0], channels[1], channels[2], channels[3]});
}

bool StandardTextCoercions::CanCoerce(uint32_t from, uint32_t to) {
  bool toText = IsTextType(to) || to == QO_REF_TYPE;
  // A number to a ref is accepted here but refused by Coerce, so callers can't take a yes as a
  // promise.
  return toText && (IsTextType(from) || IsNumberType(from));
}

bool StandardTextCoercions::Coerce(void** out, int32_t* size, uint32_t to, const QoMessage* message,
                                   const char* field, int32_t index) {
  std::optional<Item> item = ReadItem(message, field, index);
  if (!item || !CanCoerce(item->type, to)) return false;

  if (IsTextType(item->type)) {
    // Ends at the first NUL or at the item's size, whichever comes first, since a 'TEXT' item may
    // lack a NUL.
    std::string text(item->bytes, strnlen(item->bytes, item->size));
    if (to != QO_REF_TYPE) return DeliverText(out, size, to, text);
    entry_ref ref;
    // Only a path to an existing entry becomes a ref; any other text fails.
    if (text.empty() || !QoEntry(text.c_str()).Exists() ||
        get_ref_for_path(text.c_str(), &ref) != QO_OK) {
      return false;
    }
    // The layout is device, directory, then the name with its NUL, without padding. GetRef takes
    // it apart by the same offsets, so the two must change together.
    std::string bytes(sizeof ref.device + sizeof ref.directory, '\0');
    std::memcpy(bytes.data(), &ref.device, sizeof ref.device);
    std::memcpy(bytes.data() + sizeof ref.device, &ref.directory, sizeof ref.directory);
    bytes += ref.name;
    return Deliver(out, size, bytes.c_str(), int32_t(bytes.size() + 1));
  }
  if (to == QO_REF_TYPE) return false;

  // As long as the widest "%.f" of a double, with its NUL.
  char buffer[320];
  switch (item->type) {
    case QO_DOUBLE_TYPE:
    case QO_FLOAT_TYPE:
      // This rounds, where the number handler truncates: 2.7 gives "3" as text but 2 as an
      // integer. The longest finite double needs 309 digits, a sign and the NUL, 311 bytes in all.
      std::snprintf(buffer, sizeof buffer, "%.f", ReadNumber(*item).floating);
      break;
    case QO_BOOL_TYPE:
      std::snprintf(buffer, sizeof buffer, "%s", item->bytes[0] ? "true" : "false");
      break;
    case QO_UINT32_TYPE:
      std::snprintf(buffer, sizeof buffer, "%lu", (unsigned long)Read<uint32_t>(*item));
      break;
    case QO_INT32_TYPE:
      std::snprintf(buffer, sizeof buffer, "%ld", long(Read<int32_t>(*item)));
      break;
    // The integer types of 8 and 16 bits end here, and a QO_CHAR_TYPE item is written as its
    // number: 'A' gives "65".
    default: std::snprintf(buffer, sizeof buffer, "%d", int(ReadNumber(*item).integer)); break;
  }
  return DeliverText(out, size, to, buffer);
}

// Being first in the list, the identity handler gets the first try at an item that already has the
// wanted type.
Coercions::Coercions() { AddHandler(new CoercionHandler); }

Coercions::~Coercions() {
  for (int32_t i = handlers.CountItems() - 1; i >= 0; --i) delete handlers.ItemAtFast(i);
}

void Coercions::AddHandler(CoercionHandler* handler) {
  // The destructor deletes each entry, so a handler listed twice would be deleted twice.
  if (!handlers.HasItem(handler)) handlers.AddItem(handler);
}

CoercionHandler* Coercions::FindHandler(uint32_t from, uint32_t to, int32_t* cursor) {
  CoercionHandler* handler;
  // The caller must advance the cursor before it resumes, or it gets the same handler again. Past
  // the end GetNthItem fails and the search ends with null.
  for (; handlers.GetNthItem(handler, *cursor); ++*cursor) {
    if (handler->CanCoerce(from, to)) return handler;
  }
  return nullptr;
}

bool Coercions::Coerce(void** out, int32_t* size, uint32_t to, const QoMessage* message,
                       const char* field, int32_t index) {
  type_code from;
  if (message->GetInfo(field, &from) != QO_OK) return false;
  for (int32_t cursor = 0; CoercionHandler* handler = FindHandler(from, to, &cursor); ++cursor) {
    // A failure isn't final: the loop goes on behind this handler. As a handler that fails leaves
    // no buffer, there is nothing to free between tries.
    if (handler->Coerce(out, size, to, message, field, index)) return true;
  }
  return false;
}

namespace {

// Converts an item into a value of exactly the result's type.
template <class Value>
bool GetValue(Coercions& coercions, type_code type, const QoMessage* message, const char* field,
              int32_t index, Value* value) {
  void* buffer;
  int32_t size;
  if (!coercions.Coerce(&buffer, &size, type, message, field, index)) return false;
  // A longer result is allowed because the identity handler copies an item at its full size, and
  // ReadItem sets only a minimum. The surplus bytes are ignored.
  bool whole = size_t(size) >= sizeof *value;
  if (whole) std::memcpy(value, buffer, sizeof *value);
  // Freed on both paths; on a short result the caller's variable keeps its old value.
  std::free(buffer);
  return whole;
}

}  // namespace

// A double of 3.9 arrives as 3, and one of 1e10 fails.
bool Coercions::GetInt32(const QoMessage* message, const char* field, int32_t index,
                         int32_t* value) {
  return GetValue(*this, QO_INT32_TYPE, message, field, index, value);
}

bool Coercions::GetFloat(const QoMessage* message, const char* field, int32_t index, float* value) {
  return GetValue(*this, QO_FLOAT_TYPE, message, field, index, value);
}

bool Coercions::GetDouble(const QoMessage* message, const char* field, int32_t index,
                          double* value) {
  return GetValue(*this, QO_DOUBLE_TYPE, message, field, index, value);
}

// Accepts a rectangle item, four consecutive numbers or two consecutive points, given the handlers
// of ScriptCoercions.
bool Coercions::GetRect(const QoMessage* message, const char* field, int32_t index, QoRect* value) {
  return GetValue(*this, QO_RECT_TYPE, message, field, index, value);
}

bool Coercions::GetPoint(const QoMessage* message, const char* field, int32_t index,
                         QoPoint* value) {
  return GetValue(*this, QO_POINT_TYPE, message, field, index, value);
}

bool Coercions::GetColor(const QoMessage* message, const char* field, int32_t index,
                         rgb_color* value) {
  return GetValue(*this, QO_RGB_COLOR_TYPE, message, field, index, value);
}

// Doesn't go through GetValue, because the flat form has a name of varying length and can't be
// copied over an entry_ref as a whole.
bool Coercions::GetRef(const QoMessage* message, const char* field, int32_t index,
                       entry_ref* value) {
  void* buffer;
  int32_t size;
  if (!Coerce(&buffer, &size, QO_REF_TYPE, message, field, index)) return false;
  // From here on each return frees the buffer, so the name has to be taken before the method ends.
  std::unique_ptr<void, void (*)(void*)> owned(buffer, std::free);
  auto* bytes = static_cast<const char*>(buffer);
  constexpr int32_t kNameOffset = sizeof value->device + sizeof value->directory;
  // Needed because the identity handler passes a ref item on as it came from the message. At least
  // one byte must follow the two numbers, and the last byte must be NUL so that reading the name
  // stops inside the buffer.
  if (size <= kNameOffset || bytes[size - 1] != '\0') return false;
  std::memcpy(&value->device, bytes, sizeof value->device);
  std::memcpy(&value->directory, bytes + sizeof value->device, sizeof value->directory);
  value->name = bytes + kNameOffset;
  return true;
}

Coercions* ScriptCoercions() {
  // Made once and never deleted: threads may still convert while the process exits.
  static Coercions* registry = [] {
    auto* coercions = new Coercions;
    // These come after the identity handler that the constructor added. A QO_BOOL_TYPE item asked
    // for as QO_BOOL_TYPE therefore keeps its byte, where the number handler would make it 0 or 1.
    coercions->AddHandler(new StandardNumberCoercions);
    coercions->AddHandler(new StandardGraphicsCoercions);
    coercions->AddHandler(new StandardTextCoercions);
    return coercions;
  }();
  return registry;
}
