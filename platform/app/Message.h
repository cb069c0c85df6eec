// A message is a code and named fields, in the order added. A field has one type and any number of
// items. What a search returns by pointer lasts until that item is replaced or removed.
//
// Searches fail with QO_NAME_NOT_FOUND, QO_BAD_TYPE or QO_BAD_INDEX, and leave the result alone.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/AppDefs.h"
#include "platform/app/Geometry.h"
#include "platform/app/Messenger.h"
#include "platform/storage/EntryRef.h"

class ReplyPath;

// For a type whose items are its bytes: AddInt32, FindInt32, HasInt32, ReplaceInt32, and GetInt32,
// which returns the first item or else a fallback.
#define QO_MESSAGE_VALUE(Name, Type, code)                                                         \
  status_t Add##Name(const char* name, Type value) {                                               \
    return AddData(name, code, &value, sizeof value);                                              \
  }                                                                                                \
  status_t Find##Name(const char* name, int32_t index, Type* value) const {                        \
    return FindValue(name, code, index, value);                                                    \
  }                                                                                                \
  status_t Find##Name(const char* name, Type* value) const {                                       \
    return FindValue(name, code, 0, value);                                                        \
  }                                                                                                \
  Type Get##Name(const char* name, Type fallback = {}) const {                                     \
    FindValue(name, code, 0, &fallback);                                                           \
    return fallback;                                                                               \
  }                                                                                                \
  bool Has##Name(const char* name, int32_t index = 0) const { return HasData(name, code, index); } \
  status_t Replace##Name(const char* name, Type value) {                                           \
    return ReplaceData(name, code, 0, &value, sizeof value);                                       \
  }

class QoMessage {
 public:
  uint32_t what = 0;

  QoMessage() = default;
  explicit QoMessage(uint32_t what) : what(what) {}

  // The items of a fixed-size field all have the size of its first. A field of that name with
  // another type is QO_BAD_TYPE, and stays as it is.
  status_t AddData(const char* name, type_code type, const void* data, size_t size,
                   bool fixedSize = true);
  // `size` may be null.
  status_t FindData(const char* name, type_code type, int32_t index, const void** data,
                    ssize_t* size) const;
  status_t FindData(const char* name, type_code type, const void** data, ssize_t* size) const {
    return FindData(name, type, 0, data, size);
  }
  bool HasData(const char* name, type_code type, int32_t index = 0) const;
  status_t ReplaceData(const char* name, type_code type, int32_t index, const void* data,
                       size_t size);

  // Copies out an item that has exactly the size of a Value.
  template <class Value>
  status_t FindValue(const char* name, type_code type, int32_t index, Value* value) const {
    return CopyItem(name, type, index, value, sizeof *value);
  }

  QO_MESSAGE_VALUE(Bool, bool, QO_BOOL_TYPE)
  QO_MESSAGE_VALUE(Int16, int16_t, QO_INT16_TYPE)
  QO_MESSAGE_VALUE(Int32, int32_t, QO_INT32_TYPE)
  QO_MESSAGE_VALUE(Int64, int64_t, QO_INT64_TYPE)
  QO_MESSAGE_VALUE(Float, float, QO_FLOAT_TYPE)
  QO_MESSAGE_VALUE(Point, QoPoint, QO_POINT_TYPE)
  QO_MESSAGE_VALUE(Rect, QoRect, QO_RECT_TYPE)
  QO_MESSAGE_VALUE(Color, rgb_color, QO_RGB_COLOR_TYPE)
  QO_MESSAGE_VALUE(Pointer, void*, QO_POINTER_TYPE)
  QO_MESSAGE_VALUE(Messenger, QoMessenger, QO_MESSENGER_TYPE)

  status_t AddString(const char* name, std::string_view text);
  status_t FindString(const char* name, int32_t index, const char** text) const;
  status_t FindString(const char* name, const char** text) const {
    return FindString(name, 0, text);
  }
  const char* GetString(const char* name, const char* fallback = "") const;
  bool HasString(const char* name, int32_t index = 0) const {
    return HasData(name, QO_STRING_TYPE, index);
  }
  status_t ReplaceString(const char* name, std::string_view text);

  status_t AddRef(const char* name, const entry_ref* ref);
  status_t FindRef(const char* name, int32_t index, entry_ref* ref) const;
  status_t FindRef(const char* name, entry_ref* ref) const { return FindRef(name, 0, ref); }
  bool HasRef(const char* name, int32_t index = 0) const {
    return HasData(name, QO_REF_TYPE, index);
  }

  // Removes one item, and the field with its last.
  status_t RemoveData(const char* name, int32_t index = 0);
  status_t RemoveName(const char* name);
  // Removes all fields; the code stays.
  void MakeEmpty() { fields_.clear(); }
  bool IsEmpty() const { return fields_.empty(); }

  // The type and item count of a field. Results that aren't wanted may be null.
  status_t GetInfo(const char* name, type_code* type, int32_t* count = nullptr) const;
  // The same for the field at `index` among those of a type.
  status_t GetInfo(type_code wanted, int32_t index, const char** name, type_code* type,
                   int32_t* count = nullptr) const;
  int32_t CountNames(type_code type = QO_ANY_TYPE) const;

  // The code and fields as bytes, for a file or another process. Pointer fields neither leave nor
  // come back. Bytes that aren't a whole message are QO_BAD_VALUE, and change nothing.
  std::string Flatten() const;
  status_t Unflatten(std::string_view bytes);

  // Answers the sender, if it waits and has no answer yet. The way back goes along when this
  // message is posted on, but not into a copy. When the last message that has it is deleted, a
  // sender who still waits gets QO_NO_REPLY.
  status_t SendReply(const QoMessage* reply);
  status_t SendReply(uint32_t what);
  bool IsSourceWaiting() const;
  // Whether it came from another process, in which case no record in it may be taken for a pointer.
  bool IsSourceRemote() const { return remote_; }

  // For a message that was dragged here: where it fell, in screen coordinates, and where that point
  // lay within the dragged rectangle.
  bool WasDropped() const { return drop_.has_value(); }
  QoPoint DropPoint(QoPoint* offset = nullptr) const;
  void MarkDropped(QoPoint screenPoint, QoPoint offset) { drop_ = {screenPoint, offset}; }
  void MarkRemote() { remote_ = true; }

 private:
  friend class ReplyPath;

  using Item = std::vector<char>;

  struct Field {
    std::string name;
    type_code type;
    bool fixedSize;
    std::vector<Item> items;
  };

  struct Drop {
    QoPoint point;
    QoPoint offset;
  };

  // Belongs to the message object, not to its value.
  struct WayBack {
    std::shared_ptr<ReplyPath> path;

    WayBack() = default;
    WayBack(const WayBack&) {}
    WayBack& operator=(const WayBack&) { return *this; }
  };

  const Field* FindField(const char* name) const;
  Field* FindField(const char* name);
  status_t CheckItem(const Field* field, type_code type, int32_t index) const;
  status_t CopyItem(const char* name, type_code type, int32_t index, void* value,
                    size_t size) const;

  std::vector<Field> fields_;
  std::optional<Drop> drop_;
  bool remote_ = false;
  WayBack wayBack_;
};

#undef QO_MESSAGE_VALUE
