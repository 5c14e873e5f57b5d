/*
 * Keeps one process-wide screen size and full-screen flag in plain variables; a zero or negative
 * width or height leaves that dimension unchanged.
 */
#include "engine/platform/screen.h"

namespace engine {
namespace {
int gWidth = 1280;
int gHeight = 720;
bool gFullScreen = false;
}  // namespace

int ScreenWidth() { return gWidth; }
int ScreenHeight() { return gHeight; }
void SetScreenSize(int width, int height) {
  if (width > 0) gWidth = width;
  if (height > 0) gHeight = height;
}
bool FullScreen() { return gFullScreen; }
void SetFullScreen(bool on) { gFullScreen = on; }

}  // namespace engine
