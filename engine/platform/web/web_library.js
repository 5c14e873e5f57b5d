// JavaScript helpers the WebAssembly build links (--js-library). SDL2's Emscripten audio calls
// the runtime's autoResumeAudioContext and dynCall; they come in as this function's dependencies
// (web_page.cpp calls it once at start).
mergeInto(LibraryManager.library, {
  korvath_web_link_sdl_audio_helpers__deps: ['$autoResumeAudioContext', '$dynCall'],
  korvath_web_link_sdl_audio_helpers: function() {},

  // The browser answers most WebGL state queries from its own copy of the state, but the
  // viewport, the scissor box and the blend functions and equations make the page wait until the
  // GPU process has run every command queued so far. Dear ImGui's OpenGL3 backend reads all of
  // them in every frame (to put them back after drawing the UI), so each frame stood still until
  // the whole world had been drawn. The setters below keep a copy of what they set, and
  // glGetIntegerv answers those names from it. The viewport and the scissor box are asked of the
  // browser once, before anything set them.
  $korvathGlState: {
    viewport: null, scissor: null,
    blend: [1, 0, 1, 0],              // source RGB, destination RGB, source alpha, destination alpha
    equation: [0x8006, 0x8006],       // RGB, alpha: GL_FUNC_ADD
  },
  glViewport__deps: ['$korvathGlState'],
  glViewport__sig: 'viiii',
  glViewport: function(x, y, width, height) {
    GLctx.viewport(x, y, width, height);
    korvathGlState.viewport = [x, y, width, height];
  },
  glScissor__deps: ['$korvathGlState'],
  glScissor__sig: 'viiii',
  glScissor: function(x, y, width, height) {
    GLctx.scissor(x, y, width, height);
    korvathGlState.scissor = [x, y, width, height];
  },
  glBlendFunc__deps: ['$korvathGlState'],
  glBlendFunc__sig: 'vii',
  glBlendFunc: function(source, destination) {
    GLctx.blendFunc(source, destination);
    korvathGlState.blend = [source, destination, source, destination];
  },
  glBlendFuncSeparate__deps: ['$korvathGlState'],
  glBlendFuncSeparate__sig: 'viiii',
  glBlendFuncSeparate: function(sourceRgb, destinationRgb, sourceAlpha, destinationAlpha) {
    GLctx.blendFuncSeparate(sourceRgb, destinationRgb, sourceAlpha, destinationAlpha);
    korvathGlState.blend = [sourceRgb, destinationRgb, sourceAlpha, destinationAlpha];
  },
  glBlendEquation__deps: ['$korvathGlState'],
  glBlendEquation__sig: 'vi',
  glBlendEquation: function(mode) {
    GLctx.blendEquation(mode);
    korvathGlState.equation = [mode, mode];
  },
  glBlendEquationSeparate__deps: ['$korvathGlState'],
  glBlendEquationSeparate__sig: 'vii',
  glBlendEquationSeparate: function(rgb, alpha) {
    GLctx.blendEquationSeparate(rgb, alpha);
    korvathGlState.equation = [rgb, alpha];
  },
  glGetIntegerv__deps: ['$emscriptenWebGLGet', '$korvathGlState'],
  glGetIntegerv__sig: 'vii',
  glGetIntegerv: function(name, out) {
    var state = korvathGlState, values = null;
    switch (name) {
      case 0x0BA2: values = state.viewport; break;            // GL_VIEWPORT
      case 0x0C10: values = state.scissor; break;             // GL_SCISSOR_BOX
      case 0x80C9: values = [state.blend[0]]; break;          // GL_BLEND_SRC_RGB
      case 0x80C8: values = [state.blend[1]]; break;          // GL_BLEND_DST_RGB
      case 0x80CB: values = [state.blend[2]]; break;          // GL_BLEND_SRC_ALPHA
      case 0x80CA: values = [state.blend[3]]; break;          // GL_BLEND_DST_ALPHA
      case 0x8009: values = [state.equation[0]]; break;       // GL_BLEND_EQUATION_RGB
      case 0x883D: values = [state.equation[1]]; break;       // GL_BLEND_EQUATION_ALPHA
    }
    if (values && out) {
      for (var i = 0; i < values.length; ++i) HEAP32[(out >> 2) + i] = values[i];
      return;
    }
    emscriptenWebGLGet(name, out, {{{ cDefine('EM_FUNC_SIG_PARAM_I') }}});
    if (!out) return;
    if (name == 0x0BA2) state.viewport = Array.from(HEAP32.subarray(out >> 2, (out >> 2) + 4));
    if (name == 0x0C10) state.scissor = Array.from(HEAP32.subarray(out >> 2, (out >> 2) + 4));
  },
});
