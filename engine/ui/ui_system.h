#pragma once
// The UI of the current runtime: lays out every canvas, keeps the draw order, and routes the
// frame's pointers (from the input system) to the UI objects under them.
//
// Draw order: root canvases by sortingOrder, then in the order they were created (first
// activated, for a canvas that starts hidden); inside a canvas, the
// hierarchy depth first, a parent before its children, earlier siblings before later ones. Later
// means on top, and the topmost graphic that accepts hits takes the pointer (see pointer.h).
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphics.h"
#include "engine/ui/pointer.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_navigation.h"

namespace engine {

class UiSystem : public System {
 public:
  /// The current runtime's UI system.
  static UiSystem& Get();

  SystemOrder order() const override { return SystemOrder::Ui; }
  void PollInput(float frameTime) override;
  void EndOfFrame() override { RefreshLayout(); }
  void SceneUnloading() override { presses_.clear(); }

  /// Active, enabled root canvases, bottom first.
  std::vector<Canvas*> Canvases() const;
  /// Called by a canvas when it wakes.
  void AddCanvas(Canvas* canvas) { canvases_.push_back(canvas); }
  /// Shown graphics in draw order, bottom first.
  std::vector<Graphic*> DrawList() const;
  /// The topmost graphic under `screenPoint` that accepts hits, or nullptr.
  Graphic* Raycast(Vec2 screenPoint) const;
  /// The object that receives the pointer events of a hit on `graphic`, or nullptr.
  SceneObject* HandlerObjectFor(Graphic* graphic) const;
  /// Lays out the trees of all canvases top-down.
  void RefreshLayout();
  /// Routes one pointer event now (the input phase does this for every pointer of the frame).
  void HandlePointer(const PointerInput& pointer);
  /// The object holding pointer `pointerId`'s press, or nullptr.
  SceneObject* PressedObject(int pointerId) const;
  /// The game controller's focus and clicks (ui_navigation.h), run after the pointers.
  const UiNavigation& navigation() const { return navigation_; }

  /// An object by its path from a root object: "Canvas/Pause/Button". nullptr when absent.
  static SceneObject* FindByPath(std::string_view path);
  /// The screen centre of the UI object at `path`, for a scripted click. False with the reason
  /// in `problem` when there is no such active object with a RectTransform.
  static bool ClickPoint(std::string_view path, Vec2& point, std::string& problem);

 private:
  struct Press {
    Ref<SceneObject> target;
    Vec2 pressPosition;
    Vec2 last;
  };
  /// Calls `fn` on every enabled pointer handler of `o`, each inside the guard.
  template <class Fn>
  void Deliver(SceneObject* o, Fn fn);
  /// Lays out `o` and the tree below it; `parentFresh`: `o`'s parent was laid out just before.
  static void LayOut(SceneObject& o, bool parentFresh);

  std::map<int, Press> presses_;
  UiNavigation navigation_;
  mutable std::vector<Ref<Canvas>> canvases_;  // every canvas that woke, in that order
};

}  // namespace engine
