// The add-on's settings record, "ShellData": the options that the shell gets before a script's
// path. The same source makes two images, Conchpanelx86 and the older Conchpanel, and what tells
// them apart is gathered here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

class QoMessage;

struct ShellData {
  int32_t version;
  char options[256];  // NUL-terminated and zero-filled after the NUL
};

static_assert(sizeof(ShellData) == 260);
static_assert(offsetof(ShellData, options) == 4);

constexpr char kShellDataName[] = "ShellData";
constexpr int32_t kShellDataVersion = 1;

// How one build stores and reads its record, and what it makes of a tool's output.
struct ShellToolBuild {
  uint32_t settingsType;
  bool versionBigEndian;      // stored big-endian; the older build keeps host order
  bool readsWarnings;         // an output line that begins with ";;" is a warning
  bool reloadsOnNewSettings;  // a settings change of the project loads them again
};

// Conchpanelx86's type reads 'tDhS' and is stored little-endian as "ShDt"; the older build's is
// its byte-reversed twin, so that neither finds what the other stored.
constexpr ShellToolBuild kConchpanelx86 = {0x74446853, true, true, true};
constexpr ShellToolBuild kConchpanel = {0x53684474, false, false, false};

#ifdef CONCHPANEL_OLDER_BUILD
inline constexpr ShellToolBuild kShellToolBuild = kConchpanel;
#else
inline constexpr ShellToolBuild kShellToolBuild = kConchpanelx86;
#endif

// Version 1 and "-noprofile".
ShellData ShellData_Factory();
// The record of the message, in host order, when it holds one of this build's type and size.
// Its options end in a NUL whatever the message held.
std::optional<ShellData> ShellData_Find(const QoMessage& message);
// Puts the record, stored as this build stores it, in place of the message's "ShellData".
void ShellData_Put(QoMessage* message, const ShellData& record);
