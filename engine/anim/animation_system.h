#pragma once
// The animation phase of the frame: steps every enabled Animator and ClipPlayer on an active
// object, in the order they woke. Owns the clip library (data/anim/clips/*.json) and the parsed
// controller files, both read on first use and shared by every animator of the runtime.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator_controller.h"
#include "engine/anim/clip.h"
#include "engine/core/runtime.h"

namespace engine {

class Animator;
class ClipPlayer;

class AnimationSystem : public System {
 public:
  SystemOrder order() const override { return SystemOrder::Animation; }
  /// The runtime's animation system (never null while a runtime exists).
  static AnimationSystem& Get();

  void Animate(float frameTime) override;

  /// Called by the components when they wake; dead or disabled ones are skipped and dropped.
  void Add(Animator* animator);
  void Add(ClipPlayer* player);

  /// The controller data/anim/<name>.json (or one registered with RegisterController), parsed
  /// once. Never null: an unreadable file gives a controller without layers (logged once).
  std::shared_ptr<const ControllerDef> Controller(const std::string& name);
  /// Makes `text` the controller named `name` (tools and tests); replaces a cached one.
  void RegisterController(const std::string& name, const std::string& text);

  /// The clip library, data/anim/clips/*.json read on first use.
  ClipLibrary& clips();

 private:
  std::vector<Ref<Animator>> animators_;
  std::vector<Ref<ClipPlayer>> players_;
  std::map<std::string, std::shared_ptr<const ControllerDef>> controllers_;
  std::map<std::string, std::string> registered_;
  ClipLibrary clips_;
  bool clipsLoaded_ = false;
};

}  // namespace engine
