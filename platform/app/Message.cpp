// A message has few fields, so they are searched in order. Each item has a block of its own, which
// keeps it in place, and aligned, whatever else is added.
//
// Flattened:  'QMSG' what count field* count folder*
//     field:  name type fixedSize count item*
// The folders are the paths of those that the message's references lead into.
#include "platform/app/Message.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "platform/app/PostOffice.h"
#include "platform/storage/HostFiles.h"
#include "platform/storage/Wire.h"

namespace {

// Keeps a message's named, typed items as raw byte blocks and turns them into a portable byte
// string and back. AddData is the way in for each item, Unflatten's included, so its checks on
// type and size hold however an item arrives. Reads go through FindField and then CheckItem, which
// settles the order of errors before an item is touched. Strings and refs are byte layouts on top
// of this and are checked again when read, since AddData accepts arbitrary bytes under their
// types. Replies go through the ReplyPath that the message object carries, which isn't part of the
// flattened bytes.
constexpr uint32_t kFlattenedMark = FourCC("QMSG");
constexpr size_t kRefDirectoryOffset = sizeof(entry_ref::device);
constexpr size_t kRefNameOffset = kRefDirectoryOffset + sizeof(entry_ref::directory);

bool Matches(type_code wanted, type_code type) { return wanted == QO_ANY_TYPE || wanted == type; }

std::vector<char> MakeItem(const void* data, size_t size) {
  return {static_cast<const char*>(data), static_cast<const char*>(data) + size};
}

// An item is the bytes of device, then of directory, then the name with its NUL. It must be longer
// than the two numbers, so that at least the NUL is there, and end in NUL, so that reading the
// name stops inside it. Nothing is written to the ref before both checks pass.
bool DecodeRef(const std::vector<char>& item, entry_ref* ref) {
  if (item.size() <= kRefNameOffset || item.back() != '\0') return false;
  std::memcpy(&ref->device, &item[0], sizeof ref->device);
  std::memcpy(&ref->directory, &item[kRefDirectoryOffset], sizeof ref->directory);
  ref->name = &item[kRefNameOffset];
  return true;
}

// Refs in the same folder add its path once, as the set drops duplicates. A ref that can't be
// decoded, or whose folder isn't recalled, adds nothing and doesn't stop the flattening.
void CollectFolder(const std::vector<char>& item, std::set<std::string>& folders) {
  entry_ref ref;
  std::string path;
  if (DecodeRef(item, &ref) &&
      HostFiles_RecallFolder({ref.device, ref.directory}, &path) == QO_OK) {
    folders.insert(path);
  }
}

}  // namespace

// A null name is searched as the empty one. The result points into fields_, so adding or removing
// a field may leave it dangling.
const QoMessage::Field* QoMessage::FindField(const char* name) const {
  auto field = std::ranges::find(fields_, std::string_view(name ? name : ""), &Field::name);
  return field == fields_.end() ? nullptr : &*field;
}

QoMessage::Field* QoMessage::FindField(const char* name) {
  return const_cast<Field*>(std::as_const(*this).FindField(name));
}

// A missing field is reported before a wrong type, and that before a bad index. QO_ANY_TYPE
// matches whatever type the field has.
status_t QoMessage::CheckItem(const Field* field, type_code type, int32_t index) const {
  if (!field) return QO_NAME_NOT_FOUND;
  if (!Matches(type, field->type)) return QO_BAD_TYPE;
  return index >= 0 && size_t(index) < field->items.size() ? QO_OK : QO_BAD_INDEX;
}

status_t QoMessage::AddData(const char* name, type_code type, const void* data, size_t size,
                            bool fixedSize) {
  // QO_ANY_TYPE is the wildcard of searches, so no field may have it as its own type.
  if (!name || (size && !data) || size > INT32_MAX || type == QO_ANY_TYPE) return QO_BAD_VALUE;
  Field* field = FindField(name);
  // A new field takes the caller's type and has no items, so neither check below can refuse it and
  // leave it empty. For an existing field its own fixedSize counts, not the argument.
  if (!field) field = &fields_.emplace_back(Field{name, type, fixedSize});
  if (field->type != type) return QO_BAD_TYPE;
  if (field->fixedSize && !field->items.empty() && field->items[0].size() != size) {
    return QO_BAD_VALUE;
  }
  field->items.push_back(MakeItem(data, size));
  return QO_OK;
}

// An empty item gives a pointer to an empty string instead of the vector's data(), which may be
// null.
status_t QoMessage::FindData(const char* name, type_code type, int32_t index, const void** data,
                             ssize_t* size) const {
  const Field* field = FindField(name);
  if (status_t error = CheckItem(field, type, index)) return error;
  const Item& item = field->items[index];
  *data = item.empty() ? "" : item.data();
  if (size) *size = ssize_t(item.size());
  return QO_OK;
}

bool QoMessage::HasData(const char* name, type_code type, int32_t index) const {
  return CheckItem(FindField(name), type, index) == QO_OK;
}

status_t QoMessage::ReplaceData(const char* name, type_code type, int32_t index, const void* data,
                                size_t size) {
  Field* field = FindField(name);
  if (status_t error = CheckItem(field, type, index)) return error;
  Item& item = field->items[index];
  // The old item sets the size for a fixed-size field: 4 bytes can only give way to 4 bytes. In
  // other fields the length may change.
  if ((size && !data) || (field->fixedSize && item.size() != size)) return QO_BAD_VALUE;
  // The new block is complete before the old one is freed, so the data may come from the item
  // itself.
  item = MakeItem(data, size);
  return QO_OK;
}

// On failure the value stays untouched, which is what lets the Get methods pass their fallback as
// the destination. Asking for 4 bytes from an item of 8 is QO_BAD_VALUE, not a partial copy.
status_t QoMessage::CopyItem(const char* name, type_code type, int32_t index, void* value,
                             size_t size) const {
  const Field* field = FindField(name);
  if (status_t error = CheckItem(field, type, index)) return error;
  const Item& item = field->items[index];
  if (item.size() != size) return QO_BAD_VALUE;
  std::memcpy(value, item.data(), size);
  // Raw data may hold a byte that no bool has.
  if (field->type == QO_BOOL_TYPE) *static_cast<char*>(value) = item[0] != 0;
  return QO_OK;
}

status_t QoMessage::AddString(const char* name, std::string_view text) {
  // A string_view need not end in NUL, so a temporary string supplies one, and it lives until
  // AddData has copied it. "abc" is stored as 4 bytes.
  return AddData(name, QO_STRING_TYPE, std::string(text).c_str(), text.size() + 1, false);
}

status_t QoMessage::FindString(const char* name, int32_t index, const char** text) const {
  const Field* field = FindField(name);
  if (status_t error = CheckItem(field, QO_STRING_TYPE, index)) return error;
  const Item& item = field->items[index];
  // Items added as raw data or read from flattened bytes may lack the NUL that a caller of a C
  // string relies on.
  if (item.empty() || item.back() != '\0') return QO_BAD_VALUE;
  *text = item.data();
  return QO_OK;
}

const char* QoMessage::GetString(const char* name, const char* fallback) const {
  // The status can be ignored, because a failed search leaves the fallback in place.
  FindString(name, &fallback);
  return fallback;
}

status_t QoMessage::ReplaceString(const char* name, std::string_view text) {
  return ReplaceData(name, QO_STRING_TYPE, 0, std::string(text).c_str(), text.size() + 1);
}

// The name "a.txt" takes 6 bytes after the two numbers, the last being the NUL that DecodeRef asks
// for.
status_t QoMessage::AddRef(const char* name, const entry_ref* ref) {
  std::string item(kRefNameOffset, '\0');
  std::memcpy(&item[0], &ref->device, sizeof ref->device);
  std::memcpy(&item[kRefDirectoryOffset], &ref->directory, sizeof ref->directory);
  item += ref->name;
  return AddData(name, QO_REF_TYPE, item.c_str(), item.size() + 1, false);
}

status_t QoMessage::FindRef(const char* name, int32_t index, entry_ref* ref) const {
  const Field* field = FindField(name);
  if (status_t error = CheckItem(field, QO_REF_TYPE, index)) return error;
  return DecodeRef(field->items[index], ref) ? QO_OK : QO_BAD_VALUE;
}

status_t QoMessage::RemoveData(const char* name, int32_t index) {
  Field* field = FindField(name);
  if (status_t error = CheckItem(field, QO_ANY_TYPE, index)) return error;
  // A field goes with its last item, so no field stays without items and GetInfo reports no count
  // of zero.
  if (field->items.size() == 1) return RemoveName(name);
  field->items.erase(field->items.begin() + index);
  return QO_OK;
}

status_t QoMessage::RemoveName(const char* name) {
  Field* field = FindField(name);
  if (!field) return QO_NAME_NOT_FOUND;
  // Later fields move down by one, so an index used with GetInfo then means the next field.
  fields_.erase(fields_.begin() + (field - fields_.data()));
  return QO_OK;
}

status_t QoMessage::GetInfo(const char* name, type_code* type, int32_t* count) const {
  const Field* field = FindField(name);
  if (!field) return QO_NAME_NOT_FOUND;
  if (type) *type = field->type;
  if (count) *count = int32_t(field->items.size());
  return QO_OK;
}

status_t QoMessage::GetInfo(type_code wanted, int32_t index, const char** name, type_code* type,
                            int32_t* count) const {
  for (const Field& field : fields_) {
    // The index counts down only at fields that match, as the left side is tested first. With
    // string, int32, string and index 1 for strings, the first string lowers it to 0, the int32 is
    // passed over, and the last string is returned.
    if (!Matches(wanted, field.type) || index-- != 0) continue;
    if (name) *name = field.name.c_str();
    return GetInfo(field.name.c_str(), type, count);
  }
  return QO_BAD_INDEX;
}

int32_t QoMessage::CountNames(type_code type) const {
  return int32_t(
      std::ranges::count_if(fields_, [type](auto& field) { return Matches(type, field.type); }));
}

std::string QoMessage::Flatten() const {
  WireWriter out;
  out.Word(kFlattenedMark);
  out.Word(what);
  // This count must agree with the fields that the loop writes: 5 fields, 2 of them pointers, give
  // 3.
  out.Word(uint32_t(CountNames() - CountNames(QO_POINTER_TYPE)));
  std::set<std::string> folders;
  for (const Field& field : fields_) {
    if (field.type == QO_POINTER_TYPE) continue;
    out.String(field.name);
    out.Word(field.type);
    out.Word(field.fixedSize);
    out.Word(uint32_t(field.items.size()));
    for (const Item& item : field.items) {
      out.String({item.data(), item.size()});
      if (field.type == QO_REF_TYPE) CollectFolder(item, folders);
    }
  }
  out.Word(uint32_t(folders.size()));
  for (const std::string& folder : folders) out.String(folder);
  // bytes is a member of a local, so without the move it would be copied.
  return std::move(out.bytes);
}

status_t QoMessage::Unflatten(std::string_view bytes) {
  WireReader in(bytes);
  in.Require(in.Word() == kFlattenedMark);
  // All is read into a separate message, so a failure halfway leaves this one as it was.
  QoMessage read(in.Word());
  for (uint32_t fields = in.Count(); fields > 0; --fields) {
    std::string name(in.String());
    type_code type = in.Word();
    bool fixedSize = in.Word() != 0;
    for (uint32_t items = in.Count(); items > 0; --items) {
      // The item is read even for a pointer field, or the next read would start in the middle of
      // it.
      std::string_view item = in.String();
      if (type == QO_POINTER_TYPE) continue;
      // AddData also refuses a name that comes again with another type, and unequal items in a
      // fixed-size field.
      in.Require(read.AddData(name.c_str(), type, item.data(), item.size(), fixedSize) == QO_OK);
    }
  }
  std::vector<std::string_view> folders(in.Count());
  for (std::string_view& folder : folders) folder = in.String();
  // Folders are remembered only after this check, so refused bytes add none.
  if (!in.Succeeded()) return QO_BAD_VALUE;

  for (std::string_view folder : folders) {
    node_ref number;
    if (folder.starts_with('/')) HostFiles_RememberFolder(std::string(folder), &number);
  }
  // Only the code and the fields are replaced. The drop, the remote mark and the way back belong
  // to this object and stay.
  what = read.what;
  fields_ = std::move(read.fields_);
  return QO_OK;
}

status_t QoMessage::SendReply(const QoMessage* reply) {
  if (!reply) return QO_BAD_VALUE;
  return wayBack_.path ? wayBack_.path->Answer(*reply) : QO_BAD_PORT_ID;
}

status_t QoMessage::SendReply(uint32_t what) {
  QoMessage reply(what);
  return SendReply(&reply);
}

bool QoMessage::IsSourceWaiting() const { return wayBack_.path && !wayBack_.path->IsAnswered(); }

// Without a drop both points come from a default Drop, so WasDropped has to tell the cases apart.
QoPoint QoMessage::DropPoint(QoPoint* offset) const {
  Drop drop = drop_.value_or(Drop());
  if (offset) *offset = drop.offset;
  return drop.point;
}
