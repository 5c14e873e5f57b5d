/*
 * Forwards the game's requests to the JavaScript object of the page through small EM_JS functions,
 * and decides when a store is worth asking for. Both persist functions note the file change count
 * in g_storedChanges, so PersistIfChanged stays quiet until the count moves again.
 */
#include "engine/platform/web/web_page.h"

#include <emscripten.h>

#include <cstdint>

#include "engine/platform/paths.h"

extern "C" void korvath_web_link_sdl_audio_helpers();  // web_library.js

namespace engine::web {
namespace {

std::uint64_t g_storedChanges = 0;

// The page's object (web/korvath-page.js); a missing one (the module run on its own) is skipped.
EM_JS(void, PagePersist, (), { if (Module.korvathPage) Module.korvathPage.persist(); });
EM_JS(void, PageFatal, (const char* message), {
  const text = UTF8ToString(message);
  if (Module.korvathPage) Module.korvathPage.fatal(text); else console.error(text);
});
EM_JS(void, PageStartScreen, (), { if (Module.korvathPage) Module.korvathPage.showStartScreen(); });
EM_JS(void, PageSceneShown, (const char* scene), {
  if (Module.korvathPage) Module.korvathPage.sceneShown(UTF8ToString(scene));
});

}  // namespace

void LinkSdlAudioHelpers() { korvath_web_link_sdl_audio_helpers(); }

void PersistIfChanged() {
  const std::uint64_t changes = FileChangeCount();
  if (changes == g_storedChanges) return;
  // Noted before the request and without waiting for its result, so a failed store is asked for
  // again from here only once another file changes.
  g_storedChanges = changes;
  PagePersist();
}

void PersistNow() {
  g_storedChanges = FileChangeCount();
  PagePersist();
}

void ShowFatal(const std::string& message) { PageFatal(message.c_str()); }
void ShowStartScreen() { PageStartScreen(); }
void SceneShown(const std::string& scene) { PageSceneShown(scene.c_str()); }

}  // namespace engine::web
