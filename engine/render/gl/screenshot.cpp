/*
 * Takes a picture of the frame in three separate steps: the pixels are read back from OpenGL,
 * encoded as PNG in memory and written to disk under a name not yet in use. Only the reading needs
 * a current context.
 */
#include "engine/render/gl/screenshot.h"

#include <cstring>
#include <ctime>

#include "engine/platform/paths.h"
#include "engine/render/gl/gl.h"

// The PNG encoder, private to this file.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine::gl {

std::vector<uint8_t> ReadFrame(int width, int height) {
  std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  if (pixels.empty()) return pixels;
  // Rows follow each other without padding, as the row arithmetic below expects. The setting stays
  // in force after the call.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // GL_BACK names a buffer of the default framebuffer, so that one must be bound for reading.
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // OpenGL's rows start at the bottom.
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  std::vector<uint8_t> line(row);
  // Swaps rows from the outside in; with an odd height the middle row stays where it is.
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* a = pixels.data() + static_cast<std::size_t>(y) * row;
    uint8_t* b = pixels.data() + static_cast<std::size_t>(height - 1 - y) * row;
    std::memcpy(line.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, line.data(), row);
  }
  // The window's alpha means nothing in a picture.
  for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
  return pixels;
}

bool WritePng(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error) {
  // The encoder reads width x height x 4 bytes, so the buffer must hold exactly that many.
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    error = "no picture to write";
    return false;
  }
  // The whole picture is encoded before the disk is touched, so a failed encoding leaves no file
  // behind.
  std::string bytes;
  auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
  };
  if (!stbi_write_png_to_func(append, &bytes, width, height, 4, rgba.data(), width * 4)) {
    error = "the PNG encoder failed";
    return false;
  }
  try {
    std::error_code ec;
    // A failure here is not reported by itself; an exception from the write below becomes the
    // reason in `error`.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    WriteFileAtomically(file, bytes);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  return true;
}

std::filesystem::path NextScreenshotPath(const std::filesystem::path& directory) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::filesystem::path p = directory / (std::string("screenshot-") + stamp + ".png");
  std::error_code ec;
  // Nothing is created here, so a name counts as taken only once its file exists. An error while
  // checking ends the search with the current name.
  for (int n = 2; std::filesystem::exists(p, ec); ++n) {
    p = directory / (std::string("screenshot-") + stamp + "-" + std::to_string(n) + ".png");
  }
  return p;
}

}  // namespace engine::gl
