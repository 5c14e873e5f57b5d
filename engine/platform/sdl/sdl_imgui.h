#pragma once
// Dear ImGui on the game's window: its context with the game's settings, the SDL2 input backend
// and the OpenGL3 drawing backend, and the calls that begin and end one frame of it. The desktop
// window app and the browser build draw their UI through these.
namespace engine::gl {
class UiPainter;
}

namespace engine::sdl {

class Window;

/// Creates the ImGui context (no settings or log file; the game owns the cursor, so ImGui never
/// changes it) and starts both backends on `window`'s context, whose shading language is GLSL ES
/// 3.00 when `gles`, else GLSL 3.30 core.
void StartImGui(Window& window, bool gles);
/// Begins an ImGui frame: both backends, then ImGui's own.
void BeginImGuiFrame();
/// Ends the frame and draws it; then, when `painter`'s labels asked for characters its font atlas
/// lacked, the atlas is built again and uploaded for the next frame.
void EndImGuiFrame(gl::UiPainter& painter);
/// Stops both backends and destroys the context.
void StopImGui();

}  // namespace engine::sdl
