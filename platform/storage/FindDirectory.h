// The folders that the system sets aside for a purpose.
#pragma once

#include "platform/storage/Path.h"

enum directory_which {
  QO_BIN_DIRECTORY = 1008,            // command-line programs, among them "sh"
  QO_TEMP_DIRECTORY = 2014,           // the user's own, in $TMPDIR or /tmp
  QO_USER_SETTINGS_DIRECTORY = 3006,  // "qoos" in $XDG_CONFIG_HOME or ~/.config
};

// With `create`, the folder is made when it is missing.
status_t find_directory(directory_which which, QoPath* path, bool create = false);
