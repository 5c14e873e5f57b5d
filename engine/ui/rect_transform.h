#pragma once
// UI rectangles and the canvas they hang under.
//
// UI space: screen pixels with the origin at the lower-left corner of the screen, x right, y up.
// A root `Canvas` covers the screen; its units are pixels divided by its scale factor. Every UI
// object carries a `RectTransform` that places it inside its parent's rectangle:
//   size            = parent size x (anchorMax - anchorMin) + sizeDelta
//   pivot position  = the point of the anchor box at the fraction `pivot`, + anchoredPosition
//                     (relative to the parent's rectangle, in canvas units)
//   rect()          = the rectangle in its own local coordinates, the pivot at (0, 0):
//                     x from -pivot.x * width to (1 - pivot.x) * width, likewise y.
// A rectangle whose pivot is its lower-right corner (pivot (1, 0)) thus runs from -width to 0 in x
// and from 0 to height in y.
//
// The layout keeps the object's Transform in step: its local position is the pivot position
// relative to the parent's pivot, and the canvas sits at the screen centre scaled by its factor,
// so a UI object's world position is its pivot in screen pixels. Moving a UI object through its
// Transform (SetPosition, SetParent keeping the world position) is taken over into
// anchoredPosition at the next layout; otherwise anchoredPosition wins and a "position" set on a
// UI object in the scene data is replaced by it. The layout is brought up to date whenever a
// rectangle is asked for, and by the UI system at the start and the end of every frame.
#include <cstdint>

#include "engine/core/runtime.h"

namespace engine {

class Canvas;

class RectTransform : public Component {
  KORVATH_COMPONENT(RectTransform)
 public:
  Vec2 anchorMin{0.5f, 0.5f};  // fractions of the parent rectangle
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};      // fraction of this rectangle
  Vec2 anchoredPosition;       // canvas units
  Vec2 sizeDelta{100, 100};    // canvas units; the size itself when both anchors coincide

  void Awake() override;

  /// The rectangle in local coordinates (canvas units): (x, y) its lower-left corner.
  Rect rect();
  /// The bounding box on the screen, in pixels.
  Rect ScreenRect();
  /// The centre of ScreenRect().
  Vec2 ScreenCentre() { return ScreenRect().Center(); }
  /// The root canvas above this rectangle (or on its own object), or nullptr.
  Canvas* canvas() const;

  /// Same as writing the fields, with the Transform updated at once.
  void SetAnchoredPosition(Vec2 p);
  void SetSizeDelta(Vec2 s);

  /// Brings this rectangle's layout (and its parents') up to date.
  void RefreshLayout() { Refresh(false); }

 private:
  friend class UiSystem;
  /// `parentFresh`: the parent chain was refreshed just before (a top-down pass).
  void Refresh(bool parentFresh);
  /// The parent's rectangle in the parent's local coordinates; false when there is none.
  bool ParentRect(Rect& out, bool parentFresh);

  bool laidOut_ = false;
  Vec3 writtenLocal_;   // local position written by the last layout
  Vec2 writtenOffset_;  // anchor reference point used by it
  uint32_t parentSlot_ = 0, parentGeneration_ = 0;
  Rect rect_;
};

/// Converts a screen point (pixels) into `rect`'s local coordinates, the same space as rect():
/// the point where the line of sight through the screen point meets the rectangle's plane.
/// Returns false, leaving `local` alone, when the rectangle is edge-on to the screen or has a
/// zero scale. Points outside the rectangle convert too.
bool ScreenPointToLocalPointInRectangle(RectTransform& rect, Vec2 screenPoint, Vec2& local);

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };

template <>
struct EnumNames<CanvasScaleMode> {
  static const std::vector<std::pair<const char*, CanvasScaleMode>>& list();
};

/// The root of a UI tree. It covers the screen; nested canvases are laid out as plain rectangles.
class Canvas : public Component {
  KORVATH_COMPONENT(Canvas)
 public:
  CanvasScaleMode scaleMode = CanvasScaleMode::ConstantPixelSize;
  float scaleFactor = 1;                 // ConstantPixelSize: pixels per canvas unit
  Vec2 referenceResolution{1280, 720};   // ScaleWithScreenSize: the design resolution
  float matchWidthOrHeight = 0;          // ScaleWithScreenSize: 0 follows the width, 1 the height
  int sortingOrder = 0;                  // canvases with a higher order are drawn and hit on top

  void Awake() override;

  /// Pixels per canvas unit for the current screen size.
  float ScaleFactor() const;
  /// Size in canvas units (the screen size divided by the scale factor).
  Vec2 size() const;
  /// Local rectangle, centred on the canvas's pivot.
  Rect rect() const;
  /// True when no canvas sits above this one.
  bool isRootCanvas() const;
  /// Places the canvas's Transform at the screen centre with the scale factor.
  void ApplyLayout() const;
};

}  // namespace engine
