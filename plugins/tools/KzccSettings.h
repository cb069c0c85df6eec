// The add-on's settings fields, which its tools and its panels share: each holds a text.
#pragma once

#include <cstdint>
#include <string>

#include "platform/kernel/FourCC.h"

constexpr uint32_t kKzccSettingsType = FourCC("KzTo");
// A non-empty text runs the tools through the shell.
constexpr char kKzccShellSetting[] = "KzccTools Shell";

// The field of one tool's options.
inline std::string KzccSettingName(const char* tool) { return std::string("KzccTools ") + tool; }
