#pragma once
// The screen (or window) size in pixels. Headless runs use 1280 x 720 unless told otherwise;
// the window app sets the real size on every resize. The full-screen flag is what the game asks
// for; the window app follows it (headless it is only a flag, off at the start).
namespace engine {

int ScreenWidth();
int ScreenHeight();
void SetScreenSize(int width, int height);
bool FullScreen();
void SetFullScreen(bool on);

}  // namespace engine
