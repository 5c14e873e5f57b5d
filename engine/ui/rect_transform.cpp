/*
 * Computes UI rectangles from anchors, pivot and size, and writes the resulting positions into the
 * Transforms. Layout is done on demand: reading a rectangle refreshes its parent rectangles first,
 * up to the root canvas, which centres itself on the screen and scales canvas units to pixels.
 * Refresh remembers the position it wrote, so that a later move through the Transform is
 * recognised and taken over into anchoredPosition.
 */
#include "engine/ui/rect_transform.h"

#include <cmath>

#include "engine/platform/screen.h"
#include "engine/ui/ui_system.h"

namespace engine {

KORVATH_REGISTER(RectTransform) {
  t.Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot)
      .Field("anchoredPosition", &RectTransform::anchoredPosition)
      .Field("sizeDelta", &RectTransform::sizeDelta);
}

void RectTransform::Awake() { Refresh(false); }

Rect RectTransform::rect() {
  Refresh(false);
  return rect_;
}

Rect RectTransform::ScreenRect() {
  Refresh(false);
  const Transform& t = transform();
  // All four corners are needed, since under rotation any of them can be the outermost. Below a
  // root canvas the results are screen pixels, because ApplyLayout centres and scales the canvas
  // to match.
  Vec3 corners[4] = {t.TransformPoint({rect_.x, rect_.y, 0}), t.TransformPoint({rect_.x + rect_.width, rect_.y, 0}),
                     t.TransformPoint({rect_.x, rect_.y + rect_.height, 0}),
                     t.TransformPoint({rect_.x + rect_.width, rect_.y + rect_.height, 0})};
  float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
  for (const Vec3& c : corners) {
    minX = std::min(minX, c.x);
    maxX = std::max(maxX, c.x);
    minY = std::min(minY, c.y);
    maxY = std::max(maxY, c.y);
  }
  return {minX, minY, maxX - minX, maxY - minY};
}

Canvas* RectTransform::canvas() const {
  Canvas* found = nullptr;
  for (const Transform* t = &transform(); t; t = t->parent()) {
    if (auto* c = t->object().GetComponent<Canvas>()) found = c;  // the outermost one is the root
  }
  return found;
}

void RectTransform::SetAnchoredPosition(Vec2 p) {
  // Takes in any pending move through the Transform first; otherwise the second Refresh would
  // treat that move as newer and overwrite p. The second call can skip the parent, which has just
  // been refreshed.
  Refresh(false);
  anchoredPosition = p;
  Refresh(true);
}

void RectTransform::SetSizeDelta(Vec2 s) {
  sizeDelta = s;
  // One Refresh is enough here: the size does not enter the position, so a pending move cannot
  // undo it.
  Refresh(false);
}

// Gives the parent's rectangle in the parent's own coordinates. `parentFresh` skips the climb when
// the caller has already refreshed the parent. False means there is nothing to anchor to, and
// Refresh then counts the parent size as zero.
bool RectTransform::ParentRect(Rect& out, bool parentFresh) {
  Transform* pt = transform().parent();
  if (!pt) return false;
  SceneObject& po = pt->object();
  if (auto* prt = po.GetComponent<RectTransform>()) {
    if (!parentFresh) prt->Refresh(false);
    out = prt->rect_;
    return true;
  }
  if (auto* c = po.GetComponent<Canvas>(); c && c->isRootCanvas()) {
    c->ApplyLayout();
    out = c->rect();
    return true;
  }
  return false;
}

void RectTransform::Refresh(bool parentFresh) {
  if (!alive()) return;
  Transform& t = transform();
  if (auto* c = object().GetComponent<Canvas>(); c && c->isRootCanvas()) {
    // The canvas drives its own rectangle: the whole screen.
    c->ApplyLayout();
    rect_ = c->rect();
    anchoredPosition = {};
    laidOut_ = true;
    writtenLocal_ = t.localPosition();
    writtenOffset_ = {};
    return;
  }
  Rect parent;
  bool hasParent = ParentRect(parent, parentFresh);
  Vec2 parentSize = hasParent ? Vec2{parent.width, parent.height} : Vec2{};
  // The span is the share of the parent that is stretched over, and sizeDelta is added to it. In
  // an 800 x 600 parent, anchors (0,0) to (1,0) with sizeDelta (-20,40) give 780 x 40. With a
  // centred pivot and the parent's corner at (-400,-300), the offset is (0,-300).
  Vec2 span = anchorMax - anchorMin;
  Vec2 size{parentSize.x * span.x + sizeDelta.x, parentSize.y * span.y + sizeDelta.y};
  Vec2 offset;
  if (hasParent) {
    offset = {parent.x + parentSize.x * (anchorMin.x + span.x * pivot.x),
              parent.y + parentSize.y * (anchorMin.y + span.y * pivot.y)};
  }
  const Transform* pt = t.parent();
  // The parent is remembered by slot and generation, not by pointer; both must match for it to
  // count as the same one.
  uint32_t slot = pt ? pt->slot() : 0, generation = pt ? pt->generation() : 0;
  Vec3 local = t.localPosition();
  if (laidOut_ && !(local == writtenLocal_)) {
    // Moved through its Transform since the last layout: keep where it was put.
    bool sameParent = slot == parentSlot_ && generation == parentGeneration_;
    // The move was made relative to the offset of the last layout, so that one is subtracted even
    // if the parent has resized since. With old offset 100 and a move to 130, anchoredPosition is
    // 30; a new offset of 150 then puts it at 180. Under a new parent the old offset means
    // nothing, so the current one is used.
    Vec2 base = sameParent ? writtenOffset_ : offset;
    anchoredPosition = {local.x - base.x, local.y - base.y};
  }
  // Layout sets x and y only; a depth given through the Transform is kept.
  Vec3 want{offset.x + anchoredPosition.x, offset.y + anchoredPosition.y, local.z};
  if (!(want == local)) t.SetLocalPosition(want);
  writtenLocal_ = want;
  writtenOffset_ = offset;
  parentSlot_ = slot;
  parentGeneration_ = generation;
  laidOut_ = true;
  // The pivot is the origin: size 200 x 50 with pivot (0.5, 0) gives x -100 and y 0.
  rect_ = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

// Returns false and leaves `local` untouched when there is no usable point: a scale near zero
// cannot be inverted, and a plane seen edge-on is not met by the line of sight.
bool ScreenPointToLocalPointInRectangle(RectTransform& rect, Vec2 screenPoint, Vec2& local) {
  rect.RefreshLayout();
  const Transform& t = rect.transform();
  Vec3 scale = t.lossyScale();
  if (std::fabs(scale.x) < 1e-9f || std::fabs(scale.y) < 1e-9f) return false;
  // The line of sight runs along +z through the screen point; meet it with the rectangle's plane.
  Vec3 normal = t.rotation() * Vec3::Forward();
  if (std::fabs(normal.z) < 1e-6f) return false;
  Vec3 pivot = t.position();
  Vec3 origin{screenPoint.x, screenPoint.y, pivot.z};
  // For an unrotated rectangle this is 0 and the hit is the screen point itself. With normal (0.6,
  // 0, 0.8) and the pivot 10 pixels to the right, it is 6 / 0.8 = 7.5.
  float along = Dot(pivot - origin, normal) / normal.z;
  Vec3 hit = origin + Vec3{0, 0, along};
  Vec3 p = t.InverseTransformPoint(hit);
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  local = {p.x, p.y};
  return true;
}

// ---- canvas -------------------------------------------------------------------------------------

const std::vector<std::pair<const char*, CanvasScaleMode>>& EnumNames<CanvasScaleMode>::list() {
  static const std::vector<std::pair<const char*, CanvasScaleMode>> names = {
      {"ConstantPixelSize", CanvasScaleMode::ConstantPixelSize},
      {"ScaleWithScreenSize", CanvasScaleMode::ScaleWithScreenSize}};
  return names;
}

KORVATH_REGISTER(Canvas) {
  t.Field("scaleMode", &Canvas::scaleMode)
      .Field("scaleFactor", &Canvas::scaleFactor)
      .Field("referenceResolution", &Canvas::referenceResolution)
      .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .Field("sortingOrder", &Canvas::sortingOrder);
}

void Canvas::Awake() {
  // Written as a negated comparison so that NaN is caught too.
  if (!(scaleFactor > 0) || !std::isfinite(scaleFactor)) {
    ReportError("scaleFactor must be above 0, not " + std::to_string(scaleFactor) + "; 1 is used.");
    scaleFactor = 1;
  }
  if (scaleMode == CanvasScaleMode::ScaleWithScreenSize && !(referenceResolution.x > 0 && referenceResolution.y > 0)) {
    ReportError("referenceResolution must be above 0 in both directions; 1280 x 720 is used.");
    referenceResolution = {1280, 720};
  }
  matchWidthOrHeight = Clamp01(matchWidthOrHeight);
  UiSystem::Get().AddCanvas(this);
  ApplyLayout();
}

float Canvas::ScaleFactor() const {
  if (scaleMode == CanvasScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1.0f;
  if (!(referenceResolution.x > 0 && referenceResolution.y > 0)) return 1;
  // Blend the width and height ratios in log space, so that doubling one and halving the other
  // cancels out at a match of 0.5.
  float logW = std::log2(static_cast<float>(ScreenWidth()) / referenceResolution.x);
  float logH = std::log2(static_cast<float>(ScreenHeight()) / referenceResolution.y);
  // A 2560 x 720 screen with reference 1280 x 720 has logs 1 and 0: match 0 gives scale 2, match 1
  // gives 1, and 0.5 gives about 1.41.
  return std::exp2(Lerp(logW, logH, matchWidthOrHeight));
}

Vec2 Canvas::size() const {
  float s = ScaleFactor();
  return {static_cast<float>(ScreenWidth()) / s, static_cast<float>(ScreenHeight()) / s};
}

Rect Canvas::rect() const {
  Vec2 sz = size();
  // The origin is the middle, matching ApplyLayout, which puts the canvas at the screen's centre.
  return {-sz.x / 2, -sz.y / 2, sz.x, sz.y};
}

bool Canvas::isRootCanvas() const {
  for (const Transform* t = transform().parent(); t; t = t->parent()) {
    if (t->object().GetComponent<Canvas>()) return false;
  }
  return true;
}

// Runs again whenever a rectangle below is refreshed, so it writes only what differs and leaves an
// unchanged Transform alone.
void Canvas::ApplyLayout() const {
  Transform& t = transform();
  float s = ScaleFactor();
  Vec3 centre{static_cast<float>(ScreenWidth()) / 2, static_cast<float>(ScreenHeight()) / 2, 0};
  if (!(t.position() == centre)) t.SetPosition(centre);
  if (!(t.rotation() == Quat::Identity())) t.SetRotation(Quat::Identity());
  if (!(t.localScale() == Vec3{s, s, 1})) t.SetLocalScale({s, s, 1});
}

}  // namespace engine
