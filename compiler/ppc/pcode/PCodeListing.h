// The points at which the debug_listing option could list a function's PCode. They print nothing.
#pragma once

#include <string_view>

// Called between the passes.
inline void PCodeListing_DumpFunction(std::string_view /*name*/, std::string_view /*title*/) {}
// Called at the end of a unit.
inline void PCodeListing_Close() {}
