/*
 * Collects the shown graphics by walking the canvas trees and routes pointers by testing them from
 * the top down. PollInput lays out first, then routes the frame's pointers, and runs the pad
 * navigation last. A press is stored under its pointer id; later moves and the release go to the
 * object pressed, wherever the pointer is by then. The draw list is not cached: each hit test
 * builds it again, so what one handler shows or hides already counts for the next pointer.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>

#include "engine/platform/log.h"
#include "engine/core/runtime_internal.h"

namespace engine {
namespace {

const SystemRegistrar kUiSystem([] { return std::make_unique<UiSystem>(); });

IPointerHandler* AsHandler(Component* c) {
  // A disabled component does not count as a handler, so the climb in HandlerObjectFor goes past
  // it to an ancestor with an enabled one.
  if (!c || !c->alive() || !c->isActiveAndEnabled()) return nullptr;
  return dynamic_cast<IPointerHandler*>(c);
}

bool HasHandler(const SceneObject& o) {
  for (const auto& c : o.components()) {
    if (AsHandler(c.get())) return true;
  }
  return false;
}

void CollectGraphics(SceneObject& o, std::vector<Graphic*>& out) {
  // An inactive object cuts off its whole subtree. Adding an object's own graphics before
  // descending is what puts parents below their children in the draw order.
  if (!o.activeInHierarchy()) return;
  for (const auto& c : o.components()) {
    if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->alive() && g->IsShown()) out.push_back(g);
  }
  for (Transform* child : o.transform().children()) CollectGraphics(child->object(), out);
}

}  // namespace

void UiSystem::LayOut(SceneObject& o, bool parentFresh) {
  if (!o.activeInHierarchy()) return;
  // The RectTransform comes first: ApplyLayout is called here only for a root canvas whose object
  // has none.
  if (auto* rt = o.GetComponent<RectTransform>()) {
    rt->Refresh(parentFresh);
  } else if (auto* canvas = o.GetComponent<Canvas>(); canvas && canvas->isRootCanvas()) {
    canvas->ApplyLayout();
  }
  // The pass goes top-down: each child finds its parent laid out already, and a rectangle's
  // refresh changes nothing above it, so no child refreshes its parents again.
  for (Transform* child : o.transform().children()) LayOut(child->object(), true);
}

UiSystem& UiSystem::Get() {
  if (auto* ui = Runtime::Get().GetSystem<UiSystem>()) return *ui;
  static UiSystem fallback;  // only if the system was never registered
  return fallback;
}

std::vector<Canvas*> UiSystem::Canvases() const {
  // Drops the references to destroyed canvases, so ref.get() below can be used without a null
  // test.
  canvases_.erase(std::remove_if(canvases_.begin(), canvases_.end(), [](const Ref<Canvas>& c) { return !c; }),
                  canvases_.end());
  std::vector<Canvas*> out;
  for (const Ref<Canvas>& ref : canvases_) {
    Canvas* c = ref.get();
    if (c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
  }
  // The sort has to be stable to keep waking order among equals: A, B, C with orders 0, 5, 0 come
  // out as A, C, B.
  std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

std::vector<Graphic*> UiSystem::DrawList() const {
  std::vector<Graphic*> out;
  for (Canvas* c : Canvases()) CollectGraphics(c->object(), out);
  return out;
}

Graphic* UiSystem::Raycast(Vec2 screenPoint) const {
  std::vector<Graphic*> list = DrawList();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if ((*it)->Raycast(screenPoint)) return *it;
  }
  return nullptr;
}

SceneObject* UiSystem::HandlerObjectFor(Graphic* graphic) const {
  if (!graphic) return nullptr;
  for (Transform* t = &graphic->transform(); t; t = t->parent()) {
    // Tested before the canvas check, so a handler on the root canvas's own object can still take
    // the event.
    if (HasHandler(t->object())) return &t->object();
    if (auto* c = t->object().GetComponent<Canvas>(); c && c->isRootCanvas()) break;  // events stay inside the canvas
  }
  return nullptr;
}

void UiSystem::RefreshLayout() {
  for (Canvas* c : Canvases()) LayOut(c->object(), false);
}

template <class Fn>
void UiSystem::Deliver(SceneObject* o, Fn fn) {
  if (!o || !o->alive()) return;
  // Handlers may add components; walk the ones present now.
  std::vector<Component*> targets;
  for (const auto& c : o->components()) targets.push_back(c.get());
  for (Component* c : targets) {
    // The handler check is made just before each call, so a component disabled by an earlier
    // handler in this loop is skipped.
    if (IPointerHandler* h = AsHandler(c)) RuntimeInternal::Guard(c, [&] { fn(*h); });
  }
}

void UiSystem::HandlePointer(const PointerInput& p) {
  switch (p.kind) {
    case PointerInput::Kind::Down: {
      SceneObject* target = HandlerObjectFor(Raycast(p.position));
      // Stored even when nothing was hit: the later moves and release then find an entry with an
      // empty target and reach nobody. A second Down with the same id replaces the first.
      presses_[p.pointerId] = Press{Ref<SceneObject>(target), p.position, p.position};
      PointerEvent e{p.pointerId, p.position, {}, p.position};
      Deliver(target, [&e](IPointerHandler& h) { h.OnPointerDown(e); });
      return;
    }
    case PointerInput::Kind::Move: {
      auto it = presses_.find(p.pointerId);
      if (it == presses_.end()) return;
      PointerEvent e{p.pointerId, p.position, p.position - it->second.last, it->second.pressPosition};
      // Updated before delivery, so each drag carries only the step since the previous one: from
      // (100, 50) to (110, 45) is (10, -5). The iterator is not used once handlers run, as they
      // may change presses_.
      it->second.last = p.position;
      Deliver(it->second.target.get(), [&e](IPointerHandler& h) { h.OnDrag(e); });
      return;
    }
    case PointerInput::Kind::Up: {
      auto it = presses_.find(p.pointerId);
      if (it == presses_.end()) return;
      Press press = it->second;
      // The press ends before any handler runs, so PressedObject() no longer reports it during
      // OnPointerUp and OnPointerClick.
      presses_.erase(it);
      PointerEvent e{p.pointerId, p.position, p.position - press.last, press.pressPosition};
      SceneObject* target = press.target.get();
      Deliver(target, [&e](IPointerHandler& h) { h.OnPointerUp(e); });
      // The hit test runs after OnPointerUp, which may have destroyed, hidden or covered the
      // target; in those cases no click follows. Releasing over another object gives no click
      // either.
      if (target && target->alive() && HandlerObjectFor(Raycast(p.position)) == target) {
        Deliver(target, [&e](IPointerHandler& h) { h.OnPointerClick(e); });
      }
      return;
    }
  }
}

void UiSystem::PollInput(float frameTime) {
  RefreshLayout();
  // A handler may push further input; route only this frame's list as it stands.
  const std::vector<PointerInput> pointers = InputSystem::Get().pointerEvents();
  for (const PointerInput& p : pointers) HandlePointer(p);
  navigation_.Frame(*this, frameTime);
}

SceneObject* UiSystem::PressedObject(int pointerId) const {
  auto it = presses_.find(pointerId);
  return it == presses_.end() ? nullptr : it->second.target.get();
}

SceneObject* UiSystem::FindByPath(std::string_view path) {
  if (path.empty()) return nullptr;
  // "Canvas/Pause/Button" splits into the root "Canvas" and the rest "Pause/Button"; without a
  // slash the whole path is the root's name.
  std::size_t slash = path.find('/');
  std::string_view root = path.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  for (SceneObject* o : Runtime::Get().objects()) {
    if (!o->alive() || o->parent() || o->name() != root) continue;
    if (rest.empty()) return o;
    // Root names may repeat, so a root without the rest of the path does not end the search.
    if (Transform* t = o->transform().Find(rest)) return &t->object();
  }
  return nullptr;
}

bool UiSystem::ClickPoint(std::string_view path, Vec2& point, std::string& problem) {
  SceneObject* o = FindByPath(path);
  if (!o) {
    problem = "there is no object at \"" + std::string(path) + "\"";
    return false;
  }
  if (!o->activeInHierarchy()) {
    problem = "\"" + std::string(path) + "\" is not active";
    return false;
  }
  auto* rt = o->GetComponent<RectTransform>();
  if (!rt) {
    problem = "\"" + std::string(path) + "\" has no RectTransform";
    return false;
  }
  // Written only on success; the failures above leave `point` as it was.
  point = rt->ScreenCentre();
  return true;
}

}  // namespace engine
