// QoOS keeps its files under "/boot". Programs keep such paths as they are, and map them to the
// suite's own root only when they call this host.
#pragma once

#include <string>
#include <string_view>

// The folder that stands for "/boot": "boot", beside the folder that holds the running program.
const std::string& boot_volume_root();

// The host's path for a QoOS path. Paths outside "/boot" stay as they are.
std::string native_path(std::string_view path);
