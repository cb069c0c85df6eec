// What a test's windows and views have seen, from any thread.
#pragma once

#include <mutex>
#include <string>
#include <utility>

class Journal {
 public:
  void Add(const std::string& entry) {
    std::lock_guard lock(mutex_);
    text_ += (text_.empty() ? "" : "; ") + entry;
  }

  // The entries since the last call, separated by semicolons.
  std::string Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(text_, {});
  }

 private:
  std::mutex mutex_;
  std::string text_;
};
