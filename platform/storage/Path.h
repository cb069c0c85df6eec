// A path as text.
#pragma once

#include <string>

#include "platform/kernel/Status.h"

class QoEntry;
struct entry_ref;

class QoPath {
 public:
  QoPath() = default;
  explicit QoPath(const char* path, const char* leaf = nullptr) { SetTo(path, leaf); }
  explicit QoPath(const QoEntry* entry);
  explicit QoPath(const entry_ref* ref);

  // A relative path is made absolute from the working directory.
  status_t SetTo(const char* path, const char* leaf = nullptr);
  // Adds a relative path to the end.
  status_t Append(const char* leaf) { return SetTo(Path(), leaf); }
  void Unset() { text_.clear(); }
  status_t InitCheck() const { return text_.empty() ? QO_NO_INIT : QO_OK; }

  // Both are "" when the path isn't set.
  const char* Path() const { return text_.c_str(); }
  const char* Leaf() const { return Path() + (text_.rfind('/') + 1); }

  // The root has no parent.
  status_t GetParent(QoPath* parent) const;

  bool operator==(const QoPath&) const = default;

 private:
  std::string text_;
};
