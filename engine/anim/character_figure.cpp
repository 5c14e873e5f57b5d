#include "engine/anim/character_figure.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animation_system.h"
#include "engine/anim/animator.h"
#include "engine/fx/material.h"
#include "engine/fx/renderer.h"

namespace engine {

KORVATH_REGISTER(CharacterFigure) {
  t.Field("skeleton", &CharacterFigure::skeleton)
      .Field("uniform", &CharacterFigure::uniform)
      .Field("trousers", &CharacterFigure::trousers)
      .Field("skin", &CharacterFigure::skin)
      .Field("boots", &CharacterFigure::boots)
      .Field("helmetColor", &CharacterFigure::helmetColor)
      .Field("helmet", &CharacterFigure::helmet)
      .Field("kickClip", &CharacterFigure::kickClip)
      .Field("aimSpine", &CharacterFigure::aimSpine)
      .Field("rightHandGrip", &CharacterFigure::rightHandGrip)
      .Field("leftHandGrip", &CharacterFigure::leftHandGrip)
      .Field("headItems", &CharacterFigure::headItems)
      .Op("Kick", &CharacterFigure::Kick);
}

namespace {

constexpr Vec3 kLimbRest{0, -1, 0};  // arms and legs hang down in the rest frame
constexpr float kBlendSmoothing = 0.12f;  // seconds: how quickly the motion blend follows the velocity

/// Weight of a blended motion placed at `at` for the velocity `v`: sharp enough that a motion
/// owns the pose at its own speed, smooth in between.
float MotionWeight(float dx, float dz) {
  const float d2 = dx * dx + dz * dz;
  return 1.0f / (d2 * d2 + 1e-3f);
}

/// A bone's world rotation, worked out as Transform::rotation() does it from the parent's world
/// rotation (so that poses stay the same to the bit) but with the parent's read once: the arm and
/// spine steps below read and turn a chain of bones, and each Transform::rotation() call would
/// walk up the whole chain again.
class ChainRotation {
 public:
  /// Reads the parent's world rotation (one walk up the chain).
  explicit ChainRotation(Transform& bone)
      : ChainRotation(bone, bone.parent() ? bone.parent()->rotation() : Quat::Identity()) {}
  /// `parentWorld` is what bone.parent()->rotation() gives now.
  ChainRotation(Transform& bone, Quat parentWorld) : bone_(bone), parent_(parentWorld), world_(Compute()) {}

  /// The bone's world rotation.
  Quat world() const { return world_; }
  /// The world rotation of a child of the bone.
  Quat ChildWorld(const Transform& child) const { return world_ * child.localRotation(); }
  /// Turns the bone to world rotation `r`, as Transform::SetRotation does.
  void Set(Quat r) {
    bone_.SetLocalRotation(bone_.parent() ? parent_.Inverse() * r : r);
    world_ = Compute();
  }

 private:
  Quat Compute() const { return bone_.parent() ? parent_ * bone_.localRotation() : bone_.localRotation(); }

  Transform& bone_;
  Quat parent_;
  Quat world_;
};

/// What one pose works with and nobody reads after it: the mixer's sums and the pose of a layer
/// after the first. Every pose starts them afresh, so all figures share one set, which stays in
/// the cache instead of one set per figure that has left it since the last frame.
struct PoseScratch {
  PoseMixer mixer;
  Pose top;  // the pose of a layer after the first, laid over the figure's pose
};

PoseScratch& Scratch() {
  static PoseScratch scratch;
  return scratch;
}

}  // namespace

void CharacterFigure::Awake() {
  animator_ = object().GetComponentInParent<Animator>();
  def_ = LoadSkeleton(skeleton);
  Build();
  if (def_->bones.empty()) ReportErrorOnce("noBones", "skeleton \"" + skeleton + "\" has no bones; nothing is drawn.");
  if (!animator_) ReportErrorOnce("noAnimator", "no Animator on this object or above it; the figure keeps its rest pose.");
  if (const int head = def_->Find("Head"); head >= 0) {
    for (const Ref<Transform>& item : headItems) {
      if (Transform* t = item.get()) t->SetParent(bones_[static_cast<std::size_t>(head)], true);
    }
  }
}

void CharacterFigure::Build() {
  const SkeletonDef& def = *def_;
  const Color paints[] = {uniform, trousers, skin, boots, helmetColor, {0.1f, 0.1f, 0.1f, 1}};
  std::vector<MaterialRef> materials;
  for (const Color& c : paints) {
    auto m = std::make_shared<Material>();
    m->SetColor(c);
    materials.push_back(m);
  }
  Runtime& rt = Runtime::Get();
  bones_.clear();
  for (const BoneDef& b : def.bones) {
    Transform* parent = b.parent >= 0 ? bones_[static_cast<std::size_t>(b.parent)] : &transform();
    SceneObject* bone = rt.CreateObject(b.name, parent);
    bone->SetLayer(object().layer());
    bone->transform().SetLocalPosition(b.offset);
    bones_.push_back(&bone->transform());
    for (const BodyPartDef& p : b.parts) {
      if (p.helmetOnly && !helmet) continue;
      SceneObject* part = rt.CreateObject(b.name + "Mesh", &bone->transform());
      part->SetLayer(object().layer());
      part->transform().SetLocalPosition(p.at);
      const bool tall = p.mesh == PrimitiveMesh::Capsule || p.mesh == PrimitiveMesh::Cylinder;
      part->transform().SetLocalScale({p.size.x, tall ? p.size.y * 0.5f : p.size.y, p.size.z});
      auto* r = part->AddComponent<MeshRenderer>();
      r->mesh = p.mesh;
      r->SetSharedMaterial(materials[static_cast<std::size_t>(p.paint)]);
      ++parts_;
    }
  }
  hips_ = def.Find("Hips");
  spine_ = def.Find("Spine");
  chest_ = def.Find("Spine1");
  const char* const names[2][3] = {{"LeftArm", "LeftForeArm", "LeftHand"}, {"RightArm", "RightForeArm", "RightHand"}};
  for (int s = 0; s < 2; ++s) {
    for (int j = 0; j < 3; ++j) arm_[s][j] = def.Find(names[s][j]);
  }
  pose_.Reset(def.bones.size());
  layers_.clear();
}

Transform* CharacterFigure::Bone(const std::string& name) const {
  const int i = def_ ? def_->Find(name) : -1;
  return i >= 0 && i < static_cast<int>(bones_.size()) ? bones_[static_cast<std::size_t>(i)] : nullptr;
}

void CharacterFigure::Kick() { kickTime_ = 0; }

void CharacterFigure::LateUpdate() { PoseNow(Runtime::Get().frameTime()); }

std::vector<bool> CharacterFigure::MaskOf(int layer) {
  std::vector<bool> mask;
  const ControllerDef* c = animator_ ? animator_->controllerDef() : nullptr;
  if (!c || layer <= 0 || layer >= static_cast<int>(c->layers.size()) || c->layers[layer].mask.empty()) return mask;
  mask.assign(def_->bones.size(), false);
  for (const std::string& name : c->layers[static_cast<std::size_t>(layer)].mask) {
    const int b = def_->Find(name);
    if (b >= 0) mask[static_cast<std::size_t>(b)] = true;
  }
  // A masked bone brings the bones below it (bones come parent first).
  for (std::size_t i = 0; i < def_->bones.size(); ++i) {
    const int p = def_->bones[i].parent;
    if (p >= 0 && mask[static_cast<std::size_t>(p)]) mask[i] = true;
  }
  return mask;
}

void CharacterFigure::AddState(PoseMixer& mixer, const ClipLibrary& clips, int layer, const std::string& state,
                               float normalizedTime, float weight, const std::vector<bool>* mask) {
  const ControllerDef* c = animator_->controllerDef();
  const LayerDef& l = c->layers[static_cast<std::size_t>(layer)];
  const int s = l.FindState(state);
  if (s < 0) return;
  const StateDef& st = l.states[static_cast<std::size_t>(s)];
  if (!st.motions.empty()) {
    const Vec3 v = blendVelocity_;
    float total = 0, length = 0;
    float weights[16];
    const std::size_t n = std::min<std::size_t>(st.motions.size(), 16);
    for (std::size_t i = 0; i < n; ++i) {
      weights[i] = MotionWeight(v.x - st.motions[i].x, v.z - st.motions[i].z);
      total += weights[i];
    }
    for (std::size_t i = 0; i < n; ++i) {
      const ClipDef* clip = clips.Find(st.motions[i].clip);
      if (!clip) continue;
      const float w = weights[i] / total;
      length += w * clip->length;
      mixer.Add(*clip, layers_[static_cast<std::size_t>(layer)].phase * clip->length, w * weight, mask);
    }
    // The phase moves at the blended cycle's rate; it advances once per layer per frame in PoseNow.
    layers_[static_cast<std::size_t>(layer)].phaseRate += weight / std::max(0.2f, length);
    return;
  }
  if (st.clipName.empty()) return;
  const ClipDef* clip = clips.Find(st.clipName);
  if (clip) mixer.Add(*clip, normalizedTime * clip->length, weight, mask);
}

void CharacterFigure::PoseNow(float frameTime) {
  if (!def_ || bones_.empty()) return;
  const ControllerDef* c = animator_ ? animator_->controllerDef() : nullptr;
  const int layers = c ? static_cast<int>(c->layers.size()) : 0;
  if (static_cast<int>(layers_.size()) != layers) {
    layers_.clear();
    for (int l = 0; l < layers; ++l) layers_.push_back({MaskOf(l)});
  }
  bool dead = false;
  pose_.Reset(def_->bones.size());
  if (animator_) {
    // Motions blend by a smoothed velocity: a sudden stop or start eases over a fraction of a second.
    const Vec3 v = animator_->transform().InverseTransformDirection(animator_->velocity());
    blendVelocity_ = LerpUnclamped(blendVelocity_, v, 1 - std::exp(-std::max(0.0f, frameTime) / kBlendSmoothing));
  }
  // The clip library, looked up once per pose (and only by a figure that plays clips).
  const ClipLibrary* library = nullptr;
  auto clips = [&library]() -> const ClipLibrary& {
    if (!library) library = &AnimationSystem::Get().clips();
    return *library;
  };
  PoseScratch& scratch = Scratch();
  PoseMixer& mixer = scratch.mixer;
  for (int l = 0; l < layers; ++l) {
    const float layerWeight = l == 0 ? 1.0f : animator_->GetLayerWeight(l);
    if (layerWeight <= 0) continue;
    const AnimatorStateInfo current = animator_->GetCurrentStateInfo(l);
    const AnimatorStateInfo next = animator_->GetNextStateInfo(l);
    const float p = next.name.empty() ? 0.0f : animator_->TransitionProgress(l);
    if (l == 0) dead = current.IsTag("Dead") || next.IsTag("Dead");
    LayerPose& lp = layers_[static_cast<std::size_t>(l)];
    const std::vector<bool>* mask = lp.mask.empty() ? nullptr : &lp.mask;
    mixer.Begin(*def_);
    lp.phaseRate = 0;
    if (!current.name.empty()) AddState(mixer, clips(), l, current.name, current.normalizedTime, 1 - p, mask);
    if (!next.name.empty()) AddState(mixer, clips(), l, next.name, next.normalizedTime, p, mask);
    lp.phase = std::fmod(lp.phase + frameTime * lp.phaseRate, 1.0f);
    if (l == 0) {
      mixer.Finish(pose_);
    } else {
      mixer.Finish(scratch.top);
      PoseMixer::Override(pose_, scratch.top, mixer.animated(), layerWeight);
    }
  }
  // The kick of a shot goes on top of everything.
  if (kickTime_ >= 0) {
    const ClipDef* kick = clips().Find(kickClip);
    if (kick && kickTime_ <= kick->length) {
      for (const BoneCurve& curve : kick->boneCurves) {
        const int b = def_->Find(curve.bone);
        if (b < 0) continue;
        Vec3& target = curve.channel < 3 ? pose_.euler[static_cast<std::size_t>(b)] : pose_.offset[static_cast<std::size_t>(b)];
        const float v = curve.Evaluate(kickTime_);
        const int axis = curve.channel % 3;
        (axis == 0 ? target.x : axis == 1 ? target.y : target.z) += v;
      }
      kickTime_ += frameTime;
    } else {
      kickTime_ = -1;
    }
  }
  ApplyPose();
  if (dead) {
    // The hands let go; the gun stays in the right hand and goes down with it.
    if (holdsGun_ && arm_[1][2] >= 0) {
      holdsGun_ = false;
      if (Transform* gun = rightHandGrip.get(); gun && !gun->IsChildOf(transform())) {
        gun->SetParent(bones_[static_cast<std::size_t>(arm_[1][2])], true);
      }
    }
    return;
  }
  AimChest();
  for (int s = 0; s < 2; ++s) {
    Vec3 goal;
    float weight = 0;
    const AvatarIKGoal ik = s == 0 ? AvatarIKGoal::LeftHand : AvatarIKGoal::RightHand;
    if (animator_ && animator_->GetIKPositionWeight(ik) > 0) {
      goal = animator_->GetIKPosition(ik);
      weight = animator_->GetIKPositionWeight(ik);
    } else if (Transform* grip = (s == 0 ? leftHandGrip : rightHandGrip).get()) {
      goal = grip->position();
      weight = 1;
    }
    if (weight > 0) ReachArm(arm_[s][0], arm_[s][1], arm_[s][2], goal, weight, s == 0 ? -1.0f : 1.0f);
  }
}

void CharacterFigure::ApplyPose() {
  const std::size_t n = bones_.size();
  // With hundreds of figures the bones are rarely in the cache: asking for all of them first
  // lets their loads overlap instead of waiting for each in turn.
  for (std::size_t i = 0; i < n; ++i) bones_[i]->PrefetchForWrite();
  for (std::size_t i = 0; i < n; ++i) {
    bones_[i]->SetLocalPosition(def_->bones[i].offset + pose_.offset[i]);
    bones_[i]->SetLocalRotation(Quat::Euler(pose_.euler[i]));
  }
}

void CharacterFigure::AimChest() {
  Transform* aim = aimSpine.get();
  if (!aim || chest_ < 0) return;
  const Vec3 want = aim->forward();
  Transform* chest = bones_[static_cast<std::size_t>(chest_)];
  // Half the turn in the lower spine, the rest in the chest.
  if (spine_ >= 0) {
    Transform* spine = bones_[static_cast<std::size_t>(spine_)];
    ChainRotation spineTurn(*spine);
    const bool onSpine = chest->parent() == spine;
    const Quat turn = Quat::FromToRotation((onSpine ? spineTurn.ChildWorld(*chest) : chest->rotation()) * Vec3::Forward(), want);
    spineTurn.Set(Slerp(Quat::Identity(), turn, 0.5f) * spineTurn.world());
    if (onSpine) {
      ChainRotation chestTurn(*chest, spineTurn.world());
      chestTurn.Set(Quat::FromToRotation(chestTurn.world() * Vec3::Forward(), want) * chestTurn.world());
      return;
    }
  }
  ChainRotation chestTurn(*chest);
  chestTurn.Set(Quat::FromToRotation(chestTurn.world() * Vec3::Forward(), want) * chestTurn.world());
}

void CharacterFigure::ReachArm(int upper, int lower, int hand, Vec3 goal, float weight, float side) {
  if (upper < 0 || lower < 0 || hand < 0) return;
  Transform* up = bones_[static_cast<std::size_t>(upper)];
  Transform* low = bones_[static_cast<std::size_t>(lower)];
  const float upperLength = def_->bones[static_cast<std::size_t>(lower)].offset.Length();
  // The grip sits in the palm, a little past the wrist.
  const float lowerLength = def_->bones[static_cast<std::size_t>(hand)].offset.Length() + 0.05f;
  const Transform& root = animator_ ? animator_->transform() : transform();
  const Vec3 pole = root.TransformDirection(Vec3{side * 0.7f, -1.0f, -0.5f});
  Vec3 upperDir, lowerDir;
  SolveTwoBone(up->position(), goal, upperLength, lowerLength, pole, upperDir, lowerDir);
  ChainRotation upperTurn(*up);
  const Vec3 nowUpper = upperTurn.world() * kLimbRest;
  const Vec3 wantUpper = LerpUnclamped(nowUpper, upperDir, Clamp01(weight));
  upperTurn.Set(Quat::FromToRotation(nowUpper, wantUpper) * upperTurn.world());
  // The forearm hangs from the upper arm: its parent's rotation is the one just set.
  ChainRotation lowerTurn = low->parent() == up ? ChainRotation(*low, upperTurn.world()) : ChainRotation(*low);
  const Vec3 nowLower = lowerTurn.world() * kLimbRest;
  const Vec3 wantLower = LerpUnclamped(nowLower, lowerDir, Clamp01(weight));
  lowerTurn.Set(Quat::FromToRotation(nowLower, wantLower) * lowerTurn.world());
}

}  // namespace engine
