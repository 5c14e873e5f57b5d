/*
 * Draws the UI's graphics into an ImGui draw list and looks after the font atlas they need.
 * CollectCodepoints and the constructor gather the characters known in advance, and BuildFonts
 * makes an atlas of them at a few fixed sizes. Paint walks the UI system's draw list, and Note
 * records characters the atlas was not asked for; RebuildFontsIfNeeded later adds them. BuildFonts
 * must run before labels can be painted, and neither it nor a rebuild may happen in the middle of
 * an ImGui frame.
 */
#include "engine/render/gl/ui_painter.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <iterator>
#include <type_traits>

#include "engine/platform/log.h"
#include "engine/platform/paths.h"
#include "engine/render/gl/textures.h"
#include "engine/ui/graphics.h"
#include "engine/ui/ui_system.h"

static_assert(std::is_same_v<ImWchar, uint16_t>, "the glyph ranges are kept as 16-bit codepoints");

namespace engine::gl {
namespace {

/// Pixel sizes the atlas holds; a label uses the nearest one at or above its size, scaled.
constexpr float kFontSizes[] = {16, 30, 52};

// Clamps each channel and rounds it to the nearest byte.
ImU32 ToImColor(Color c) {
  auto b = [](float v) { return static_cast<int>(Clamp01(v) * 255.0f + 0.5f); };
  return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a));
}

bool IsTextFile(const std::filesystem::path& p) {
  const std::string ext = p.extension().string();
  return ext == ".json" || ext == ".txt";
}

}  // namespace

// Turns UTF-8 bytes into codepoints and drops malformed bytes instead of failing. The lead byte
// gives the number of continuation bytes, each adding six bits: E4 B8 AD gives 4, then 0x138, then
// 0x4E2D.
std::vector<uint32_t> DecodeUtf8(std::string_view s) {
  std::vector<uint32_t> out;
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else {
      ++i;  // a stray continuation byte or an invalid lead
      continue;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      if (i + static_cast<std::size_t>(k) >= s.size()) {
        ok = false;  // cut off at the end
        break;
      }
      const unsigned char cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      // Continuation bytes have the form 10xxxxxx; anything else means the sequence broke off.
      if ((cc & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      ++i;  // skip the lead alone; what follows is read on its own
      continue;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

// Gathers the non-ASCII characters of all .json and .txt files below a directory. The files are
// decoded whole, without parsing, so keys count as well as texts.
std::set<uint32_t> CollectCodepoints(const std::filesystem::path& directory) {
  std::set<uint32_t> out;
  std::error_code ec;
  // The error-code forms do not throw: a missing directory gives an empty set, and an error while
  // advancing ends the walk with what was found so far.
  for (auto it = std::filesystem::recursive_directory_iterator(directory, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec) || !IsTextFile(it->path())) continue;
    std::string bytes;
    try {
      bytes = ReadFile(it->path());
    } catch (const std::exception&) {
      continue;  // its texts are not shown either
    }
    for (uint32_t cp : DecodeUtf8(bytes)) {
      // ASCII is left out because the constructor adds the printable part itself.
      if (cp >= 0x80) out.insert(cp);
    }
  }
  return out;
}

UiPainter::UiPainter(TextureCache& textures, std::filesystem::path fontFile, std::set<uint32_t> extraCodepoints)
    : textures_(textures), fontFile_(std::move(fontFile)), wanted_(std::move(extraCodepoints)) {
  // Printable ASCII and Latin-1, wanted whatever the data holds.
  for (uint32_t c = 0x20; c < 0x100; ++c) wanted_.insert(c);
  // Punctuation a Chinese text may use without it appearing in the data: full-width forms and
  // the CJK symbols block.
  for (uint32_t c = 0x3000; c < 0x3040; ++c) wanted_.insert(c);
  for (uint32_t c = 0xFF00; c < 0xFF70; ++c) wanted_.insert(c);
  // The Unicode replacement character.
  wanted_.insert(0xFFFD);
}

void UiPainter::BuildFonts() {
  ImGuiIO& io = ImGui::GetIO();
  // Clearing destroys the old fonts, so pointers from FontFor do not outlive this call. `fonts_`
  // and `sizes_` are refilled in step and share their indices.
  io.Fonts->Clear();
  fonts_.clear();
  sizes_.clear();

  ImFontGlyphRangesBuilder builder;
  for (uint32_t c : wanted_) {
    // Zero ends an ImGui range list and codepoints above 0xFFFF do not fit its 16-bit characters,
    // so both are left out.
    if (c > 0 && c <= 0xFFFF) builder.AddChar(static_cast<ImWchar>(c));
  }
  ImVector<ImWchar> built;
  builder.BuildRanges(&built);
  ranges_.assign(built.begin(), built.end());  // the atlas reads the ranges while it builds

  std::error_code ec;
  cjk_ = std::filesystem::exists(fontFile_, ec);
  for (float size : kFontSizes) {
    ImFont* font = nullptr;
    if (cjk_) {
      ImFontConfig config;
      config.FontNo = 0;
      config.OversampleH = 2;
      config.OversampleV = 1;
      font = io.Fonts->AddFontFromFileTTF(fontFile_.string().c_str(), size, &config, ranges_.data());
      // The remaining sizes then go straight to the built-in font rather than trying the file
      // again.
      if (!font) cjk_ = false;
    }
    if (!font) {
      ImFontConfig config;
      config.SizePixels = size;
      font = io.Fonts->AddFontDefault(&config);
    }
    fonts_.push_back(font);
    sizes_.push_back(size);
  }
  if (!cjk_ && reported_.First("font")) {
    log::Error("UI: the font " + fontFile_.string() +
               " cannot be read; labels use a Latin-only font and Chinese text does not show (install fonts-wqy-microhei).");
  }
  io.FontDefault = fonts_.empty() ? nullptr : fonts_.front();
  io.Fonts->Build();
  pending_.clear();
}

// Adds the characters noted while painting and rebuilds the atlas. True means that fonts and atlas
// pixels are new, so a texture made from the old atlas is out of date.
bool UiPainter::RebuildFontsIfNeeded() {
  // Without the font file a rebuild could not supply the missing characters, so the requests are
  // dropped.
  if (pending_.empty() || !cjk_) {
    pending_.clear();
    return false;
  }
  // They stay in the wanted set even if the font lacks them, so Note does not ask for them again
  // and cause a rebuild each time.
  wanted_.insert(pending_.begin(), pending_.end());
  BuildFonts();
  return true;
}

// Relies on the sizes being in ascending order: 20 pixels uses the 30 font scaled down, while 60
// exceeds them all and uses the 52 font scaled up.
ImFont* UiPainter::FontFor(float pixelSize) const {
  for (std::size_t i = 0; i < sizes_.size(); ++i) {
    if (sizes_[i] >= pixelSize) return fonts_[i];
  }
  return fonts_.empty() ? nullptr : fonts_.back();
}

void UiPainter::Note(std::string_view text) {
  for (uint32_t cp : DecodeUtf8(text)) {
    // Applies the same upper limit as BuildFonts; a character it would refuse could otherwise
    // never be satisfied.
    if (cp >= 0x20 && cp <= 0xFFFF && !wanted_.count(cp)) pending_.insert(cp);
  }
}

void UiPainter::Paint(ImDrawList* list, float pixelsPerPoint, int screenHeight) {
  if (!list) return;
  // ImGui units per screen pixel: at 2 pixels per point k is 0.5, so the bottom edge of a
  // 1080-pixel screen lands at y = 540.
  const float k = pixelsPerPoint > 0 ? 1.0f / pixelsPerPoint : 1.0f;
  // UI rectangles are in screen pixels from the lower-left; ImGui works from the upper-left.
  auto toIm = [&](float x, float y) { return ImVec2(x * k, (static_cast<float>(screenHeight) - y) * k); };

  // Later graphics are painted over earlier ones.
  for (Graphic* g : UiSystem::Get().DrawList()) {
    RectTransform* rt = g->rectTransform();
    if (!rt) continue;
    const Rect r = rt->ScreenRect();
    if (auto* image = dynamic_cast<Image*>(g)) {
      if (g->color.a <= 0.0f || r.width <= 0 || r.height <= 0) continue;
      const float fill = Clamp01(image->fillAmount);
      if (fill <= 0) continue;
      const ImVec2 a = toIm(r.x, r.y + r.height);
      // A partial fill cuts off the right side; the texture's u range ends at the same fraction,
      // so the picture is cropped, not squeezed.
      const ImVec2 b = toIm(r.x + r.width * fill, r.y);
      const uint32_t texture = textures_.Get(image->sprite);
      if (texture) {
        // The v coordinates run from 1 down to 0 because texture rows start at the bottom.
        list->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture)), a, b, ImVec2(0, 1),
                       ImVec2(fill, 0), ToImColor(g->color));
      } else {
        list->AddRectFilled(a, b, ToImColor(g->color));
      }
    } else if (auto* label = dynamic_cast<Text*>(g)) {
      if (label->text.empty() || g->color.a <= 0.0f) continue;
      // Characters noted here show up only after the next rebuild.
      Note(label->text);
      Canvas* canvas = rt->canvas();
      // The font size is at least 1 and grows with the canvas's scale; the atlas font is chosen by
      // real pixels and only then converted to ImGui units.
      const float pixels = static_cast<float>(std::max(1, label->fontSize)) * (canvas ? canvas->ScaleFactor() : 1.0f);
      ImFont* font = FontFor(pixels);
      if (!font) continue;
      const float size = pixels * k;  // in ImGui units
      const float width = r.width * k;
      const float scale = size / font->FontSize;

      // Lines: the text's own line breaks, then word wrap at the rectangle's width.
      struct Line {
        const char* begin;
        const char* end;
      };
      std::vector<Line> lines;
      const char* s = label->text.data();
      const char* end = s + label->text.size();
      // Equality is allowed so that a trailing line break yields an empty last line: "a\n" gives
      // two lines.
      while (s <= end) {
        const char* nl = std::find(s, end, '\n');
        const char* p = s;
        while (true) {
          const char* wrap = width > 0 ? font->CalcWordWrapPositionA(scale, p, nl, width) : nl;
          // Forces progress when not even one character fits the width; otherwise the loop would
          // not end.
          if (wrap <= p) wrap = p + 1 <= nl ? p + 1 : nl;  // at least one byte per line
          if (wrap >= nl) {
            lines.push_back({p, nl});
            break;
          }
          lines.push_back({p, wrap});
          // The spaces at the break are skipped so that the next line does not start indented.
          p = wrap;
          while (p < nl && *p == ' ') ++p;
        }
        if (nl == end) break;
        s = nl + 1;
      }

      const float blockHeight = size * static_cast<float>(lines.size());
      const ImVec2 topLeft = toIm(r.x, r.y + r.height);
      const float boxHeight = r.height * k;
      // The alignment value counts row by row: 5 gives column 2 and row 1, that is right and
      // middle.
      const int column = static_cast<int>(label->alignment) % 3;  // left, centre, right
      const int row = static_cast<int>(label->alignment) / 3;     // upper, middle, lower
      float y = topLeft.y;
      // A block taller than the box makes the offset negative, so it sticks out equally above and
      // below.
      if (row == 1) y += (boxHeight - blockHeight) * 0.5f;
      if (row == 2) y += boxHeight - blockHeight;
      const ImU32 colour = ToImColor(g->color);
      for (const Line& line : lines) {
        // Each line is measured alone, since centring and right alignment depend on its own width.
        const float w = font->CalcTextSizeA(size, FLT_MAX, 0, line.begin, line.end).x;
        float x = topLeft.x;
        if (column == 1) x += (width - w) * 0.5f;
        if (column == 2) x += width - w;
        list->AddText(font, size, ImVec2(x, y), colour, line.begin, line.end);
        y += size;
      }
    }
  }

  // The game controller's focus: a frame round the focused control, on top of everything.
  if (Selectable* focused = UiSystem::Get().navigation().focused()) {
    // The frame lies 3 screen pixels outside the control; its thickness of 3 is in ImGui units.
    if (RectTransform* rt = focused->GetComponent<RectTransform>()) {
      const Rect r = rt->ScreenRect();
      const ImVec2 a = toIm(r.x - 3, r.y + r.height + 3);
      const ImVec2 b = toIm(r.x + r.width + 3, r.y - 3);
      list->AddRect(a, b, IM_COL32(255, 214, 64, 255), 0.0f, 0, 3.0f);
    }
  }
}

}  // namespace engine::gl
