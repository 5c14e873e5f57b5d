#pragma once
// Draws the UI tree (engine/ui) with Dear ImGui draw lists: images as coloured quads (their
// texture when the file exists), text labels in a CJK font so that Chinese text shows, in the
// UI system's draw order, and a frame round the control the game controller has focused. Call
// Paint between ImGui::NewFrame and ImGui::Render.
//
// Fonts: the glyphs of the atlas are the Latin ones, the codepoints of every text file under the
// content directory (scene data, templates), and every codepoint a label has shown since. A label
// with a codepoint the atlas lacks marks it; the atlas is rebuilt before the next frame, so a text
// written by code shows from its second frame on. Codepoints the font file does not have are
// asked for once.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/reported_keys.h"

struct ImDrawList;
struct ImFont;

namespace engine::gl {

class TextureCache;

/// Codepoints of UTF-8 text, in order; malformed bytes are skipped.
std::vector<uint32_t> DecodeUtf8(std::string_view text);
/// Every codepoint above ASCII in the .json and .txt files under `directory` (recursively).
std::set<uint32_t> CollectCodepoints(const std::filesystem::path& directory);

class UiPainter {
 public:
  /// `fontFile`: a TrueType font or collection with CJK glyphs; when it cannot be read, ImGui's
  /// own font is used (Latin only) and one error line says so.
  UiPainter(TextureCache& textures, std::filesystem::path fontFile, std::set<uint32_t> extraCodepoints);

  /// Builds the font atlas into the current ImGui context (before the first frame, and whenever
  /// RebuildFontsIfNeeded finds new codepoints). The renderer backend must upload it afterwards.
  void BuildFonts();
  /// True when labels asked for codepoints the atlas lacks; rebuilds the atlas then.
  bool RebuildFontsIfNeeded();

  /// Draws the current runtime's UI into `list`. `pixelsPerPoint`: drawable pixels per ImGui
  /// unit (1 on ordinary screens); `screenHeight`: drawable pixels.
  void Paint(ImDrawList* list, float pixelsPerPoint, int screenHeight);

  std::size_t glyphCount() const { return wanted_.size(); }
  bool usingCjkFont() const { return cjk_; }

 private:
  ImFont* FontFor(float pixelSize) const;
  void Note(std::string_view text);

  TextureCache& textures_;
  std::filesystem::path fontFile_;
  std::set<uint32_t> wanted_;   // codepoints in the atlas (or asked for)
  std::set<uint32_t> pending_;  // asked for by labels since the last build
  std::vector<uint16_t> ranges_;
  std::vector<ImFont*> fonts_;  // by size, smallest first
  std::vector<float> sizes_;
  bool cjk_ = false;
  ReportedKeys reported_;
};

}  // namespace engine::gl
