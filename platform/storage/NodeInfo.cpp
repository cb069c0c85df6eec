// The type attribute holds the MIME type and a NUL.
#include "platform/storage/NodeInfo.h"

#include <cstring>

#include "platform/kernel/Attribute.h"

status_t QoNodeInfo::GetType(std::string* type) const {
  char text[QO_MIME_TYPE_LENGTH] = {};
  ssize_t size =
      node_->ReadAttr(kMimeTypeAttribute.data(), kMimeStringType, 0, text, sizeof text - 1);
  if (size < 0) return size == QO_NOT_SUPPORTED ? QO_ENTRY_NOT_FOUND : status_t(size);
  *type = text;
  return QO_OK;
}

status_t QoNodeInfo::SetType(const char* type) {
  size_t size = std::strlen(type) + 1;
  if (size > QO_MIME_TYPE_LENGTH) return QO_BAD_VALUE;
  // The value is replaced whole: writing would keep the tail of a longer type, and removing it
  // first would show the file untyped to a reader in between.
  return write_attribute(node_->Descriptor(), kMimeTypeAttribute, kMimeStringType,
                         std::string_view(type, size));
}
