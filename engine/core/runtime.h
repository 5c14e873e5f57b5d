#pragma once
// The runtime: owns the scene objects, runs the frame, keeps game time, routines, scheduled calls,
// destruction and scene loading. One per process; tests call Runtime::Reset() between cases.
// This is what components and apps call; the bookkeeping the engine's own modules do (waking,
// activation, routines, guarded calls) is in engine/core/runtime_internal.h.
//
// One frame (Step):
//   1. input and UI pointer events (systems)      2. host messages (systems)
//   3. fixed steps while game time allows: FixedUpdate hooks, physics step and its events (systems)
//   4. Start of new components                     5. Update
//   6. scheduled calls and routines that are due   7. animation (systems)
//   8. LateUpdate                                  9. end-of-frame destruction, pending scene load
//  10. render (systems)
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/find_index.h"
#include "engine/core/math.h"
#include "engine/core/scene_data.h"
#include "engine/core/scene_object.h"
#include "engine/core/scene_value.h"
#include "engine/core/system.h"

namespace engine {

/// An asynchronous scene load. Progress runs 0..0.9 while the scene is read and prepared, holds at
/// 0.9 until activation is allowed, then becomes 1 and done when the scene replaces the old one
/// (at the end of that frame).
class AsyncLoad {
 public:
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  bool allowSceneActivation() const { return allow_; }
  void SetAllowSceneActivation(bool allow) { allow_ = allow; }
  int sceneIndex() const { return index_; }
  /// Set when the scene could not be read; the load then ends done without changing the scene.
  const std::string& error() const { return error_; }

 private:
  friend class Runtime;
  int index_ = -1;
  int phase_ = 0;
  float progress_ = 0;
  bool done_ = false;
  bool allow_ = true;
  std::string name_;
  std::string text_;
  std::shared_ptr<SceneDocument> scene_;  // parsed, until activation
  std::string error_;
};

class Runtime {
 public:
  static Runtime& Get();
  /// Destroys every object, clears time, routines and calls, and recreates the systems.
  static void Reset();
  /// Destroys every object and the runtime itself; the next Get() makes a fresh one.
  static void Close();

  /// Runs one frame of `frameTime` seconds of real time.
  void Step(float frameTime);

  // Time.
  double gameTime() const { return gameTime_; }
  float frameTime() const { return inFixedStep_ ? fixedStep_ : frameTime_; }
  float unscaledFrameTime() const { return unscaledFrameTime_; }
  double realTime() const { return realTime_; }
  float fixedStep() const { return fixedStep_; }
  void SetFixedStep(float step) { fixedStep_ = step > 0 ? step : fixedStep_; }
  float timeScale() const { return timeScale_; }
  void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
  uint64_t frameCount() const { return frameCount_; }
  bool inFixedStep() const { return inFixedStep_; }

  // Objects.
  SceneObject* CreateObject(std::string name, Transform* parent = nullptr);
  /// Builds a copy of a template; its components wake before this returns.
  SceneObject* Instantiate(const Template& t, Vec3 position, Quat rotation, Transform* parent = nullptr);
  SceneObject* Instantiate(const Template& t, Transform* parent = nullptr);
  /// A copy at `position` (world) with the template's own rotation.
  SceneObject* Instantiate(const Template& t, Vec3 position);
  /// Destroys at the end of the frame (delay 0) or after `delay` seconds of game time.
  void Destroy(Object* object, float delay = 0);
  /// Destroys now: handles become null at once, hooks run now, memory goes at the end of the frame.
  void DestroyNow(Object* object);
  void KeepAcrossLoads(SceneObject* object);
  /// Active objects only, in creation order. They read the objects of that tag only
  /// (engine/core/find_index.h), not every object.
  SceneObject* FindWithTag(std::string_view tag) const;
  std::vector<SceneObject*> FindAllWithTag(std::string_view tag) const;
  SceneObject* FindByName(std::string_view name) const;
  /// Every live object (active or not), in creation order.
  const std::vector<SceneObject*>& objects() const { return objectList_; }
  /// The first component of type T (or a subclass) on a live object that is active (or any, with
  /// `includeInactive`), in the order of FindObjectsOfType.
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (Component* c : findIndex_.Components<T>(objectList_)) {
      if (Counts(c, includeInactive)) return static_cast<T*>(c);
    }
    return nullptr;
  }
  /// Every component of type T (or a subclass) on the live objects that are active (or all, with
  /// `includeInactive`): the objects in creation order, each one's components in their order. It
  /// reads the components of that type only (engine/core/find_index.h), not every object.
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    static_assert(std::is_base_of_v<Component, T>, "FindObjectsOfType looks for components");
    std::vector<T*> out;
    for (Component* c : findIndex_.Components<T>(objectList_)) {
      if (Counts(c, includeInactive)) out.push_back(static_cast<T*>(c));
    }
    return out;
  }

  // Scenes.
  /// Scene names by build index, from data/scenes/list.json.
  const std::vector<std::string>& sceneList();
  int SceneIndex(std::string_view name);
  /// Replaces the scene at the end of the current frame (or at once when no frame is running).
  /// Returns false (and logs) when there is no such scene or its file is not a scene.
  bool LoadScene(std::string_view name);
  bool LoadScene(int index);
  std::shared_ptr<AsyncLoad> LoadSceneAsync(int index);
  /// Loads a scene from a JSON text (tests); `file` names it in error lines.
  /// Returns false (having logged why) when the text is not a scene.
  bool LoadSceneFromText(const std::string& text, const std::string& file = "<scene>");
  const std::string& activeSceneName() const { return sceneName_; }
  int activeSceneIndex() const { return sceneIndex_; }
  /// The active scene's data (the systems read their settings sections from it); valid until the
  /// next scene load.
  SceneValue activeSceneData() const;
  IdTable& sceneIds() { return sceneIds_; }

  // Systems.
  template <class S>
  S* GetSystem() const {
    for (const auto& s : systems_) {
      if (auto* p = dynamic_cast<S*>(s.get())) return p;
    }
    return nullptr;
  }

  // App control.
  void Quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  int targetFrameRate() const { return targetFrameRate_; }
  void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

  // Counts (tests and benchmarks).
  /// Components added and not yet freed (destroyed ones count until the end-of-frame sweep).
  std::size_t liveComponentCount() const { return componentCount_; }
  std::size_t routineCount() const { return routines_.size(); }
  std::size_t scheduledCallCount() const { return calls_.size(); }

  Runtime();
  ~Runtime();

 private:
  friend class SceneBuilder;
  friend class RuntimeInternal;
  // Bookkeeping: reached through RuntimeInternal (engine/core/runtime_internal.h) by the
  // engine's own modules.
  RoutineId StartRoutine(Component* owner, Routine routine);
  void StopRoutine(RoutineId id);
  void StopRoutinesOf(const Component* owner);
  void ScheduleCall(Component* owner, const std::string& op, float delay, float repeatRate);
  void CancelScheduledCall(const Component* owner, const std::string* op);
  bool IsCallScheduled(const Component* owner, const std::string& op) const;
  /// Runs `fn` inside the guard: an exception is logged as "Type: what" and swallowed.
  /// Returns false when it threw.
  bool Guard(const Component* who, const std::function<void()>& fn);
  bool Guard(const std::string& who, const std::function<void()>& fn);
  /// Wakes a component that was added to an active object (Awake, then OnEnable).
  void Wake(Component* c);
  void SetObjectActive(SceneObject* object, bool active);
  /// Recomputes whether `object`'s subtree takes part (after SetActive or re-parenting) and tells
  /// the components whose state changed.
  void RefreshActivation(SceneObject* object);
  /// Registers a component just added to its object; wakes it now when `wake` is set.
  void AddedComponent(Component* c, bool wake);
  void SetComponentEnabled(Component* c, bool enabled);
  struct RoutineEntry {
    Routine::Handle handle;
    Ref<Component> owner;
    const Component* ownerPtr;
    RoutineId id;
    bool stopped = false;
  };
  struct CallEntry {
    Ref<Component> owner;
    const Component* ownerPtr;
    std::string op;
    const OpInfo* info;
    double due;
    float repeat;
    bool cancelled = false;
  };
  struct DelayedDestroy {
    uint32_t slot, generation;
    double due;
  };

  static bool Counts(const Component* c, bool includeInactive) {
    return c->alive() && c->object().alive() && (includeInactive || c->object().activeInHierarchy());
  }
  void Shutdown();
  void RegisterObject(std::unique_ptr<SceneObject> object);
  void RegisterComponent(Component* c);
  void RunStarts();
  void RunHookList(std::vector<Component*>& list, uint8_t bit, void (Component::*hook)());
  void RunScheduledCalls();
  void RunRoutines();
  bool ResumeRoutine(RoutineEntry& entry);
  void ProcessDelayedDestroys();
  void SweepDestroyed();
  void SweepDestroyedObjects();
  void PollAsyncLoad();
  bool ActivateScene(const std::string& name, int index, const SceneDocument& scene, const std::string& file);
  void UnloadScene();
  void DestroyObjectNow(SceneObject* object);
  void DestroyComponentNow(Component* c);
  void NotifyActivation(SceneObject* object, bool active);
  void CreateSystems();
  std::string SceneFile(const std::string& name) const;

  std::vector<std::unique_ptr<System>> systems_;
  // Every live object, in creation order; the runtime owns them (the sweep frees the destroyed
  // ones). Plain pointers, so that the sweep moves the live ones down as one block of memory.
  std::vector<SceneObject*> objectList_;
  std::vector<uint64_t> objectOrders_;               // their creation orders, side by side with objectList_
  std::vector<uint64_t> objectsDestroyed_;           // creation orders of the objects destroyed since the last sweep
  std::vector<std::unique_ptr<SceneObject>> sweptObjects_;  // the sweep's buffer of the objects it frees
  std::size_t componentCount_ = 0;                   // components added and not yet freed
  std::size_t componentsDestroyed_ = 0;              // of those, destroyed since the last sweep
  mutable FindIndex findIndex_;                      // the lists of the finds by type and tag, built on first use
  uint64_t objectsCreated_ = 0, componentsAdded_ = 0;
  std::vector<Component*> pendingStart_;
  std::vector<Component*> startBatch_;  // RunStarts' buffer between frames
  std::vector<Component*> updateList_, lateList_, fixedList_;
  std::vector<std::unique_ptr<Object>> graveyard_;
  std::vector<std::unique_ptr<Component>> componentGraveyard_;
  std::vector<SceneObject*> componentsDestroyedOn_;  // objects that lost components since the last sweep
  bool listsDirty_ = false;
  std::vector<RoutineEntry> routines_;
  RoutineId nextRoutineId_ = 1;
  std::vector<CallEntry> calls_;
  std::vector<DelayedDestroy> delayedDestroys_;
  std::vector<DelayedDestroy> dueDestroys_;  // ProcessDelayedDestroys' buffer between frames

  double gameTime_ = 0;
  double fixedTime_ = 0;
  double realTime_ = 0;
  float frameTime_ = 0;
  float unscaledFrameTime_ = 0;
  float fixedStep_ = 0.02f;
  float timeScale_ = 1;
  float maxFrameTime_ = 0.3333f;
  uint64_t frameCount_ = 0;
  bool inFrame_ = false;
  bool inFixedStep_ = false;
  bool quitRequested_ = false;
  int targetFrameRate_ = -1;

  std::vector<std::string> sceneList_;
  bool sceneListLoaded_ = false;
  std::string sceneName_;
  int sceneIndex_ = -1;
  std::shared_ptr<SceneDocument> sceneData_;  // never null
  IdTable sceneIds_;
  std::map<std::string, Template> sceneTemplates_;
  struct PendingLoad {
    std::string name;
    int index;
  };
  std::unique_ptr<PendingLoad> pendingLoad_;
  std::shared_ptr<AsyncLoad> asyncLoad_;
};

// Shorthands for game code.
inline Runtime& RT() { return Runtime::Get(); }
inline double GameTime() { return Runtime::Get().gameTime(); }
/// Duration of the current frame in game time (the fixed step inside FixedUpdate).
inline float FrameTime() { return Runtime::Get().frameTime(); }
inline float FixedStep() { return Runtime::Get().fixedStep(); }
inline float TimeScale() { return Runtime::Get().timeScale(); }
inline void SetTimeScale(float s) { Runtime::Get().SetTimeScale(s); }
inline SceneObject* FindWithTag(std::string_view tag) { return Runtime::Get().FindWithTag(tag); }
inline SceneObject* FindByName(std::string_view name) { return Runtime::Get().FindByName(name); }
inline SceneObject* Instantiate(const Template& t, Vec3 p, Quat r, Transform* parent = nullptr) {
  return Runtime::Get().Instantiate(t, p, r, parent);
}
inline void Destroy(Object* o, float delay = 0) { Runtime::Get().Destroy(o, delay); }
template <class T>
inline void Destroy(const Ref<T>& r, float delay = 0) {
  if (T* p = r.get()) Runtime::Get().Destroy(p, delay);
}

}  // namespace engine
