// Pictures of windows for a person to look at: written when VORREL_SCREENSHOTS names a folder.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/interface/Window.h"
#include "tests/platform/driver/Driver.h"

inline void SaveScreenshot(Driver& driver, QoWindow* window, const std::string& name) {
  const char* folder = std::getenv("VORREL_SCREENSHOTS");
  if (!folder) return;
  QoRect frame = driver.Locked(window, [&] { return window->Frame(); });
  driver.SaveScreen(frame.InsetByCopy(-8, -30), std::string(folder) + "/" + name + ".ppm");
}

// What the screen shows in an area, row by row.
inline std::vector<rgb_color> ScreenPixels(Driver& driver, QoRect area) {
  std::string path = testing::TempDir() + "screen.ppm";
  driver.SaveScreen(area, path);
  std::ifstream file(path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, depth = 0;
  file >> magic >> width >> height >> depth;
  file.get();
  std::vector<rgb_color> pixels;
  for (int i = 0; i < width * height && file; ++i) {
    unsigned char rgb[3];
    file.read(reinterpret_cast<char*>(rgb), 3);
    pixels.push_back({rgb[0], rgb[1], rgb[2], 255});
  }
  return pixels;
}
