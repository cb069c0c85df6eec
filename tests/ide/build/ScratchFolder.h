// An empty folder of a test's own, removed afterwards, with helpers to fill it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/storage/Directory.h"
#include "platform/storage/File.h"

class ScratchFolder {
 public:
  ScratchFolder() {
    // Under the temporary folder ($TMPDIR or /tmp), never inside the tree that runs the tests.
    std::string name = std::filesystem::temp_directory_path() / "ide-build-XXXXXX";
    if (!mkdtemp(name.data()))
      throw std::filesystem::filesystem_error("mkdtemp", name,
                                              std::error_code(errno, std::generic_category()));
    path_ = name;
    setenv("XDG_DATA_HOME", Path(".data").c_str(), true);
  }
  ~ScratchFolder() { std::filesystem::remove_all(path_); }

  std::string Path(std::string_view name = {}) const {
    return name.empty() ? path_ : path_ + '/' + std::string(name);
  }

  // Makes the file and the folders above it.
  void Write(std::string_view name, std::string_view text = "text") const {
    std::filesystem::path file = Path(name);
    std::filesystem::create_directories(file.parent_path());
    QoFile out(file.c_str(), QO_READ_WRITE | QO_CREATE_FILE | QO_ERASE_FILE);
    ASSERT_EQ(out.Write(text.data(), text.size()), ssize_t(text.size()));
  }
  void MakeFolder(std::string_view name) const { std::filesystem::create_directories(Path(name)); }
  void Link(std::string_view name, const std::string& target) const {
    std::filesystem::create_symlink(target, Path(name));
  }
  std::string Read(std::string_view name) const {
    std::string text;
    EXPECT_EQ(QoFile(Path(name).c_str(), QO_READ_ONLY).ReadAll(&text), QO_OK);
    return text;
  }

 private:
  std::string path_;
};
