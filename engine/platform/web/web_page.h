#pragma once
// The page the WebAssembly build runs in (web/korvath-page.js): what the game asks of it.
//
// Storage: the data directory is a folder the page keeps in the browser's storage (IndexedDB).
// The page loads it before the game starts; PersistIfChanged stores it again after every frame in
// which a file in it changed. Each store is one IndexedDB transaction, so after a reload every
// file is as the last finished store left it: the old or the new file, never part of one. A store
// that fails (storage full or refused) is reported on the page by the page itself and tried again
// at the next change; the game goes on with the files in memory.
//
// Messages: a fatal problem (no WebGL 2, a lost WebGL context) is shown by the page over the
// canvas in a clear sentence; the game stops drawing but keeps what is saved.
#include <string>

namespace engine::web {

/// The folder of the browser's storage, mounted by the page before the game starts.
inline constexpr const char* kStorageDirectory = "/save";
/// The folder the page's data package (data/ and the font) is unpacked to.
inline constexpr const char* kContentDirectory = "/data";

/// Links the runtime helpers SDL2's audio calls from JavaScript (call once before opening it).
void LinkSdlAudioHelpers();
/// Asks the page to store the data directory when a file changed since the last request.
void PersistIfChanged();
/// Asks the page to store the data directory now (the game is leaving or the page is hidden).
void PersistNow();
/// Shows `message` over the canvas; the game cannot go on.
void ShowFatal(const std::string& message);
/// The game ended (the host's QuitGame): the page shows its start screen.
void ShowStartScreen();
/// Tells the page the game's first frame of the scene `scene` was drawn (the page hides its
/// loading bar at the first one).
void SceneShown(const std::string& scene);

}  // namespace engine::web
