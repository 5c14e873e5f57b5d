#pragma once
// What the UI draws: images and text labels. Each sits on an object with a RectTransform under a
// canvas; the window app draws them in hierarchy order (later siblings on top), headless runs
// only lay them out and route pointers to them.
#include <string>

#include "engine/ui/rect_transform.h"

namespace engine {

/// Base of everything the UI draws.
class Graphic : public Component {
  KORVATH_COMPONENT(Graphic)
 public:
  Color color = Color::White();
  bool raycastTarget = true;  // accepts pointer hits

  void Awake() override;

  /// The rectangle on the graphic's own object, or nullptr.
  RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }
  /// True when the graphic takes part (object active, component enabled, has a rectangle).
  bool IsShown() const;
  /// True when a pointer at `screenPoint` hits it: shown, accepts hits, inside its screen rectangle.
  bool Raycast(Vec2 screenPoint) const;
};

/// A picture: a sprite or texture by name, tinted by the colour.
class Image : public Graphic {
  KORVATH_COMPONENT(Image)
 public:
  std::string sprite;     // texture name; empty draws a plain rectangle in the colour
  float fillAmount = 1;   // 0..1, the part drawn from the left (bars)
  void Awake() override;
};

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

template <>
struct EnumNames<TextAnchor> {
  static const std::vector<std::pair<const char*, TextAnchor>>& list();
};

/// A text label (UTF-8).
class Text : public Graphic {
  KORVATH_COMPONENT(Text)
 public:
  std::string text;
  int fontSize = 14;  // canvas units
  TextAnchor alignment = TextAnchor::UpperLeft;
  void Awake() override;
};

}  // namespace engine
