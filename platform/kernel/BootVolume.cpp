// Maps "/boot" to the suite's own root.
#include "platform/kernel/BootVolume.h"

#include <filesystem>

// Finds the root once, from the path of the running program, and puts it in place of a leading
// "/boot": for /opt/q/bin/app the root is /opt/q/boot.
const std::string& boot_volume_root() {
  static const std::string root = [] {
    std::error_code ignored;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ignored);
    return (program.parent_path().parent_path() / "boot").string();
  }();
  return root;
}

std::string native_path(std::string_view path) {
  constexpr std::string_view kBoot = "/boot";
  // "/boot/x" matches but "/bootstrap" doesn't. Testing for equality first ensures that a
  // character follows the prefix.
  bool onBootVolume = path == kBoot || (path.starts_with(kBoot) && path[kBoot.size()] == '/');
  if (!onBootVolume) return std::string(path);
  return boot_volume_root() + std::string(path.substr(kBoot.size()));
}
