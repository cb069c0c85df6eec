// The processor time that this process has used.
#pragma once

#include <cstdint>
#include <ctime>

constexpr uint32_t kTicksPerSecond = 60;

// In sixtieths of a second.
inline uint32_t CLTime_Ticks() {
  return uint32_t(int64_t(std::clock()) * kTicksPerSecond / CLOCKS_PER_SEC);
}

// In seconds.
inline uint32_t CLTime_Seconds() { return CLTime_Ticks() / kTicksPerSecond; }
