/*
 * Builds the locker on the first call, and returns that same one ever after.
 */
#include "ide/app/windows/CursorLock.h"

QoLocker& CursorLock() {
  static QoLocker lock("cursorlock");
  return lock;
}
