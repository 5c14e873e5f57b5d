/*
 * Runs ImGui on the game's window from start to stop. StartImGui comes first and StopImGui last,
 * with a begin and end pair for a frame between them.
 */
#include "engine/platform/sdl/sdl_imgui.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include "engine/platform/sdl/sdl_window.h"
#include "engine/render/gl/ui_painter.h"

namespace engine::sdl {

void StartImGui(Window& window, bool gles) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  // The game owns the cursor (locked and hidden while playing); ImGui must not change it.
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  ImGui::StyleColorsDark();
  ImGui_ImplSDL2_InitForOpenGL(window.handle(), window.glContext());
  ImGui_ImplOpenGL3_Init(gles ? "#version 300 es" : "#version 330 core");
}

void BeginImGuiFrame() {
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
}

void EndImGuiFrame(gl::UiPainter& painter) {
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  // The atlas is replaced after drawing because the draw data just rendered still points at the
  // old texture and its glyph positions.
  if (painter.RebuildFontsIfNeeded()) {
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
  }
}

void StopImGui() {
  // Backends stop before the context goes, as they keep their state in it.
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
}

}  // namespace engine::sdl
