// A path is absolute, and has no slash at its end unless it is the root.
#include "platform/storage/Path.h"

#include "platform/storage/Entry.h"
#include "platform/storage/HostFiles.h"

QoPath::QoPath(const QoEntry* entry) : text_(entry->HostPath()) {}

QoPath::QoPath(const entry_ref* ref) : text_(QoEntry(ref).HostPath()) {}

status_t QoPath::SetTo(const char* path, const char* leaf) {
  // The arguments may point into this path.
  std::string text = path ? path : "";
  status_t error = text.empty() || (leaf && *leaf == '/') ? QO_BAD_VALUE : QO_OK;
  if (!error && text.front() != '/') {
    error = HostFiles_Resolve(".", &text);
    text = HostFiles_Join(text, path);
  }
  if (leaf) text = HostFiles_Join(text, leaf);
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  if (text.size() >= QO_PATH_NAME_LENGTH) error = QO_NAME_TOO_LONG;
  text_ = error ? "" : text;
  return error;
}

status_t QoPath::GetParent(QoPath* parent) const {
  if (text_.empty()) return QO_NO_INIT;
  return text_ == "/" ? QO_ENTRY_NOT_FOUND : parent->SetTo(HostFiles_Folder(text_).c_str());
}
