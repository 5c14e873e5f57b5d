// The game in a window, under a virtual X server: `korvath play` runs a scene for a short while
// and writes its last frame; the picture must show the world (many colours where no UI covers it)
// and the HUD (each opaque image in its colour where the engine laid it out, each translucent
// touch control blended over the world). The layout the pixels are checked against comes from
// the same scene run headless in this process with the same input and frames.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <stb/stb_image.h>

#include "engine/anim/character_figure.h"
#include "engine/camera/camera.h"
#include "engine/core/runtime.h"
#include "engine/core/services.h"
#include "engine/input/input.h"
#include "engine/playback/input_timeline.h"
#include "engine/platform/host.h"
#include "engine/platform/log.h"
#include "engine/platform/paths.h"
#include "engine/platform/screen.h"
#include "engine/render/gl/texture_gen.h"
#include "engine/render/gl/ui_painter.h"
#include "engine/ui/graphics.h"
#include "engine/ui/ui_system.h"
#include "game/input/input_controller_selector.h"
#include "game/input/mobile_input_controller.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = KORVATH_SOURCE_DIR;

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  bool ok() const { return width > 0; }
  /// The pixel at screen point (x, y): origin lower-left, y up, as the engine's UI.
  const uint8_t* At(float x, float y) const {
    const int col = std::clamp(static_cast<int>(x), 0, width - 1);
    const int row = std::clamp(height - 1 - static_cast<int>(y), 0, height - 1);
    return &rgba[(static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(col)) * 4];
  }
};

Picture LoadPng(const fs::path& file) {
  Picture p;
  int channels = 0;
  unsigned char* data = stbi_load(file.string().c_str(), &p.width, &p.height, &channels, 4);
  if (!data) return Picture{};
  p.rgba.assign(data, data + static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4);
  stbi_image_free(data);
  return p;
}

/// A UI graphic as the engine laid it out: where and what colour, in draw order.
struct Drawn {
  std::string path;
  engine::Rect rect;
  engine::Color color;
  bool image = false;
  bool plain = false;  // an image without a texture, fully drawn
  bool round = false;  // a plain round face (a generated disc): plain inside its circle
  bool visible = false;  // anything shows (not fully transparent, or a non-empty text)
  engine::Rect cover;    // where it may put pixels: the rectangle, or for a text a generous box round its letters
};

/// A box sure to hold a label's letters: each letter at most one em wide (Latin ones 0.62 em),
/// lines 1.25 em, wrapped at the rectangle's width and placed by the alignment.
engine::Rect TextBox(const engine::Text& text, engine::Rect r) {
  engine::Canvas* canvas = text.rectTransform() ? text.rectTransform()->canvas() : nullptr;
  const float em = static_cast<float>(text.fontSize) * (canvas ? canvas->ScaleFactor() : 1.0f);
  float line = 0, widest = 0;
  int lines = 1;
  for (uint32_t cp : engine::gl::DecodeUtf8(text.text)) {
    if (cp == '\n') {
      widest = std::max(widest, line);
      line = 0;
      ++lines;
      continue;
    }
    const float w = em * (cp < 0x2E80 ? 0.62f : 1.0f);
    if (line + w > r.width && line > 0) {
      widest = std::max(widest, line);
      line = 0;
      ++lines;
    }
    line += w;
  }
  widest = std::max(widest, line);
  const float h = em * 1.25f * static_cast<float>(lines);
  const int column = static_cast<int>(text.alignment) % 3, row = static_cast<int>(text.alignment) / 3;
  const float x = column == 0 ? r.x : column == 1 ? r.x + (r.width - widest) / 2 : r.x + r.width - widest;
  const float top = r.y + r.height;
  const float y = row == 0 ? top - h : row == 1 ? r.y + (r.height - h) / 2 : r.y;
  return {x - 4, y - 4, widest + 8, h + 8};
}

struct Layout {
  std::vector<Drawn> graphics;
  bool hasTouchController = false;
};

struct PlayRun {
  int exitCode = -1;
  std::string output;  // stdout and stderr
  Picture picture;
};

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = fs::temp_directory_path() / ("korvath-window-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    content_ = root_ / "content";
    fs::copy(kSource / "data", content_, fs::copy_options::recursive);
    fs::copy_file(kSource / "tests/window/window_check.json", content_ / "scenes/window_check.json");
    fs::copy_file(kSource / "tests/window/figures_check.json", content_ / "scenes/figures_check.json");
    fs::copy_file(kSource / "tests/window/lights_check.json", content_ / "scenes/lights_check.json");
    nlohmann::json list = nlohmann::json::parse(std::ifstream(content_ / "scenes/list.json"));
    list["scenes"].push_back("window_check");
    list["scenes"].push_back("figures_check");
    list["scenes"].push_back("lights_check");
    std::ofstream(content_ / "scenes/list.json") << list.dump(2);
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  void TearDown() override { engine::ResetServices(); }

  /// Runs `korvath play` with these arguments under xvfb-run (or without a display when asked).
  static PlayRun Play(const std::string& name, const std::vector<std::string>& args, bool withDisplay = true) {
    PlayRun r;
    const fs::path shot = root_ / (name + ".png");
    const fs::path out = root_ / (name + ".log");
    std::string cmd = "cd " + Quote(root_.string()) + " && env";
    if (!withDisplay) cmd += " -u DISPLAY -u WAYLAND_DISPLAY";
    cmd += " KORVATH_CONTENT=" + Quote(content_.string());
    if (withDisplay) {
      // Found when the build was configured, else looked up on the PATH now.
      std::string xvfb = KORVATH_XVFB_RUN;
      if (xvfb.empty() || xvfb.find("NOTFOUND") != std::string::npos) xvfb = "xvfb-run";
      cmd += " " + Quote(xvfb) + " -a -s '-screen 0 1920x1080x24'";
    }
    cmd += " " + Quote(KORVATH_BINARY) + " play --data-dir " + Quote((root_ / "user").string());
    for (const std::string& a : args) cmd += " " + Quote(a == "$SHOT" ? shot.string() : a);
    cmd += " > " + Quote(out.string()) + " 2>&1";
    const int status = std::system(cmd.c_str());
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(out);
    std::stringstream ss;
    ss << in.rdbuf();
    r.output = ss.str();
    r.picture = LoadPng(shot);
    return r;
  }
  static std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  }

  /// The scene's UI after `frames` frames of 1/60 s, headless, at the window's size.
  static Layout Expected(const std::string& scene, int width, int height, long frames, bool touch,
                         const std::string& timeline = "") {
    engine::SetContentDirectory(content_);
    engine::SetScreenSize(width, height);
    engine::SetDataDirectory(root_ / "headless");
    Korvath::InputControllerSelector::SetTouchControls(touch);
    engine::log::ScopedCapture quiet;
    engine::Runtime::Reset();
    engine::HostActivity::Install(std::make_unique<engine::ScriptedHost>());
    Layout layout;
    if (!engine::Runtime::Get().LoadScene(scene)) return layout;
    if (!timeline.empty()) {
      engine::InputSystem::Get().SetBackend(
          std::make_unique<engine::ScriptedInputBackend>(engine::LoadInputTimeline(timeline), false));
    }
    for (long i = 0; i < frames; ++i) engine::Runtime::Get().Step(1.0f / 60.0f);
    engine::UiSystem::Get().RefreshLayout();
    std::set<std::string> generated, discs;  // textures made from descriptions: drawn with their shapes
    for (const auto& recipe : engine::gl::LoadTextureRecipes()) {
      generated.insert(recipe.name);
      if (recipe.pattern == "disc") discs.insert(recipe.name);
    }
    for (engine::Graphic* g : engine::UiSystem::Get().DrawList()) {
      Drawn d;
      d.path = g->object().Path();
      d.rect = g->rectTransform() ? g->rectTransform()->ScreenRect() : engine::Rect{};
      d.color = g->color;
      auto* image = dynamic_cast<engine::Image*>(g);
      auto* text = dynamic_cast<engine::Text*>(g);
      d.image = image != nullptr;
      const bool textureFile = image && !image->sprite.empty() &&
                               (fs::exists(content_ / "textures" / (image->sprite + ".png")) ||
                                fs::exists(content_ / "textures" / (image->sprite + ".jpg")) ||
                                generated.count(image->sprite));
      d.round = image && discs.count(image->sprite) > 0;
      d.plain = image && (!textureFile || d.round) && image->fillAmount >= 1;
      d.visible = g->color.a > 0.01f && (image || (text && !text->text.empty()));
      d.cover = text ? TextBox(*text, d.rect) : d.rect;
      layout.graphics.push_back(d);
    }
    layout.hasTouchController = engine::Runtime::Get().FindObjectOfType<Korvath::MobileInputController>() != nullptr;
    engine::ResetServices();
    return layout;
  }

  /// A point inside graphic `i` that no graphic drawn after it covers, if there is one.
  static std::optional<engine::Vec2> OpenPoint(const Layout& l, std::size_t i) {
    const engine::Rect r = l.graphics[i].rect;
    if (r.width < 8 || r.height < 8) return std::nullopt;
    // The centre first, then a grid that reaches to 3 pixels inside the edges.
    std::vector<engine::Vec2> candidates{{std::floor(r.x + r.width / 2) + 0.5f, std::floor(r.y + r.height / 2) + 0.5f}};
    for (int gy = 0; gy <= 8; ++gy) {
      for (int gx = 0; gx <= 8; ++gx) {
        candidates.push_back({std::floor(r.x + 3 + (r.width - 7) * static_cast<float>(gx) / 8.0f) + 0.5f,
                              std::floor(r.y + 3 + (r.height - 7) * static_cast<float>(gy) / 8.0f) + 0.5f});
      }
    }
    const engine::Vec2 centre = r.Center();
    for (const engine::Vec2& p : candidates) {
      // A round face is its colour only well inside its circle (its rim is darker, its corners empty).
      if (l.graphics[i].round && std::hypot(p.x - centre.x, p.y - centre.y) > 0.4f * std::min(r.width, r.height)) continue;
      bool covered = false;
      for (std::size_t j = i + 1; j < l.graphics.size() && !covered; ++j) {
        const Drawn& o = l.graphics[j];
        if (!o.visible) continue;
        // A margin of two pixels against the edges of text glyphs and of rounding.
        const engine::Rect m{o.cover.x - 2, o.cover.y - 2, o.cover.width + 4, o.cover.height + 4};
        covered = m.Contains(p);
      }
      if (!covered) return p;
    }
    return std::nullopt;
  }

  static bool Covered(const Layout& l, engine::Vec2 p) {
    for (const Drawn& d : l.graphics) {
      if (!d.visible) continue;
      const engine::Rect m{d.cover.x - 1, d.cover.y - 1, d.cover.width + 2, d.cover.height + 2};
      if (m.Contains(p)) return true;
    }
    return false;
  }

  static int Level(float v) { return static_cast<int>(std::lround(engine::Clamp01(v) * 255.0f)); }

  /// Every opaque plain image shows in its own colour. Returns how many were checked.
  static int ExpectHud(const Layout& l, const Picture& pic) {
    int checked = 0;
    for (std::size_t i = 0; i < l.graphics.size(); ++i) {
      const Drawn& d = l.graphics[i];
      if (!d.plain || d.color.a < 0.99f) continue;
      auto p = OpenPoint(l, i);
      if (!p) continue;
      const uint8_t* px = pic.At(p->x, p->y);
      const int want[3] = {Level(d.color.r), Level(d.color.g), Level(d.color.b)};
      for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(px[c], want[c], 6) << d.path << " at " << p->x << ", " << p->y << " channel " << c;
      }
      ++checked;
    }
    return checked;
  }

  /// Where no UI covers the picture, the world shows: a good part of the screen in many colours,
  /// not one flat fill.
  static void ExpectWorld(const Layout& l, const Picture& pic) {
    std::map<int, int> colours;
    int open = 0;
    for (int y = 0; y < pic.height; y += 3) {
      for (int x = 0; x < pic.width; x += 3) {
        const engine::Vec2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
        if (Covered(l, p)) continue;
        const uint8_t* px = pic.At(p.x, p.y);
        ++colours[(px[0] >> 4) << 8 | (px[1] >> 4) << 4 | (px[2] >> 4)];
        ++open;
      }
    }
    const int all = ((pic.width + 2) / 3) * ((pic.height + 2) / 3);
    ASSERT_GT(open, all / 5) << "the UI covers nearly all of the screen";
    int most = 0;
    for (const auto& [c, n] : colours) most = std::max(most, n);
    EXPECT_GE(colours.size(), 12u) << "the world area is nearly blank";
    EXPECT_LT(most, open * 9 / 10) << "one colour fills the world area";
  }

  /// Translucent controls of the touch picture are their colours blended, in draw order, over the
  /// desktop picture's world at the same place. Returns how many were checked.
  static int ExpectBlended(const Layout& touch, const Picture& touchPic, const Layout& desktop,
                           const Picture& desktopPic) {
    int checked = 0;
    for (std::size_t i = 0; i < touch.graphics.size(); ++i) {
      const Drawn& d = touch.graphics[i];
      if (!d.plain || d.color.a < 0.1f || d.color.a >= 0.99f) continue;
      auto p = OpenPoint(touch, i);
      if (!p || Covered(desktop, *p)) continue;
      // What lies under it must be plain images too, or the blend cannot be worked out.
      bool known = true;
      float want[3];
      const uint8_t* under = desktopPic.At(p->x, p->y);
      for (int k = 0; k < 3; ++k) want[k] = static_cast<float>(under[k]);
      for (std::size_t j = 0; j <= i && known; ++j) {
        const Drawn& o = touch.graphics[j];
        if (!o.visible || !o.cover.Contains(*p)) continue;
        if (!o.plain) {
          known = false;
          break;
        }
        const float c[3] = {o.color.r, o.color.g, o.color.b};
        for (int k = 0; k < 3; ++k) want[k] = o.color.a * 255.0f * c[k] + (1 - o.color.a) * want[k];
      }
      if (!known) continue;
      const uint8_t* over = touchPic.At(p->x, p->y);
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(over[k], want[k], 8) << d.path << " at " << p->x << ", " << p->y << " channel " << k;
      }
      ++checked;
    }
    return checked;
  }

  static int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

  static fs::path root_;
  static fs::path content_;
};

fs::path WindowTest::root_;
fs::path WindowTest::content_;

TEST_F(WindowTest, TheWorldAndTheHudShowAndTheTouchLayoutBlendsOverThem) {
  const PlayRun desktop = Play("desktop", {"--scene", "window_check", "--window", "960x540", "--seconds", "1",
                                       "--screenshot", "$SHOT"});
  ASSERT_EQ(desktop.exitCode, 0) << desktop.output;
  ASSERT_TRUE(desktop.picture.ok()) << desktop.output;
  EXPECT_EQ(desktop.picture.width, 960);
  EXPECT_EQ(desktop.picture.height, 540);
  // A missing sound card is one line, not a stop; a present one is one line too.
  EXPECT_EQ(Count(desktop.output, "Audio: no audio device") + Count(desktop.output, "Audio: sound through"), 1)
      << desktop.output;
  EXPECT_EQ(desktop.output.find("ALSA lib"), std::string::npos) << desktop.output;  // the sound library's own chatter
  EXPECT_NE(desktop.output.find("summary: scene window_check, frames 60"), std::string::npos) << desktop.output;

  const Layout desktopLayout = Expected("window_check", 960, 540, 60, false);
  EXPECT_GE(ExpectHud(desktopLayout, desktop.picture), 3);
  ExpectWorld(desktopLayout, desktop.picture);

  const PlayRun touch = Play("touch", {"--scene", "window_check", "--window", "960x540", "--seconds", "1",
                                   "--screenshot", "$SHOT", "--touch"});
  ASSERT_EQ(touch.exitCode, 0) << touch.output;
  ASSERT_TRUE(touch.picture.ok()) << touch.output;
  const Layout touchLayout = Expected("window_check", 960, 540, 60, true);
  ASSERT_TRUE(touchLayout.hasTouchController);
  EXPECT_GE(ExpectHud(touchLayout, touch.picture), 3);
  EXPECT_GE(ExpectBlended(touchLayout, touch.picture, desktopLayout, desktop.picture), 8);
}

// Full screen is the whole screen, the drawing and the HUD's layout alike, also where no window
// manager resizes the window (the virtual X server has none).
TEST_F(WindowTest, FullScreenDrawsTheWorldAndTheHudOverTheWholeScreen) {
  const PlayRun r = Play("fullscreen", {"--scene", "window_check", "--fullscreen", "--seconds", "1", "--screenshot", "$SHOT"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  ASSERT_TRUE(r.picture.ok()) << r.output;
  ASSERT_EQ(r.picture.width, 1920);
  ASSERT_EQ(r.picture.height, 1080);
  const Layout layout = Expected("window_check", 1920, 1080, 60, false);
  EXPECT_GE(ExpectHud(layout, r.picture), 3);
  ExpectWorld(layout, r.picture);
  // Every band of the screen shows the world, the top one too (not the black of an undrawn buffer).
  for (int band = 0; band < 4; ++band) {
    std::set<int> colours;
    for (int y = band * 270; y < (band + 1) * 270; y += 5) {
      for (int x = 0; x < 1920; x += 5) {
        const uint8_t* px = r.picture.At(static_cast<float>(x), static_cast<float>(y));
        colours.insert((px[0] >> 4) << 8 | (px[1] >> 4) << 4 | (px[2] >> 4));
      }
    }
    EXPECT_GE(colours.size(), 3u) << "the band " << band << " of four from the bottom is one flat fill";
  }
}

TEST_F(WindowTest, OpenGlEsDrawsTheWorldAndTheHudAndATimedemoPrintsItsFigures) {
  const PlayRun es = Play("gles", {"--scene", "window_check", "--window", "960x540", "--seconds", "1", "--screenshot",
                                   "$SHOT", "--gles"});
  ASSERT_EQ(es.exitCode, 0) << es.output;
  ASSERT_TRUE(es.picture.ok()) << es.output;
  EXPECT_NE(es.output.find("OpenGL ES"), std::string::npos) << es.output;
  const Layout layout = Expected("window_check", 960, 540, 60, false);
  EXPECT_GE(ExpectHud(layout, es.picture), 3);
  ExpectWorld(layout, es.picture);

  // A timedemo runs to its timeline's last event at fixed steps and prints the figures.
  const fs::path timeline = root_ / "timedemo.txt";
  std::ofstream(timeline) << "0.5 mouse delta 10 0\n1.0 mouse delta -10 0\n";
  const PlayRun demo = Play("timedemo", {"--scene", "window_check", "--window", "640x360", "--no-shadows",
                                         "--timedemo", timeline.string()});
  ASSERT_EQ(demo.exitCode, 0) << demo.output;
  const std::size_t at = demo.output.find("timedemo: ");
  ASSERT_NE(at, std::string::npos) << demo.output;
  const std::string line = demo.output.substr(at, demo.output.find('\n', at) - at);
  EXPECT_NE(line.find("640x360"), std::string::npos) << line;
  EXPECT_NE(line.find("shadows off: frames 60, mean "), std::string::npos) << line;
  for (const char* figure : {"p50 ", "p95 ", "p99 "}) EXPECT_NE(line.find(figure), std::string::npos) << line;
}

TEST_F(WindowTest, TheModulesDemoShowsItsUi) {
  const PlayRun r = Play("modules", {"--scene", "modules_demo", "--seconds", "1", "--screenshot", "$SHOT",
                                 "--input", "input/modules_demo.txt"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  ASSERT_TRUE(r.picture.ok()) << r.output;
  const Layout l = Expected("modules_demo", 1280, 720, 60, false, (content_ / "input/modules_demo.txt").string());
  // The background, the slider and its fill, the check mark and the handle (the button and the
  // toggle are hidden under their label and check mark).
  EXPECT_GE(ExpectHud(l, r.picture), 4);
}

TEST_F(WindowTest, TheDesktopHostShowsARewardedVideoAndAnswersWhenItEnds) {
  // A video asked at 0.3 s ends after its 5 s and rewards; a second one is on screen at the end.
  const fs::path timeline = root_ / "videos.txt";
  std::ofstream(timeline) << "0.3 host UIData ShowVideo 2\n6.0 host UIData ShowVideo 6\n";
  const PlayRun r = Play("video", {"--scene", "Menu", "--seconds", "6.5", "--screenshot", "$SHOT", "--input",
                                   timeline.string()});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("DesktopHost: video \"2\" watched"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("DesktopHost: rewarded video \"6\""), std::string::npos) << r.output;
  ASSERT_TRUE(r.picture.ok()) << r.output;
  // The skip button at the lower right and the video's picture in the middle.
  const uint8_t* skip = r.picture.At(1280 - 32 - 20, 32 + 10);
  EXPECT_NEAR(skip[0], 72, 6);
  EXPECT_NEAR(skip[2], 86, 6);
  const uint8_t* video = r.picture.At(640, 720 * 0.55f);
  EXPECT_GT(video[2], video[0] + 40) << "the blue picture of the video";
}

TEST_F(WindowTest, ThePlaySceneShowsTheWorldAndTheHud) {
  if (!fs::exists(content_ / "scenes/Play.json")) GTEST_SKIP() << "there is no play scene (data/scenes/Play.json) yet";
  const std::string walk = (kSource / "tests/window/play_walk.txt").string();
  const PlayRun r = Play("play", {"--scene", "Play", "--seconds", "2", "--screenshot", "$SHOT", "--input", walk});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  ASSERT_TRUE(r.picture.ok()) << r.output;
  const Layout l = Expected("Play", 1280, 720, 120, false, walk);
  EXPECT_GE(ExpectHud(l, r.picture), 1);
  ExpectWorld(l, r.picture);

  // Under OpenGL ES the same run draws the same picture: the shaders mean the same in both.
  const PlayRun es = Play("play-gles", {"--scene", "Play", "--seconds", "2", "--screenshot", "$SHOT", "--input", walk,
                                    "--gles"});
  ASSERT_EQ(es.exitCode, 0) << es.output;
  ASSERT_TRUE(es.picture.ok()) << es.output;
  EXPECT_NE(es.output.find("OpenGL ES"), std::string::npos) << es.output;
  EXPECT_GE(ExpectHud(l, es.picture), 1);
  ExpectWorld(l, es.picture);
  ASSERT_EQ(es.picture.width, r.picture.width);
  ASSERT_EQ(es.picture.height, r.picture.height);
  int same = 0;
  for (int y = 0; y < r.picture.height; ++y) {
    for (int x = 0; x < r.picture.width; ++x) {
      const uint8_t* a = r.picture.At(x, y);
      const uint8_t* b = es.picture.At(x, y);
      int worst = 0;
      for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int{a[k]} - int{b[k]}));
      if (worst <= 12) ++same;
    }
  }
  EXPECT_GE(same, r.picture.width * r.picture.height * 98 / 100) << "the OpenGL ES picture differs from the desktop one";

  const Layout touchLayout = Expected("Play", 1280, 720, 120, true, walk);
  if (!touchLayout.hasTouchController) return;  // the scene has no touch controls to look at
  const PlayRun t = Play("play-touch", {"--scene", "Play", "--seconds", "2", "--screenshot", "$SHOT", "--input", walk,
                                    "--touch"});
  ASSERT_EQ(t.exitCode, 0) << t.output;
  ASSERT_TRUE(t.picture.ok()) << t.output;
  ExpectHud(touchLayout, t.picture);
}

TEST_F(WindowTest, ThePlayerAndTheSoldiersAreDrawnAsPeopleAndTheDeadOneLiesOnTheGround) {
  const std::string timeline = (kSource / "tests/window/figures_check.txt").string();
  const PlayRun r = Play("figures", {"--scene", "figures_check", "--seconds", "2.5", "--screenshot", "$SHOT", "--input",
                                     timeline});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  ASSERT_TRUE(r.picture.ok()) << r.output;

  // Where the bodies are: the same run headless, its bones seen through the same camera.
  engine::SetContentDirectory(content_);
  engine::SetScreenSize(1280, 720);
  engine::log::ScopedCapture quiet;
  engine::Runtime::Reset();
  ASSERT_TRUE(engine::Runtime::Get().LoadScene("figures_check"));
  engine::InputSystem::Get().SetBackend(
      std::make_unique<engine::ScriptedInputBackend>(engine::LoadInputTimeline(timeline), false));
  for (int i = 0; i < 150; ++i) engine::Runtime::Get().Step(1.0f / 60.0f);
  const engine::Camera* camera = engine::Camera::main();
  ASSERT_NE(camera, nullptr);
  auto figureOf = [](const std::string& name) {
    engine::SceneObject* o = engine::Runtime::Get().FindByName(name);
    return o ? o->GetComponentInChildren<engine::CharacterFigure>() : nullptr;
  };
  auto pixel = [&](engine::Vec3 world) {
    const engine::Vec3 p = camera->WorldToScreenPoint(world);
    const uint8_t* px = r.picture.At(p.x, p.y);
    return std::array<int, 3>{px[0], px[1], px[2]};
  };
  auto chest = [](const engine::CharacterFigure& f) {
    const engine::Transform* b = f.Bone("Spine1");
    return b->position() + b->up() * 0.14f;
  };
  engine::CharacterFigure* player = figureOf("Player");
  engine::CharacterFigure* soldier = figureOf("Soldier");
  engine::CharacterFigure* dead = figureOf("DyingSoldier");
  ASSERT_TRUE(player && soldier && dead);

  const auto blue = pixel(chest(*player));
  EXPECT_GT(blue[2], blue[0] + 40) << "the player's blue uniform on its chest";
  const engine::Transform* head = player->Bone("Head");
  const auto face = pixel(head->position() + head->up() * 0.12f);
  EXPECT_GT(face[0], face[2] + 30) << "the player's face";
  engine::Transform* gunPart = engine::Runtime::Get().FindByName("Player")->transform().Find("Spine/RightHand");
  ASSERT_NE(gunPart, nullptr);
  const auto gun = pixel(gunPart->TransformPoint({0, 0.02f, 0.12f}));
  EXPECT_LT(gun[0] + gun[1] + gun[2], 260) << "the dark rifle in the player's hands";

  const auto olive = pixel(chest(*soldier));
  EXPECT_GT(olive[1], olive[2] + 10) << "the standing soldier's olive uniform";
  EXPECT_GE(olive[0], olive[2]);

  EXPECT_LT(dead->Bone("Hips")->position().y, 0.3f) << "the dead soldier lies on the ground";
  const auto lying = pixel(chest(*dead));
  EXPECT_GT(lying[1], lying[2] + 5) << "its uniform, down on the ground";
  const auto above = pixel(dead->transform().position() + engine::Vec3{0, 1.3f, 0});
  EXPECT_FALSE(above[1] > above[2] + 10 && above[0] >= above[2]) << "no one stands where it stood";
}

TEST_F(WindowTest, TheZombieScenarioDrawsItsTerrainInItsLayersColoursAndTheGunInTheLowerRight) {
  const PlayRun r = Play("demo", {"--scene", "demo", "--seconds", "1", "--screenshot", "$SHOT"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  ASSERT_TRUE(r.picture.ok()) << r.output;
  EXPECT_EQ(r.output.find("no texture file"), std::string::npos) << "every terrain layer has a texture recipe\n" << r.output;

  engine::SetContentDirectory(content_);
  engine::SetScreenSize(1280, 720);
  engine::log::ScopedCapture quiet;
  engine::Runtime::Reset();
  ASSERT_TRUE(engine::Runtime::Get().LoadScene("demo"));
  for (int i = 0; i < 60; ++i) engine::Runtime::Get().Step(1.0f / 60.0f);
  const engine::Camera* camera = engine::Camera::main();
  ASSERT_NE(camera, nullptr);
  // Open meadow 6 m ahead and to the left, away from the props and the pads.
  const engine::Vec3 ground = camera->WorldToScreenPoint({-4, 0, 6});
  const uint8_t* px = r.picture.At(ground.x, ground.y);
  EXPECT_GT(px[1], px[0] + 8) << "the meadow is green, not a pale grey";
  EXPECT_GT(px[1], px[2] + 8);
  EXPECT_LT(px[0] + px[1] + px[2], 300) << "the meadow is drawn in its own colour, not a light tint";

  // The gun's parts stay right of and below the aim point and cover a small part of the view.
  engine::SceneObject* arms = engine::Runtime::Get().FindByName("ArmsModel");
  ASSERT_NE(arms, nullptr);
  float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
  for (const char* part : {"Receiver", "Barrel", "Handguard", "Magazine", "Stock", "Sight"}) {
    engine::Transform* t = arms->transform().Find(part);
    ASSERT_NE(t, nullptr) << part;
    for (float cx : {-0.5f, 0.5f})
      for (float cy : {-0.5f, 0.5f})
        for (float cz : {-0.5f, 0.5f}) {
          const engine::Vec3 p = camera->WorldToScreenPoint(t->TransformPoint({cx, cy, cz}));
          left = std::min(left, p.x);
          right = std::max(right, p.x);
          bottom = std::min(bottom, p.y);
          top = std::max(top, p.y);
        }
  }
  EXPECT_GT(left, 1280 * 0.5f) << "the gun is right of the aim point";
  EXPECT_LT(top, 720 * 0.42f) << "the gun is below the aim point";
  right = std::min(right, 1280.0f);
  bottom = std::max(bottom, 0.0f);
  EXPECT_LT((right - left) * (top - bottom), 1280 * 720 * 0.08f) << "the gun's box covers under 8% of the view";
  engine::Runtime::Reset();
}

// Point lights light what they reach: the red lamp, far smaller than the floor under it, lights a
// round pool (drawn in a pass of its own inside its reach's rectangle); the green lamp lights the
// crate beside it and not the one alike 4 m away. Seen from 10 m straight above: 47.6 pixels a metre,
// world +x to the right and +z up the screen.
TEST_F(WindowTest, PointLightsLightWhatTheyReach) {
  const PlayRun r = Play("lights", {"--scene", "lights_check", "--window", "960x540", "--seconds", "0.5",
                                    "--screenshot", "$SHOT"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  ASSERT_TRUE(r.picture.ok()) << r.output;
  auto at = [&](int x, int y) {
    const uint8_t* p = r.picture.At(x, y);
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  const auto floor = at(480, 100);  // 5 m from both lamps
  const auto under = at(290, 270);  // under the red lamp
  EXPECT_GT(under[0], floor[0] + 100);
  for (const auto& [x, y] : {std::pair{361, 270}, std::pair{219, 270}, std::pair{290, 199}, std::pair{290, 341}}) {
    const auto p = at(x, y);  // 1.5 m from under the lamp
    EXPECT_GT(p[0], floor[0] + 20) << x << ", " << y;
    EXPECT_LT(p[0], under[0] - 40) << x << ", " << y;
    EXPECT_NEAR(p[1], floor[1], 10) << x << ", " << y;
  }
  const auto nearCrate = at(685, 270), farCrate = at(668, 119);  // their tops
  EXPECT_GT(nearCrate[1], nearCrate[0] + 60);
  EXPECT_NEAR(farCrate[1], farCrate[0], 12);
}

TEST_F(WindowTest, WithoutADisplayItSaysToUseXvfbRun) {
  const PlayRun r = Play("nodisplay", {"--scene", "window_check", "--seconds", "1", "--screenshot", "$SHOT"},
                     /*withDisplay=*/false);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.output.find("xvfb-run"), std::string::npos) << r.output;
  EXPECT_FALSE(r.picture.ok());
}

TEST_F(WindowTest, BadOptionsAreUsageErrors) {
  EXPECT_EQ(Play("opt1", {"--screenshot", "$SHOT"}, false).exitCode, 2);
  EXPECT_EQ(Play("opt2", {"--window", "wide"}, false).exitCode, 2);
  EXPECT_EQ(Play("opt3", {"--seconds", "-1"}, false).exitCode, 2);
  EXPECT_EQ(Play("opt4", {"--input", "no/such/file.txt"}, false).exitCode, 2);
}

}  // namespace
