// Turns the host's errno values into QoOS status codes, which are all that users ever see.
#include "platform/kernel/Status.h"

#include <cerrno>
#include <cstring>

namespace {

struct ErrnoMapping {
  int error;
  status_t status;
};

// The order of rows matters to status_text, which takes the first row with a given status:
// QO_IO_ERROR reads as EIO's text, not as that of EPIPE or EFBIG. A further errno for a listed
// status belongs below the row whose text should show.
constexpr ErrnoMapping kErrnoMappings[] = {
    {0, QO_OK},
    {ENOMEM, QO_NO_MEMORY},
    {EIO, QO_IO_ERROR},
    {EPIPE, QO_IO_ERROR},
    {EFBIG, QO_IO_ERROR},
    {EACCES, QO_PERMISSION_DENIED},
    {EPERM, QO_PERMISSION_DENIED},
    {EINVAL, QO_BAD_VALUE},
    {ETIMEDOUT, QO_TIMED_OUT},
    {EINTR, QO_INTERRUPTED},
    {EAGAIN, QO_WOULD_BLOCK},
    {EBUSY, QO_BUSY},
    {ETXTBSY, QO_BUSY},
    {ENOTSUP, QO_NOT_SUPPORTED},
    {EFAULT, QO_BAD_ADDRESS},
    {ENOEXEC, QO_NOT_AN_EXECUTABLE},
    {EBADF, QO_FILE_ERROR},
    {EEXIST, QO_FILE_EXISTS},
    {ENOENT, QO_ENTRY_NOT_FOUND},
    {ENODATA, QO_ENTRY_NOT_FOUND},
    {ENAMETOOLONG, QO_NAME_TOO_LONG},
    {ENOTDIR, QO_NOT_A_DIRECTORY},
    {ENOTEMPTY, QO_DIRECTORY_NOT_EMPTY},
    {ENOSPC, QO_DEVICE_FULL},
    {EDQUOT, QO_DEVICE_FULL},
    {EROFS, QO_READ_ONLY_DEVICE},
    {EISDIR, QO_IS_A_DIRECTORY},
    {EMFILE, QO_NO_MORE_FDS},
    {ENFILE, QO_NO_MORE_FDS},
    {EXDEV, QO_CROSS_DEVICE_LINK},
    {ELOOP, QO_LINK_LIMIT},
    {EMLINK, QO_LINK_LIMIT},
    {ENXIO, QO_ENTRY_NOT_FOUND},
    {ENODEV, QO_ENTRY_NOT_FOUND},
    {ESTALE, QO_ENTRY_NOT_FOUND},
    {ESPIPE, QO_BAD_VALUE},
    {EOVERFLOW, QO_BAD_VALUE},
    {ENOBUFS, QO_NO_MEMORY},
    {ENOSYS, QO_NOT_SUPPORTED},
    {ECANCELED, QO_CANCELED},
};

}  // namespace

status_t status_from_errno(int error) {
  for (const ErrnoMapping& mapping : kErrnoMappings) {
    if (mapping.error == error) return mapping.status;
  }
  return QO_ERROR;
}

const char* status_text(status_t status) {
  // QO_ERROR has no row, because it stands for every errno that the table lacks, so its text is
  // given here.
  if (status == QO_ERROR) return "General system error";
  for (const ErrnoMapping& mapping : kErrnoMappings) {
    // A later strerror call may overwrite this text, so a caller that keeps it needs a copy.
    if (mapping.status == status) return std::strerror(mapping.error);
  }
  // Statuses that come from no errno end here, such as QO_BAD_PORT_ID.
  return "Unknown error";
}
