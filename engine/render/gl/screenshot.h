#pragma once
// Screenshots: the pixels of the frame just drawn, written as a PNG file.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine::gl {

/// The RGBA pixels of the current back buffer, `width` x `height`, top row first (as image files
/// store them). Call after drawing and before the buffers are swapped.
std::vector<uint8_t> ReadFrame(int width, int height);

/// Writes RGBA pixels (top row first) as a PNG file, atomically. False with the reason in `error`.
bool WritePng(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error);

/// A new file name in `directory`: "screenshot-YYYYMMDD-HHMMSS.png", with "-2", "-3"... when taken
/// in the same second.
std::filesystem::path NextScreenshotPath(const std::filesystem::path& directory);

}  // namespace engine::gl
