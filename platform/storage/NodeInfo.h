// A file's MIME type, which is one of its attributes.
#pragma once

#include "platform/storage/Node.h"

// Counts the closing NUL.
constexpr size_t QO_MIME_TYPE_LENGTH = 256;

class QoNodeInfo {
 public:
  explicit QoNodeInfo(QoNode* node) : node_(node) {}

  // QO_ENTRY_NOT_FOUND for a file that has no type.
  status_t GetType(std::string* type) const;
  status_t SetType(const char* type);

 private:
  QoNode* node_;
};
