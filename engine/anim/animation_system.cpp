#include "engine/anim/animation_system.h"

#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/anim/clip_player.h"
#include "engine/platform/log.h"
#include "engine/platform/paths.h"
#include "engine/core/runtime_internal.h"

namespace engine {
namespace {

const SystemRegistrar kRegistrar([] { return std::make_unique<AnimationSystem>(); });

template <class T>
void StepAll(std::vector<Ref<T>>& list, float frameTime) {
  // Components that wake during the walk are stepped from the next frame on.
  const std::size_t n = list.size();
  bool dead = false;
  // With hundreds of animated figures their memory is rarely in the cache, and each step waits
  // for a handle's slot, then the component, then its lists. The walk asks for each of those some
  // places ahead, each once the one before it has come.
  constexpr std::size_t kAhead = 4;
  for (std::size_t i = 0; i < n; ++i) {
    if (i + 3 * kAhead < n) list[i + 3 * kAhead].PrefetchSlot();
    if (i + 2 * kAhead < n) {
      if (const T* ahead = list[i + 2 * kAhead].get()) ahead->PrefetchForStep();
    }
    if (i + kAhead < n) {
      if (const T* ahead = list[i + kAhead].get()) ahead->PrefetchListsForStep();
    }
    T* c = list[i].get();
    if (!c) {
      dead = true;
      continue;
    }
    if (!c->isActiveAndEnabled()) continue;
    RuntimeInternal::Guard(c, [c, frameTime] { c->Step(frameTime); });
  }
  if (dead) list.erase(std::remove_if(list.begin(), list.end(), [](const Ref<T>& r) { return !r; }), list.end());
}

template <class T>
void AddOnce(std::vector<Ref<T>>& list, T* c) {
  for (const auto& r : list) {
    if (r == c) return;
  }
  list.emplace_back(c);
}

}  // namespace

AnimationSystem& AnimationSystem::Get() { return *Runtime::Get().GetSystem<AnimationSystem>(); }

void AnimationSystem::Animate(float frameTime) {
  StepAll(animators_, frameTime);
  StepAll(players_, frameTime);
}

void AnimationSystem::Add(Animator* animator) { AddOnce(animators_, animator); }
void AnimationSystem::Add(ClipPlayer* player) { AddOnce(players_, player); }

ClipLibrary& AnimationSystem::clips() {
  if (!clipsLoaded_) {
    clipsLoaded_ = true;
    clips_.LoadFolder();
  }
  return clips_;
}

std::shared_ptr<const ControllerDef> AnimationSystem::Controller(const std::string& requested) {
  std::string name = requested;
  if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) name.resize(name.size() - 5);
  auto it = controllers_.find(name);
  if (it != controllers_.end()) return it->second;
  std::string file = "anim/" + name + ".json";
  // Controller names stay inside data/anim/: no parent steps, no absolute paths.
  if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos || name.find('\\') != std::string::npos) {
    log::Error("Animator: \"" + requested + "\" is not a controller name (a file name in data/anim/ without "
               "\"..\"); animators that use it have no states.");
    auto empty = std::make_shared<ControllerDef>();
    empty->file = file;
    controllers_[name] = empty;
    return empty;
  }
  std::string text;
  auto reg = registered_.find(name);
  if (reg != registered_.end()) {
    text = reg->second;
  } else {
    try {
      text = ReadFile(ContentPath(file));
    } catch (const std::exception& e) {
      log::Error(file + ": the controller cannot be read (" + e.what() + "); animators that use it have no states.");
      auto empty = std::make_shared<ControllerDef>();
      empty->file = file;
      controllers_[name] = empty;
      return empty;
    }
  }
  auto def = ParseController(text, file, &clips());
  controllers_[name] = def;
  return def;
}

void AnimationSystem::RegisterController(const std::string& name, const std::string& text) {
  registered_[name] = text;
  controllers_.erase(name);
}

}  // namespace engine
