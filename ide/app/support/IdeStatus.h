// The IDE's own status codes. Like the kit's (platform/kernel/Status.h, which this includes), they
// are negative, travel in replies and must not change.
#pragma once

#include "platform/kernel/Status.h"

// Scripting (replies to other programs)
constexpr status_t kStatusNoSuchObject = status_t(0xe1230000);  // nothing answers the specifiers
constexpr status_t kStatusVerbNotHandled = status_t(0xe1230003);
constexpr status_t kStatusReadOnlyProperty = status_t(0xe1230004);
constexpr status_t kStatusBadScriptData = status_t(0xe1230005);  // can't be made the needed type
constexpr status_t kStatusNoScriptData = status_t(0xe1230006);   // the request has no "data"

// Builds and projects
constexpr status_t kStatusBuildRunning = status_t(0xe1239001);
constexpr status_t kStatusBuildErrors = status_t(0xe1239002);
constexpr status_t kStatusBuildWarnings = status_t(0xe1239003);
constexpr status_t kStatusAlreadyInProject = status_t(0xe1239004);
constexpr status_t kStatusNoTargetRow = status_t(0xe1239005);

// The IDE ran out of memory (what its new-handler throws).
constexpr status_t kStatusOutOfMemory = -108;
