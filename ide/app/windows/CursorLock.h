// The one locker of the application around hiding and showing the mouse cursor, which the windows
// that hide it while something is dragged over them, or while typing, share.
#pragma once

#include "platform/app/Locker.h"

// The locker "cursorlock".
QoLocker& CursorLock();
