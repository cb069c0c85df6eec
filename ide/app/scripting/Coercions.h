// The coercions of scripting data: a client sends a value in whatever type it has at hand (a
// number as 'LONG' or 'DBLE', a path as text, a rectangle as four numbers), and the registry turns
// an item of a message field into the type that a property needs. Handlers are asked in the order
// in which they were added; the first that accepts the pair of types and succeeds gives the result.
//
// A result is a buffer from malloc, which the caller frees, and its size. Numbers and points are
// in host byte order, as in messages.
#pragma once

#include <cstdint>

#include "ide/app/support/KzList.h"

class QoMessage;
struct QoPoint;
struct QoRect;
struct entry_ref;
struct rgb_color;

class CoercionHandler {
 public:
  virtual ~CoercionHandler() = default;
  // The base converts a type to itself only.
  virtual bool CanCoerce(uint32_t from, uint32_t to);
  // Converts item `index` of the field. False, with no buffer, when it can't.
  virtual bool Coerce(void** out, int32_t* size, uint32_t to, const QoMessage* message,
                      const char* field, int32_t index);
};

// Between 'BOOL', 'CHAR', 'UBYT', 'SHRT', 'USHT', 'LONG', 'ULNG', 'FLOT' and 'DBLE'.
class StandardNumberCoercions : public CoercionHandler {
 public:
  bool CanCoerce(uint32_t from, uint32_t to) override;
  bool Coerce(void** out, int32_t* size, uint32_t to, const QoMessage* message, const char* field,
              int32_t index) override;
};

// Numbers to points, rectangles and colours, from consecutive items; points to rectangles.
class StandardGraphicsCoercions : public CoercionHandler {
 public:
  bool CanCoerce(uint32_t from, uint32_t to) override;
  bool Coerce(void** out, int32_t* size, uint32_t to, const QoMessage* message, const char* field,
              int32_t index) override;
};

// Numbers and texts to 'TEXT' and 'CSTR', and paths to 'RREF'.
class StandardTextCoercions : public CoercionHandler {
 public:
  bool CanCoerce(uint32_t from, uint32_t to) override;
  bool Coerce(void** out, int32_t* size, uint32_t to, const QoMessage* message, const char* field,
              int32_t index) override;
};

class Coercions {
 public:
  // Holds the identity handler.
  Coercions();
  Coercions(const Coercions&) = delete;
  Coercions& operator=(const Coercions&) = delete;
  // Deletes the handlers, the last first.
  virtual ~Coercions();

  // Takes the handler, unless it is there already.
  void AddHandler(CoercionHandler* handler);
  // The first handler from `cursor` on that accepts the pair; the cursor is left at its index.
  CoercionHandler* FindHandler(uint32_t from, uint32_t to, int32_t* cursor);
  bool Coerce(void** out, int32_t* size, uint32_t to, const QoMessage* message, const char* field,
              int32_t index);

  // These convert an item into the caller's variable, which a failure leaves alone.
  bool GetInt32(const QoMessage* message, const char* field, int32_t index, int32_t* value);
  bool GetFloat(const QoMessage* message, const char* field, int32_t index, float* value);
  bool GetDouble(const QoMessage* message, const char* field, int32_t index, double* value);
  bool GetRect(const QoMessage* message, const char* field, int32_t index, QoRect* value);
  bool GetPoint(const QoMessage* message, const char* field, int32_t index, QoPoint* value);
  bool GetColor(const QoMessage* message, const char* field, int32_t index, rgb_color* value);
  bool GetRef(const QoMessage* message, const char* field, int32_t index, entry_ref* value);

 private:
  KzList<CoercionHandler*> handlers;
};

// The process's registry, made with the number, graphics and text handlers on first use.
Coercions* ScriptCoercions();
