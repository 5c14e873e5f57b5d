// JavaScript helpers the WebAssembly build links (--js-library). SDL2's Emscripten audio calls
// the runtime's autoResumeAudioContext and dynCall; they come in as this function's dependencies
// (web_page.cpp calls it once at start).
mergeInto(LibraryManager.library, {
  korvath_web_link_sdl_audio_helpers__deps: ['$autoResumeAudioContext', '$dynCall'],
  korvath_web_link_sdl_audio_helpers: function() {},
});
