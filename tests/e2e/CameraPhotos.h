// What the real-camera runs compare of the photos they find: the JPEGs below a folder, and a
// JPEG's image data without the marker segments the program adds or changes (Exif, comments).
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// A JPEG without its leading marker segments (APP0 to APP15, comments): its image data.
inline std::string ImageData(const std::string& jpeg) {
  size_t pos = 2;
  while (pos + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[pos]) == 0xFF) {
    unsigned char marker = static_cast<unsigned char>(jpeg[pos + 1]);
    if (!((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE)) break;
    pos += 2 + (static_cast<unsigned char>(jpeg[pos + 2]) << 8 | static_cast<unsigned char>(jpeg[pos + 3]));
  }
  return pos < jpeg.size() ? jpeg.substr(pos) : std::string();
}

inline std::vector<std::string> Jpegs(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code error;
  for (auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
    if (entry.path().extension() == ".JPG") found.push_back(entry.path().string());
  return found;
}
