#include "engine/core/runtime.h"

#include <algorithm>
#include <chrono>

#include "engine/core/scene_builder.h"
#include "engine/core/scene_json.h"
#include "engine/platform/log.h"
#include "engine/platform/paths.h"

namespace engine {
namespace {

std::vector<SystemFactory>& SystemFactories() {
  static std::vector<SystemFactory> factories;
  return factories;
}

// The runtime lives until Reset replaces it or the process ends; it is not destroyed by the
// exit handlers, whose order would leave its hooks calling into services already gone.
Runtime*& Instance() {
  static Runtime* runtime = nullptr;
  return runtime;
}

// Due times are compared with a small tolerance: frame times arrive as floats (1/60 or 0.01 s are
// not exact), and a wait of 0.5 s must not slip a whole frame because of the rounding.
constexpr double kTimeTolerance = 1e-5;

// The runtime's lists hold pointers to objects scattered over the heap, and their walks spend most
// of their time waiting for each one's memory: each step asks for the one a few places ahead.
constexpr std::size_t kPrefetchAhead = 8;

inline void Prefetch(const void* p) { __builtin_prefetch(p); }

template <class T>
void EraseDead(std::vector<T*>& list) {
  const std::size_t n = list.size();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kPrefetchAhead < n) Prefetch(list[i + kPrefetchAhead]);
    if (list[i]->alive()) list[kept++] = list[i];
  }
  list.resize(kept);
}

}  // namespace

namespace detail {
double RoutineClockNow() { return Runtime::Get().gameTime(); }
uint64_t RoutineFrameNow() { return Runtime::Get().frameCount(); }
}  // namespace detail

SystemRegistrar::SystemRegistrar(SystemFactory factory) { SystemFactories().push_back(std::move(factory)); }

Runtime& Runtime::Get() {
  auto& r = Instance();
  if (!r) {
    r = new Runtime();
    r->CreateSystems();
  }
  return *r;
}

void Runtime::Reset() {
  Close();
  Get();
}

void Runtime::Close() {
  auto& r = Instance();
  // Objects go first, while this runtime is still the current one: their OnDisable / OnDestroy
  // hooks may call back into it.
  if (r) r->Shutdown();
  delete r;
  r = nullptr;
}

Runtime::Runtime() : sceneData_(std::make_shared<SceneDocument>()) {}

SceneValue Runtime::activeSceneData() const { return sceneData_->json; }

Runtime::~Runtime() {
  Shutdown();
  for (SceneObject* o : objectList_) delete o;  // none is left once every root went, as a rule
}

void Runtime::Shutdown() {
  // Tear down: every object goes, routines are dropped without running further.
  inFrame_ = false;
  for (auto& e : routines_) {
    if (e.handle) e.handle.destroy();
  }
  routines_.clear();
  calls_.clear();
  for (auto* o : std::vector<SceneObject*>(objectList_)) {
    if (o->alive() && !o->parent()) DestroyObjectNow(o);
  }
  SweepDestroyed();
  systems_.clear();
}

void Runtime::CreateSystems() {
  for (auto& f : SystemFactories()) systems_.push_back(f());
  std::stable_sort(systems_.begin(), systems_.end(),
                   [](const auto& a, const auto& b) { return a->order() < b->order(); });
}

// ---- the frame ----------------------------------------------------------------------------------

void Runtime::Step(float frameTime) {
  inFrame_ = true;
  ++frameCount_;
  unscaledFrameTime_ = frameTime;
  realTime_ += frameTime;
  frameTime_ = std::min(frameTime, maxFrameTime_) * timeScale_;
  gameTime_ += frameTime_;

  for (auto& s : systems_) s->PollInput(frameTime_);
  for (auto& s : systems_) s->DeliverHostMessages();

  // Fixed steps catch up with game time; none run while the time scale is 0.
  while (fixedTime_ + fixedStep_ <= gameTime_ + kTimeTolerance) {
    fixedTime_ += fixedStep_;
    inFixedStep_ = true;
    RunHookList(fixedList_, Component::kFixedUpdateHook, &Component::FixedUpdate);
    for (auto& s : systems_) s->FixedStep(fixedStep_);
    inFixedStep_ = false;
  }

  RunStarts();
  RunHookList(updateList_, Component::kUpdateHook, &Component::Update);
  RunScheduledCalls();
  RunRoutines();
  for (auto& s : systems_) s->Animate(frameTime_);
  RunHookList(lateList_, Component::kLateUpdateHook, &Component::LateUpdate);

  ProcessDelayedDestroys();
  for (auto& s : systems_) s->EndOfFrame();
  SweepDestroyed();
  PollAsyncLoad();
  if (pendingLoad_) {
    auto load = std::move(pendingLoad_);
    inFrame_ = false;
    LoadScene(load->index);
  }
  inFrame_ = false;
  for (auto& s : systems_) s->Render();
}

bool Runtime::Guard(const Component* who, const std::function<void()>& fn) {
  try {
    fn();
    return true;
  } catch (const std::exception& e) {
    log::Error((who ? who->Type().name : std::string("Runtime")) + ": " + e.what());
  } catch (...) {
    log::Error((who ? who->Type().name : std::string("Runtime")) + ": unknown error");
  }
  return false;
}

bool Runtime::Guard(const std::string& who, const std::function<void()>& fn) {
  try {
    fn();
    return true;
  } catch (const std::exception& e) {
    log::Error(who + ": " + e.what());
  } catch (...) {
    log::Error(who + ": unknown error");
  }
  return false;
}

void Runtime::RunHookList(std::vector<Component*>& list, uint8_t bit, void (Component::*hook)()) {
  const std::size_t n = list.size();  // components added during the walk start next frame
  bool drop = false;
  for (std::size_t i = 0; i < n; ++i) {
    // Two steps ahead: the component, whose memory then names its object, whose transform most
    // hooks read. The component's second line holds the first fields of its own class, which a
    // hook usually reads first.
    if (i + 2 * kPrefetchAhead < n) {
      const char* next = reinterpret_cast<const char*>(list[i + 2 * kPrefetchAhead]);
      Prefetch(next);
      Prefetch(next + 64);
    }
    if (i + kPrefetchAhead < n) {
      const Transform& t = list[i + kPrefetchAhead]->owner_->transform_;
      Prefetch(&t);
      Prefetch(reinterpret_cast<const char*>(&t) + 64);
    }
    Component* c = list[i];
    if (!c->alive() || (c->missingHooks_ & bit)) {
      drop = true;
      continue;
    }
    if (!c->started_ || !c->enabled_ || !c->objectActive_) continue;
    try {
      (c->*hook)();
    } catch (const std::exception& e) {
      log::Error(c->Type().name + ": " + e.what());
    } catch (...) {
      log::Error(c->Type().name + ": unknown error");
    }
    if (c->missingHooks_ & bit) drop = true;
  }
  if (drop) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [bit](const Component* c) { return !c->alive() || (c->missingHooks_ & bit); }),
               list.end());
  }
}

void Runtime::RunStarts() {
  if (pendingStart_.empty()) return;
  // The two lists trade buffers, so that neither grows again from nothing each frame (a large
  // allocation right after a frame's frees makes the allocator sort out all its small free blocks).
  std::vector<Component*> batch = std::move(startBatch_);
  batch.clear();
  batch.swap(pendingStart_);
  for (Component* c : batch) {
    if (!c->alive()) continue;
    if (!c->awoken_ || !c->isActiveAndEnabled()) {
      pendingStart_.push_back(c);  // starts on its first frame of taking part
      continue;
    }
    c->started_ = true;
    Guard(c, [c] { c->Start(); });
  }
  batch.clear();
  startBatch_ = std::move(batch);
}

// ---- components and activation ------------------------------------------------------------------

void Runtime::AddedComponent(Component* c, bool wake) {
  c->objectActive_ = c->owner_->activeInHierarchy();
  c->addOrder_ = ++componentsAdded_;
  findIndex_.Added(c);
  ++componentCount_;
  pendingStart_.push_back(c);
  updateList_.push_back(c);
  lateList_.push_back(c);
  fixedList_.push_back(c);
  if (wake) Wake(c);
}

void Runtime::Wake(Component* c) {
  if (!c->alive() || !c->owner_->activeInHierarchy()) return;  // wakes on first activation
  if (!c->awoken_) {
    c->awoken_ = true;
    Guard(c, [c] { c->Awake(); });
  }
  if (c->alive() && c->enabled_ && !c->enabledCalled_ && c->owner_->activeInHierarchy()) {
    c->enabledCalled_ = true;
    Guard(c, [c] { c->OnEnable(); });
  }
}

void Runtime::SetComponentEnabled(Component* c, bool enabled) {
  if (c->enabled_ == enabled) return;
  c->enabled_ = enabled;
  if (!c->owner_->activeInHierarchy()) return;
  if (enabled) {
    Wake(c);
  } else if (c->enabledCalled_) {
    c->enabledCalled_ = false;
    Guard(c, [c] { c->OnDisable(); });
  }
}

void Runtime::SetObjectActive(SceneObject* object, bool active) {
  if (!object->alive()) return;
  object->activeSelf_ = active;
  RefreshActivation(object);
}

void Runtime::RefreshActivation(SceneObject* object) {
  SceneObject* parent = object->parent();
  bool now = object->activeSelf_ && (!parent || parent->activeInHierarchy_);
  if (now != object->activeInHierarchy_) {
    object->activeInHierarchy_ = now;
    for (auto& c : object->components_) c->objectActive_ = now;
    NotifyActivation(object, now);
  }
  // The children as they are now: a hook may re-parent or destroy some. An object has a few
  // children at most, as a rule: their copy stays on the stack instead of taking memory each time.
  const std::vector<Transform*>& list = object->transform_.children();
  const std::size_t n = list.size();
  if (n == 0) return;
  constexpr std::size_t kOnStack = 8;
  Transform* onStack[kOnStack];
  std::vector<Transform*> onHeap;
  Transform* const* children = onStack;
  if (n <= kOnStack) {
    std::copy(list.begin(), list.end(), onStack);
  } else {
    onHeap.assign(list.begin(), list.end());
    children = onHeap.data();
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (children[i]->alive()) RefreshActivation(&children[i]->object());
  }
}

void Runtime::NotifyActivation(SceneObject* object, bool active) {
  for (std::size_t i = 0; i < object->components_.size(); ++i) {
    Component* c = object->components_[i].get();
    if (!c->alive()) continue;
    if (active) {
      Wake(c);
    } else {
      StopRoutinesOf(c);
      if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        Guard(c, [c] { c->OnDisable(); });
      }
    }
    if (!object->activeInHierarchy_ == active) break;  // a hook flipped the object back
  }
}

// ---- objects ------------------------------------------------------------------------------------

void Runtime::RegisterObject(std::unique_ptr<SceneObject> object) {
  object->creationOrder_ = ++objectsCreated_;
  findIndex_.Created(object.get());
  objectOrders_.push_back(object->creationOrder_);
  objectList_.push_back(object.release());
}

SceneObject* Runtime::CreateObject(std::string name, Transform* parent) {
  auto object = std::make_unique<SceneObject>(std::move(name));
  SceneObject* o = object.get();
  RegisterObject(std::move(object));
  if (parent) {
    o->transform_.SetParent(parent, false);
  }
  return o;
}

SceneObject* Runtime::Instantiate(const Template& t, Vec3 position, Quat rotation, Transform* parent) {
  if (!t) {
    log::Error("Runtime: Instantiate was given an empty template.");
    return nullptr;
  }
  return SceneBuilder::Instantiate(*this, t, &position, &rotation, parent);
}

SceneObject* Runtime::Instantiate(const Template& t, Transform* parent) {
  if (!t) {
    log::Error("Runtime: Instantiate was given an empty template.");
    return nullptr;
  }
  return SceneBuilder::Instantiate(*this, t, nullptr, nullptr, parent);
}

SceneObject* Runtime::Instantiate(const Template& t, Vec3 position) {
  if (!t) {
    log::Error("Runtime: Instantiate was given an empty template.");
    return nullptr;
  }
  return SceneBuilder::Instantiate(*this, t, &position, nullptr, nullptr);
}

void Runtime::Destroy(Object* object, float delay) {
  if (!object || !object->alive()) return;
  if (delay > 0) {
    delayedDestroys_.push_back({object->slot(), object->generation(), gameTime_ + delay});
    return;
  }
  if (!inFrame_) {
    DestroyNow(object);
    return;
  }
  delayedDestroys_.push_back({object->slot(), object->generation(), -1});
}

void Runtime::DestroyNow(Object* object) {
  if (!object || !object->alive()) return;
  if (auto* o = dynamic_cast<SceneObject*>(object)) {
    DestroyObjectNow(o);
  } else if (auto* c = dynamic_cast<Component*>(object)) {
    DestroyComponentNow(c);
  } else if (auto* t = dynamic_cast<Transform*>(object)) {
    DestroyObjectNow(&t->object());
  }
}

void Runtime::DestroyComponentNow(Component* c) {
  if (!c->alive()) return;
  StopRoutinesOf(c);
  CancelScheduledCall(c, nullptr);
  if (c->enabledCalled_) {
    c->enabledCalled_ = false;
    Guard(c, [c] { c->OnDisable(); });
  }
  if (c->awoken_) Guard(c, [c] { c->OnDestroy(); });
  c->MarkDestroyed();
  ++componentsDestroyed_;
  findIndex_.Destroyed(c);
  if (!c->owner_->componentsDestroyed_) {
    c->owner_->componentsDestroyed_ = true;
    componentsDestroyedOn_.push_back(c->owner_);
  }
  listsDirty_ = true;
}

void Runtime::DestroyObjectNow(SceneObject* object) {
  if (!object->alive()) return;
  // Hooks first, while the whole subtree still exists: OnDisable, then OnDestroy.
  if (object->activeInHierarchy_) {
    object->activeSelf_ = false;
    RefreshActivation(object);
  }
  std::vector<SceneObject*> subtree{object};
  for (std::size_t i = 0; i < subtree.size(); ++i) {
    for (Transform* child : subtree[i]->transform_.children()) subtree.push_back(&child->object());
  }
  for (SceneObject* o : subtree) {
    for (std::size_t i = 0; i < o->components_.size(); ++i) DestroyComponentNow(o->components_[i].get());
  }
  object->transform_.DetachFromParent();
  for (SceneObject* o : subtree) {
    o->transform_.MarkDestroyed();
    o->MarkDestroyed();
    objectsDestroyed_.push_back(o->creationOrder_);
    findIndex_.Destroyed(o);
  }
  listsDirty_ = true;
}

void Runtime::ProcessDelayedDestroys() {
  if (delayedDestroys_.empty()) return;
  // The due requests leave the list in the order they came, and the rest keep theirs. The buffer
  // of the due ones is kept between frames (a hook that asks for a destroy adds to the list).
  std::vector<DelayedDestroy> due = std::move(dueDestroys_);
  due.clear();
  std::size_t kept = 0;
  for (const DelayedDestroy& d : delayedDestroys_) {
    if (d.due >= 0 && d.due > gameTime_) {
      delayedDestroys_[kept++] = d;
    } else {
      due.push_back(d);
    }
  }
  delayedDestroys_.resize(kept);
  // Their slots and objects lie scattered over memory: the slots are asked for at once, and each
  // object a couple of places ahead of its turn.
  for (const DelayedDestroy& d : due) ObjectRegistry::Prefetch(d.slot);
  constexpr std::size_t kAhead = 2;
  const std::size_t n = due.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) {
      if (const Object* ahead = ObjectRegistry::Resolve(due[i + kAhead].slot, due[i + kAhead].generation)) {
        Prefetch(ahead);
      }
    }
    if (Object* o = ObjectRegistry::Resolve(due[i].slot, due[i].generation)) DestroyNow(o);
  }
  due.clear();
  dueDestroys_ = std::move(due);
}

void Runtime::SweepDestroyed() {
  if (!listsDirty_) return;
  listsDirty_ = false;
  findIndex_.Sweep();  // before the memory of the destroyed components and objects goes
  componentCount_ -= componentsDestroyed_;
  componentsDestroyed_ = 0;
  EraseDead(pendingStart_);
  EraseDead(updateList_);
  EraseDead(lateList_);
  EraseDead(fixedList_);
  // Components destroyed on objects that live on (only the objects that lost one are visited).
  for (SceneObject* o : componentsDestroyedOn_) {
    o->componentsDestroyed_ = false;
    if (!o->alive()) continue;
    auto& cs = o->components_;
    cs.erase(std::remove_if(cs.begin(), cs.end(), [](const auto& c) { return !c->alive(); }), cs.end());
    o->ComponentsChanged();
  }
  componentsDestroyedOn_.clear();
  SweepDestroyedObjects();
}

void Runtime::SweepDestroyedObjects() {
  if (objectsDestroyed_.empty()) return;
  // The destroyed objects are found by their creation order in the list of orders, which is sorted
  // and contiguous, instead of by visiting the memory of every live object; the live objects
  // between two destroyed ones move down the lists as one run.
  std::sort(objectsDestroyed_.begin(), objectsDestroyed_.end());
  const std::size_t n = objectList_.size();
  const auto orders = objectOrders_.begin();
  std::size_t from = static_cast<std::size_t>(std::lower_bound(orders, objectOrders_.end(), objectsDestroyed_.front()) - orders);
  std::size_t kept = from;
  const auto keepRun = [&](std::size_t to) {  // the live objects [from, to) go to [kept, ...)
    if (kept != from) {
      std::copy(objectList_.begin() + from, objectList_.begin() + to, objectList_.begin() + kept);
      std::copy(orders + from, orders + to, orders + kept);
    }
    kept += to - from;
  };
  for (const uint64_t order : objectsDestroyed_) {
    const std::size_t at = static_cast<std::size_t>(std::lower_bound(orders + from, objectOrders_.end(), order) - orders);
    if (at == n || objectOrders_[at] != order) continue;  // an object the runtime does not own
    keepRun(at);
    sweptObjects_.emplace_back(objectList_[at]);
    from = at + 1;
  }
  keepRun(n);
  objectList_.resize(kept);
  objectOrders_.resize(kept);
  objectsDestroyed_.clear();
  sweptObjects_.clear();  // frees them, once the lists hold only live objects
}

void Runtime::KeepAcrossLoads(SceneObject* object) {
  if (!object || !object->alive()) return;
  if (object->parent()) {
    log::Error("Runtime: only root objects can be kept across scene loads (" + object->Path() + ").");
    return;
  }
  object->keepAcrossLoads_ = true;
}

SceneObject* Runtime::FindWithTag(std::string_view tag) const {
  for (SceneObject* o : findIndex_.Tagged(tag, objectList_)) {
    if (o->alive() && o->activeInHierarchy_) return o;
  }
  return nullptr;
}

std::vector<SceneObject*> Runtime::FindAllWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  for (SceneObject* o : findIndex_.Tagged(tag, objectList_)) {
    if (o->alive() && o->activeInHierarchy_) out.push_back(o);
  }
  return out;
}

SceneObject* Runtime::FindByName(std::string_view name) const {
  for (SceneObject* o : objectList_) {
    if (o->alive() && o->activeInHierarchy_ && o->name_ == name) return o;
  }
  return nullptr;
}

// ---- routines and scheduled calls ---------------------------------------------------------------

RoutineId Runtime::StartRoutine(Component* owner, Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return 0;
  if (!owner || !owner->alive() || !owner->owner_->activeInHierarchy()) {
    log::Error((owner ? owner->Type().name : std::string("Runtime")) +
               ": a routine cannot start on an inactive or destroyed object.");
    h.destroy();
    return 0;
  }
  RoutineId id = nextRoutineId_++;
  routines_.push_back({h, Ref<Component>(owner), owner, id});
  // Runs at once up to its first wait.
  h.resume();
  if (h.promise().error) {
    auto error = h.promise().error;
    h.promise().error = nullptr;
    Guard(owner, [&] { std::rethrow_exception(error); });
  }
  if (h.done()) {
    for (auto& e : routines_) {
      if (e.id == id) e.stopped = true;
    }
  }
  return id;
}

void Runtime::StopRoutine(RoutineId id) {
  for (auto& e : routines_) {
    if (e.id == id) e.stopped = true;
  }
}

void Runtime::StopRoutinesOf(const Component* owner) {
  for (auto& e : routines_) {
    if (e.ownerPtr == owner) e.stopped = true;
  }
}

void Runtime::RunRoutines() {
  const std::size_t n = routines_.size();
  bool anyFinished = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (routines_[i].stopped || !routines_[i].owner) {
      routines_[i].stopped = true;
      anyFinished = true;
      continue;
    }
    Routine::Handle h = routines_[i].handle;
    auto& p = h.promise();
    if (p.suspendedFrame >= frameCount_) continue;  // suspended in this very frame
    bool due = false;
    switch (p.kind) {
      case Routine::promise_type::WaitKind::Time: due = gameTime_ >= p.wakeAt - kTimeTolerance; break;
      case Routine::promise_type::WaitKind::Frame: due = true; break;
      case Routine::promise_type::WaitKind::Until: {
        Component* owner = routines_[i].owner.get();
        Guard(owner, [&] { due = p.condition(); });
        break;
      }
      case Routine::promise_type::WaitKind::None: due = true; break;
    }
    if (!due) continue;
    RoutineId id = routines_[i].id;
    Component* owner = routines_[i].owner.get();
    h.resume();
    if (p.error) {
      auto error = p.error;
      p.error = nullptr;
      Guard(owner, [&] { std::rethrow_exception(error); });
    }
    if (h.done()) {
      // routines_ may have grown; find the entry again by id.
      for (auto& e : routines_) {
        if (e.id == id) e.stopped = true;
      }
      anyFinished = true;
    }
  }
  if (anyFinished || n != routines_.size()) {
    for (auto& e : routines_) {
      if (e.stopped && e.handle) {
        e.handle.destroy();
        e.handle = {};
      }
    }
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const auto& e) { return !e.handle; }),
                    routines_.end());
  }
}

void Runtime::ScheduleCall(Component* owner, const std::string& op, float delay, float repeatRate) {
  const OpInfo* info = owner->Type().FindOp(op);
  if (!info) {
    owner->ReportError("no operation named \"" + op + "\" to schedule.");
    return;
  }
  calls_.push_back({Ref<Component>(owner), owner, op, info, gameTime_ + std::max(0.0f, delay), repeatRate});
}

void Runtime::CancelScheduledCall(const Component* owner, const std::string* op) {
  for (auto& c : calls_) {
    if (c.ownerPtr == owner && (!op || c.op == *op)) c.cancelled = true;
  }
}

bool Runtime::IsCallScheduled(const Component* owner, const std::string& op) const {
  return std::any_of(calls_.begin(), calls_.end(),
                     [&](const CallEntry& c) { return !c.cancelled && c.ownerPtr == owner && c.op == op; });
}

void Runtime::RunScheduledCalls() {
  const std::size_t n = calls_.size();
  bool anyDone = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (calls_[i].cancelled) {
      anyDone = true;
      continue;
    }
    Component* owner = calls_[i].owner.get();
    if (!owner) {
      calls_[i].cancelled = true;
      anyDone = true;
      continue;
    }
    if (gameTime_ < calls_[i].due - kTimeTolerance) continue;
    const OpInfo* info = calls_[i].info;
    if (calls_[i].repeat > 0) {
      calls_[i].due += calls_[i].repeat;
    } else {
      calls_[i].cancelled = true;
      anyDone = true;
    }
    Guard(owner, [&] { info->call(owner, OpArg{}); });
  }
  if (anyDone) {
    calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [](const CallEntry& c) { return c.cancelled; }),
                 calls_.end());
  }
}

// ---- scenes -------------------------------------------------------------------------------------

const std::vector<std::string>& Runtime::sceneList() {
  if (!sceneListLoaded_) {
    sceneListLoaded_ = true;
    auto file = ContentPath("scenes/list.json");
    try {
      auto json = nlohmann::json::parse(ReadFile(file));
      for (const auto& n : json.at("scenes")) sceneList_.push_back(n.get<std::string>());
    } catch (const std::exception& e) {
      log::Error("Runtime: cannot read the scene list " + file.string() + ": " + e.what());
    }
  }
  return sceneList_;
}

int Runtime::SceneIndex(std::string_view name) {
  const auto& list = sceneList();
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == name) return static_cast<int>(i);
  }
  return -1;
}

std::string Runtime::SceneFile(const std::string& name) const { return ContentPath("scenes/" + name + ".json").string(); }

bool Runtime::LoadScene(std::string_view name) {
  int index = SceneIndex(name);
  if (index < 0) {
    log::Error("Runtime: there is no scene named \"" + std::string(name) + "\" in the scene list.");
    return false;
  }
  return LoadScene(index);
}

bool Runtime::LoadScene(int index) {
  const auto& list = sceneList();
  if (index < 0 || index >= static_cast<int>(list.size())) {
    log::Error("Runtime: there is no scene with build index " + std::to_string(index) + ".");
    return false;
  }
  if (inFrame_) {
    pendingLoad_ = std::make_unique<PendingLoad>(PendingLoad{list[index], index});
    return true;
  }
  std::string file = SceneFile(list[index]);
  SceneDocument scene;
  try {
    scene.json = ParseSceneJson(ReadFile(file));
  } catch (const std::exception& e) {
    log::Error("Runtime: cannot load scene \"" + list[index] + "\": " + e.what());
    return false;
  }
  return ActivateScene(list[index], index, scene, file);
}

std::shared_ptr<AsyncLoad> Runtime::LoadSceneAsync(int index) {
  auto load = std::make_shared<AsyncLoad>();
  load->index_ = index;
  const auto& list = sceneList();
  if (index < 0 || index >= static_cast<int>(list.size())) {
    load->error_ = "there is no scene with build index " + std::to_string(index);
    log::Error("Runtime: " + load->error_ + ".");
    load->done_ = true;
    return load;
  }
  load->name_ = list[index];
  asyncLoad_ = load;  // a newer request replaces an older one
  return load;
}

void Runtime::PollAsyncLoad() {
  if (!asyncLoad_) return;
  AsyncLoad& load = *asyncLoad_;
  std::string file = SceneFile(load.name_);
  auto fail = [&](const std::string& why) {
    load.error_ = why;
    log::Error("Runtime: cannot load scene \"" + load.name_ + "\": " + why);
    load.done_ = true;
    asyncLoad_.reset();
  };
  switch (load.phase_) {
    case 0:  // read the file
      try {
        load.text_ = ReadFile(file);
      } catch (const std::exception& e) {
        fail(e.what());
        return;
      }
      load.progress_ = 0.3f;
      load.phase_ = 1;
      return;
    case 1:  // parse it
      try {
        load.scene_ = std::make_shared<SceneDocument>();
        load.scene_->json = ParseSceneJson(load.text_);
      } catch (const std::exception& e) {
        load.text_.clear();
        fail(file + " is not valid JSON or is nested too deep: " + e.what());
        return;
      }
      load.text_.clear();
      load.progress_ = 0.6f;
      load.phase_ = 2;
      return;
    case 2:  // the scene is ready: hold at 0.9 until activation is allowed
      load.progress_ = 0.9f;
      load.phase_ = 3;
      return;
    default:
      if (!load.allow_) return;
      ActivateScene(load.name_, load.index_, *load.scene_, file);
      load.scene_ = nullptr;
      load.progress_ = 1.0f;
      load.done_ = true;
      asyncLoad_.reset();
  }
}

bool Runtime::LoadSceneFromText(const std::string& text, const std::string& file) {
  SceneDocument scene;
  bool parsed = true;
  try {
    scene.json = ParseSceneJson(text);
  } catch (const std::exception& e) {
    log::Error(file + ": the scene file is not valid JSON or is nested too deep (" + e.what() + "); nothing was loaded.");
    scene.json = nlohmann::json::object();
    parsed = false;
  }
  std::string name = file;
  const nlohmann::json& data = scene.json;
  if (data.is_object() && data.contains("name") && data["name"].is_string()) name = data["name"].get<std::string>();
  return ActivateScene(name, -1, scene, file) && parsed;
}

void Runtime::UnloadScene() {
  for (auto& s : systems_) s->SceneUnloading();
  for (SceneObject* o : std::vector<SceneObject*>(objectList_)) {
    if (o->alive() && !o->parent() && !o->keepAcrossLoads_) DestroyObjectNow(o);
  }
  // Routines and calls of destroyed components go with them.
  for (auto& e : routines_) {
    if (!e.owner) e.stopped = true;
  }
  SweepDestroyed();
}

bool Runtime::ActivateScene(const std::string& name, int index, const SceneDocument& scene, const std::string& file) {
  UnloadScene();
  sceneName_ = name;
  sceneIndex_ = index;
  sceneData_ = std::make_shared<SceneDocument>(scene);
  nlohmann::json& data = sceneData_->json;
  // The systems name the scene in their lines; a name that is no text is dropped here, once.
  if (data.is_object() && data.contains("name") && !data["name"].is_string()) {
    log::Error(file + ": name: expected a text; the scene is named \"" + name + "\"");
    data.erase("name");
  }
  sceneIds_.Clear();
  const bool built = SceneBuilder::BuildScene(*this, data, file);
  // Data that is not a scene leaves an empty one: the systems see no settings sections.
  if (!built) data = nlohmann::json::object();
  for (auto& s : systems_) s->SceneLoaded(data);
  return built;
}

}  // namespace engine
