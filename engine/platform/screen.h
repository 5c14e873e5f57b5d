#pragma once
// The screen (or window) size in pixels. Headless runs use 1280 x 720 unless told otherwise;
// the window app sets the real size on every resize.
namespace engine {

int ScreenWidth();
int ScreenHeight();
void SetScreenSize(int width, int height);

}  // namespace engine
