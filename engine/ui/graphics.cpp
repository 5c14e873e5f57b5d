/*
 * Checks graphics when they wake and decides whether a pointer hits them. Image and Text run the
 * base check first, then report an unusable field value and replace it. Raycast builds on IsShown,
 * so a hidden graphic takes no hits.
 */
#include "engine/ui/graphics.h"

#include <cmath>

namespace engine {

KORVATH_REGISTER(Graphic) { t.Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget); }

void Graphic::Awake() {
  if (!rectTransform()) {
    ReportError("no RectTransform; the graphic is not drawn and receives no pointer hits.");
  }
}

bool Graphic::IsShown() const { return isActiveAndEnabled() && rectTransform() != nullptr; }

bool Graphic::Raycast(Vec2 screenPoint) const {
  if (!raycastTarget || !IsShown()) return false;
  // ScreenRect is the upright box round the four corners, so for a rotated graphic that box
  // decides the hit.
  return rectTransform()->ScreenRect().Contains(screenPoint);
}

KORVATH_REGISTER(Image) {
  t.Base<Graphic>().Field("sprite", &Image::sprite).Field("fillAmount", &Image::fillAmount);
}

void Image::Awake() {
  Graphic::Awake();
  if (!std::isfinite(fillAmount) || fillAmount < 0 || fillAmount > 1) {
    ReportError("fillAmount must lie in 0..1, not " + std::to_string(fillAmount) + "; it is clamped.");
    // Out-of-range numbers go to the nearer end, 1.5 to 1 and -0.2 to 0, while NaN or infinity
    // falls back to the full image.
    fillAmount = std::isfinite(fillAmount) ? Clamp01(fillAmount) : 1.0f;
  }
}

const std::vector<std::pair<const char*, TextAnchor>>& EnumNames<TextAnchor>::list() {
  static const std::vector<std::pair<const char*, TextAnchor>> names = {
      {"UpperLeft", TextAnchor::UpperLeft},     {"UpperCenter", TextAnchor::UpperCenter},
      {"UpperRight", TextAnchor::UpperRight},   {"MiddleLeft", TextAnchor::MiddleLeft},
      {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
      {"LowerLeft", TextAnchor::LowerLeft},     {"LowerCenter", TextAnchor::LowerCenter},
      {"LowerRight", TextAnchor::LowerRight}};
  return names;
}

KORVATH_REGISTER(Text) {
  t.Base<Graphic>().Field("text", &Text::text).Field("fontSize", &Text::fontSize).Field("alignment", &Text::alignment);
}

void Text::Awake() {
  Graphic::Awake();
  if (fontSize <= 0) {
    ReportError("fontSize must be above 0, not " + std::to_string(fontSize) + "; 14 is used.");
    fontSize = 14;
  }
}

}  // namespace engine
