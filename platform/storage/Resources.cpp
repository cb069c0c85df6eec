// The resource block, and its replacement in one step: the new file is written beside the old one,
// gets its permissions and attributes, and takes the old one's name.
#include "platform/storage/Resources.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/kernel/Attribute.h"
#include "platform/storage/File.h"
#include "platform/storage/HostFiles.h"
#include "platform/storage/PendingFile.h"
#include "platform/storage/Wire.h"

namespace {

// Holds a file's resources as a sorted list in memory and writes them back as a block behind the
// file's other bytes. SetTo reads the whole file, TakeBlock cuts the block off and decodes it, and
// what stood before it stays in leadingBytes_ so that Sync can write it again. Changes touch only
// the list and set changed_; Sync encodes the list and hands the complete contents to ReplaceFile.
// Place and the lookups need the list ordered by type and id, so DecodeTable refuses a table that
// isn't.
constexpr std::string_view kOpeningMark = "QoRsrc1\n";
constexpr std::string_view kClosingMark = "\n1crsRoQ";
// The size of the table, its checksum and the closing mark.
constexpr size_t kTrailerSize = 2 * kWireWordSize + kClosingMark.size();

// CRC-32
uint32_t Checksum(std::string_view bytes) {
  // Built at compile time, one remainder for each value of a byte, so that the sum below advances
  // by a byte at a time and not by a bit.
  static constexpr auto kRemainders = [] {
    constexpr uint32_t kPolynomial = 0xEDB88320;
    std::array<uint32_t, 256> table;
    for (uint32_t byte = 0; byte < table.size(); ++byte) {
      table[byte] = byte;
      for (int bit = 0; bit < 8; ++bit)
        table[byte] = table[byte] >> 1 ^ (table[byte] & 1) * kPolynomial;
    }
    return table;
  }();
  uint32_t sum = ~0u;
  // The cast keeps the low eight bits, so a char that is negative still gives an index from 0 to
  // 255.
  for (char byte : bytes) sum = kRemainders[uint8_t(sum ^ byte)] ^ sum >> 8;
  return ~sum;
}

// Types compare first, then ids as signed numbers, so id -1 comes before id 0.
std::pair<type_code, int32_t> Key(const QoResource& resource) {
  return {resource.type, resource.id};
}

// Where a resource is, or belongs.
auto Place(auto& resources, type_code type, int32_t id) {
  // Gives the first resource whose key isn't less, or the end; inserting there keeps the order.
  return std::ranges::lower_bound(resources, std::pair(type, id), {}, Key);
}

// The count comes first, then type, id, name and bytes of each. One resource with a name of 1 byte
// and 3 bytes of data takes 4 + 8 + 5 + 7 = 24 bytes.
std::string EncodeTable(const std::vector<QoResource>& resources) {
  WireWriter out;
  out.Word(uint32_t(resources.size()));
  for (const QoResource& resource : resources) {
    out.Word(resource.type);
    out.Word(uint32_t(resource.id));
    out.String(resource.name);
    out.String(resource.bytes);
  }
  return std::move(out.bytes);
}

bool DecodeTable(std::string_view table, std::vector<QoResource>& resources) {
  WireReader in(table);
  for (uint32_t count = in.Count(); count > 0; --count) {
    // Braces evaluate their parts from left to right, so the reads follow the order of
    // EncodeTable.
    QoResource resource = {in.Word(), int32_t(in.Word()), std::string(in.String()),
                           std::string(in.String())};
    // Keys must rise strictly, which also rules out duplicates. Once the reader has failed it
    // stays so, and the final check reports it.
    in.Require(resources.empty() || Key(resources.back()) < Key(resource));
    resources.push_back(std::move(resource));
  }
  return in.Succeeded();
}

// Takes the block, if there is one, off the end of a file's contents; false when it is damaged.
bool TakeBlock(std::string& contents, std::vector<QoResource>& resources) {
  // Only this view shrinks during the checks; `contents` is cut once the whole block has proved
  // good. With 100 leading bytes and a table of 24, the view goes from 148 to 132 to 108, and 100
  // bytes remain.
  std::string_view rest = contents;
  // A file of resources alone still shows what it was when it has lost its end.
  if (!rest.ends_with(kClosingMark)) return !rest.starts_with(kOpeningMark);
  // Without this, the subtraction below would wrap around for a file that holds little more than
  // the closing mark.
  if (rest.size() < kTrailerSize) return false;

  WireReader trailer(rest.substr(rest.size() - kTrailerSize));
  rest.remove_suffix(kTrailerSize);
  uint32_t size = trailer.Word();
  if (size > rest.size()) return false;
  std::string_view table = rest.substr(rest.size() - size);
  rest.remove_suffix(size);
  if (!rest.ends_with(kOpeningMark) || Checksum(table) != trailer.Word()) return false;
  if (!DecodeTable(table, resources)) return false;
  contents.resize(rest.size() - kOpeningMark.size());
  return true;
}

// Where the file system has none, there is nothing to lose.
status_t CopyAttributes(const std::string& path, int copy) {
  int original = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (original < 0) return status_from_errno(errno);
  std::vector<std::string> names;
  list_attributes(original, names);
  status_t error = QO_OK;
  for (const std::string& name : names) {
    QoAttribute attribute;
    if (error || read_attribute(original, name, attribute) != QO_OK) continue;
    error = write_attribute(copy, name, attribute.type, attribute.bytes);
  }
  close(original);
  return error;
}

status_t ReplaceFile(const std::string& path, std::string_view contents) {
  mode_t permissions;
  if (status_t error = QoEntry(path.c_str()).GetPermissions(&permissions)) return error;
  PendingFile copy;
  status_t error = copy.Open(path, permissions);
  if (!error) error = copy.Write(contents);
  if (!error) error = CopyAttributes(path, copy.Descriptor());
  // Open took the umask off: with 022, 0664 became 0644, and this restores 0664. It needs the
  // descriptor, so it comes before Commit closes the file.
  if (!error) error = HostFiles_Status(fchmod(copy.Descriptor(), permissions));
  return error ? error : copy.Commit();
}

void* CopyBytes(const QoResource* resource, size_t* size) {
  // The extra byte keeps an empty resource from looking like a missing one.
  void* copy = resource ? std::malloc(resource->bytes.size() + 1) : nullptr;
  size_t copied = copy ? resource->bytes.copy(static_cast<char*>(copy), std::string::npos) : 0;
  // A missing resource and a failed allocation both give null and a size of 0.
  if (size) *size = copied;
  return copy;
}

}  // namespace

status_t QoResources::SetTo(QoFile* file, bool clobber) {
  // Pending changes belong to the previous file, so they are written while path_ and leadingBytes_
  // still describe it.
  Sync();
  resources_.clear();
  path_.clear();
  leadingBytes_.clear();
  if (!file || !file->IsFile()) return QO_BAD_VALUE;
  if (clobber && !file->IsWritable()) return QO_PERMISSION_DENIED;

  std::string contents;
  // With `clobber` the contents stay empty, which TakeBlock accepts as a file without resources.
  if (status_t error = clobber ? QO_OK : file->ReadAll(&contents)) return error;
  std::vector<QoResource> resources;
  if (!TakeBlock(contents, resources)) return QO_BAD_VALUE;
  resources_ = std::move(resources);
  // For a file that can't be written path_ stays empty, and that is what makes AddResource and
  // RemoveResource refuse.
  if (file->IsWritable()) {
    path_ = file->HostPath();
    leadingBytes_ = std::move(contents);
    // Giving up the old contents is itself a change, so Sync replaces the file even if no resource
    // is added.
    changed_ = clobber;
  }
  return QO_OK;
}

status_t QoResources::AddResource(type_code type, int32_t id, const void* data, size_t size,
                                  const char* name) {
  if (path_.empty()) return QO_PERMISSION_DENIED;
  if (size > INT32_MAX || (size && !data)) return QO_BAD_VALUE;
  QoResource resource = {type, id, name ? name : "",
                         std::string(std::string_view(static_cast<const char*>(data), size))};
  changed_ = true;
  if (HasResource(type, id)) {
    *Place(resources_, type, id) = std::move(resource);
    return QO_RESOURCE_REPLACED;
  }
  resources_.insert(Place(resources_, type, id), std::move(resource));
  return QO_OK;
}

status_t QoResources::RemoveResource(type_code type, int32_t id) {
  if (path_.empty()) return QO_PERMISSION_DENIED;
  if (!HasResource(type, id)) return QO_ENTRY_NOT_FOUND;
  resources_.erase(Place(resources_, type, id));
  changed_ = true;
  return QO_OK;
}

void* QoResources::FindResource(type_code type, int32_t id, size_t* size) const {
  return CopyBytes(Find(type, id), size);
}

void* QoResources::FindResource(type_code type, const char* name, size_t* size) const {
  return CopyBytes(Find(type, name), size);
}

const QoResource* QoResources::Find(type_code type, int32_t id) const {
  auto place = Place(resources_, type, id);
  return place != resources_.end() && Key(*place) == std::pair(type, id) ? &*place : nullptr;
}

const QoResource* QoResources::Find(type_code type, const char* name) const {
  // Starts at the lowest id the type can have, so among equal names the lowest id is found.
  for (auto place = Place(resources_, type, INT32_MIN); place != resources_.end(); ++place) {
    if (place->type == type && place->name == name) return &*place;
  }
  return nullptr;
}

const QoResource* QoResources::ResourceAt(int32_t index) const {
  return index >= 0 && size_t(index) < resources_.size() ? &resources_[index] : nullptr;
}

status_t QoResources::Sync() {
  // The flag is cleared before the attempt, so the destructor doesn't repeat one that failed.
  if (!std::exchange(changed_, false)) return QO_OK;
  std::string table = EncodeTable(resources_);
  if (table.size() > UINT32_MAX) return QO_BAD_VALUE;
  // Starts from a copy, since a later Sync needs leadingBytes_ again.
  WireWriter out = {leadingBytes_};
  out.bytes.append(kOpeningMark).append(table);
  out.Word(uint32_t(table.size()));
  out.Word(Checksum(table));
  out.bytes.append(kClosingMark);
  return ReplaceFile(path_, out.bytes);
}
