/*
 * Builds bone lists from skeleton JSON, brings playback times into a clip's range, mixes clip
 * curves into poses and solves two-bone limbs. Masks, sums and poses are all indexed by position
 * in a skeleton's bone list, so those used together must belong to the same skeleton. Mixing runs
 * Begin, then one Add per clip, then Finish; animated() then tells Override which bones the top
 * pose may change. Loaded skeletons stay in a process-wide cache behind a mutex, while a PoseMixer
 * has no lock of its own.
 */
#include "engine/anim/skeleton.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/platform/log.h"
#include "engine/platform/paths.h"

namespace engine {

using json = nlohmann::json;

int SkeletonDef::Find(const std::string& name) const {
  for (std::size_t i = 0; i < bones.size(); ++i) {
    if (bones[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

namespace {

// Leaves `out` untouched on failure, so the callers' defaults survive a bad value.
bool ReadVec3(const json& v, Vec3& out) {
  if (!v.is_array() || v.size() != 3) return false;
  for (const json& c : v) {
    if (!c.is_number() || !std::isfinite(c.get<float>())) return false;
  }
  out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
  return true;
}

// Returns false just for a value that is not an object. Any other bad field is logged and keeps
// what `out` already holds, so callers pass a fresh BodyPartDef.
bool ReadPart(const json& v, const std::string& at, BodyPartDef& out) {
  if (!v.is_object()) {
    log::Error(at + ": a part must be an object; it is dropped.");
    return false;
  }
  static const std::pair<const char*, PrimitiveMesh> kMeshes[] = {
      {"cube", PrimitiveMesh::Cube}, {"sphere", PrimitiveMesh::Sphere},
      {"capsule", PrimitiveMesh::Capsule}, {"cylinder", PrimitiveMesh::Cylinder}};
  static const std::pair<const char*, BodyPaint> kPaints[] = {
      {"uniform", BodyPaint::Uniform}, {"trousers", BodyPaint::Trousers}, {"skin", BodyPaint::Skin},
      {"boots", BodyPaint::Boots},     {"helmet", BodyPaint::Helmet},     {"dark", BodyPaint::Dark}};
  if (v.contains("mesh")) {
    bool found = false;
    for (const auto& [name, mesh] : kMeshes) {
      if (v["mesh"].is_string() && v["mesh"].get<std::string>() == name) {
        out.mesh = mesh;
        found = true;
      }
    }
    if (!found) log::Error(at + ": \"mesh\" must be cube, sphere, capsule or cylinder; cube is used.");
  }
  if (v.contains("paint")) {
    bool found = false;
    for (const auto& [name, paint] : kPaints) {
      if (v["paint"].is_string() && v["paint"].get<std::string>() == name) {
        out.paint = paint;
        found = true;
      }
    }
    if (!found) log::Error(at + ": unknown \"paint\"; uniform is used.");
  }
  if (v.contains("size") && !ReadVec3(v["size"], out.size)) log::Error(at + ": \"size\" must be [x, y, z] metres.");
  if (v.contains("at") && !ReadVec3(v["at"], out.at)) log::Error(at + ": \"at\" must be [x, y, z] metres.");
  if (v.contains("only")) {
    if (v["only"] == "helmet") out.helmetOnly = true;
    else log::Error(at + ": \"only\" can only be \"helmet\"; the part is always shown.");
  }
  return true;
}

}  // namespace

std::shared_ptr<const SkeletonDef> ParseSkeleton(const std::string& text, const std::string& file) {
  auto def = std::make_shared<SkeletonDef>();
  def->file = file;
  // With exceptions turned off, a syntax error gives a discarded value, and the caller gets an
  // empty skeleton rather than null.
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("bones") || !doc["bones"].is_array()) {
    log::Error(file + ": not a skeleton (an object with a \"bones\" list); the figure has no bones.");
    return def;
  }
  const json& list = doc["bones"];
  for (std::size_t i = 0; i < list.size(); ++i) {
    const json& b = list[i];
    const std::string at = file + ": bones[" + std::to_string(i) + "]";
    if (!b.is_object() || !b.contains("name") || !b["name"].is_string() || b["name"].get<std::string>().empty()) {
      log::Error(at + ": a bone needs a \"name\"; it is dropped.");
      continue;
    }
    BoneDef bone;
    bone.name = b["name"].get<std::string>();
    const std::string where = at + " \"" + bone.name + "\"";
    if (def->Find(bone.name) >= 0) {
      log::Error(where + ": a bone of that name comes earlier; it is dropped.");
      continue;
    }
    if (b.contains("parent")) {
      // Find searches the bones kept so far, so a parent's index is below its child's and no cycle
      // can form. A dropped bone takes its descendants with it: once "Spine" is dropped, a bone
      // whose parent is "Spine" finds nothing and goes too.
      bone.parent = b["parent"].is_string() ? def->Find(b["parent"].get<std::string>()) : -1;
      if (bone.parent < 0) {
        log::Error(where + ": \"parent\" must name an earlier bone; the bone is dropped.");
        continue;
      }
    }
    if (b.contains("offset") && !ReadVec3(b["offset"], bone.offset)) {
      log::Error(where + ": \"offset\" must be [x, y, z] metres; 0 is used.");
    }
    if (b.contains("part")) {
      BodyPartDef part;
      if (ReadPart(b["part"], where + ": part", part)) bone.parts.push_back(part);
    }
    if (b.contains("parts") && b["parts"].is_array()) {
      for (std::size_t j = 0; j < b["parts"].size(); ++j) {
        BodyPartDef part;
        if (ReadPart(b["parts"][j], where + ": parts[" + std::to_string(j) + "]", part)) bone.parts.push_back(part);
      }
    }
    def->bones.push_back(std::move(bone));
  }
  return def;
}

std::shared_ptr<const SkeletonDef> LoadSkeleton(const std::string& name) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const SkeletonDef>> cache;
  // Held during the file read as well, so two threads asking for the same new name cannot both
  // load it.
  std::lock_guard<std::mutex> lock(mutex);
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  const std::string file = "anim/skeletons/" + name + ".json";
  std::shared_ptr<const SkeletonDef> def;
  try {
    def = ParseSkeleton(ReadFile(ContentPath(file)), file);
  } catch (const std::exception& e) {
    log::Error(file + ": cannot be read (" + std::string(e.what()) + "); the figure has no bones.");
    def = std::make_shared<SkeletonDef>();
  }
  // The empty skeleton of a failed read is cached like a good one, so the file is not tried or
  // logged again.
  cache[name] = def;
  return def;
}

float WrappedClipTime(const ClipDef& clip, float seconds) {
  // The floor keeps fmod away from a zero divisor, which would give NaN.
  const float len = std::max(1e-4f, clip.length);
  switch (clip.wrap) {
    case WrapMode::Loop: {
      // fmod keeps the sign of its input: with length 2, -0.5 stays -0.5 and then becomes 1.5, so
      // backwards playback comes in from the end.
      const float t = std::fmod(seconds, len);
      return t < 0 ? t + len : t;
    }
    case WrapMode::PingPong: {
      // One round trip is 2 * len. With length 2, time 3 is past the turn and gives 4 - 3 = 1.
      float t = std::fmod(std::fabs(seconds), 2 * len);
      return t > len ? 2 * len - t : t;
    }
    case WrapMode::Once:
    case WrapMode::ClampForever:
      return std::clamp(seconds, 0.0f, len);
  }
  return seconds;
}

// Keeps a pointer, not a copy: the skeleton must outlive the Add calls. Old sums are cleared, so a
// mixer can be reused.
void PoseMixer::Begin(const SkeletonDef& skeleton) {
  skeleton_ = &skeleton;
  const std::size_t n = skeleton.bones.size();
  sums_.assign(n, Sum{});
  animated_.assign(n, false);
}

// A non-empty mask needs a flag for each bone, as it is indexed without a size check. If a bone's
// channels were not adjacent, its weight would be added twice and its mean come out too small.
void PoseMixer::Add(const ClipDef& clip, float seconds, float weight, const std::vector<bool>* mask) {
  if (!skeleton_ || weight <= 0) return;
  const float t = WrappedClipTime(clip, seconds);
  // A bone takes the clip's weight once, whatever number of channels it has (its channels follow
  // each other; the bone is looked up once for them).
  int lastBone = -1;
  const std::string* lastName = nullptr;
  for (const BoneCurve& c : clip.boneCurves) {
    int b = lastBone;
    if (!lastName || c.bone != *lastName) {
      b = skeleton_->Find(c.bone);
      if (b >= 0 && (!mask || mask->empty() || (*mask)[static_cast<std::size_t>(b)])) {
        if (b != lastBone) sums_[static_cast<std::size_t>(b)].weight += weight;
      } else {
        // Remembered as -1, so the other channels of an unknown or masked bone are skipped without
        // a new search.
        b = -1;
      }
      lastBone = b;
      lastName = &c.bone;
    }
    if (b < 0) continue;
    const auto i = static_cast<std::size_t>(b);
    const float v = c.Evaluate(t) * weight;
    animated_[i] = true;
    // Channels 0 to 2 are rotation x, y, z and 3 to 5 offset x, y, z: channel 4 is offset y.
    Vec3& target = c.channel < 3 ? sums_[i].euler : sums_[i].offset;
    const int axis = c.channel % 3;
    (axis == 0 ? target.x : axis == 1 ? target.y : target.z) += v;
  }
}

// Weights need not add up to 1: 30 degrees at weight 1 and 60 at 0.5 give (30 + 30) / 1.5 = 40.
// Rotation and offset share one weight, so a clip that only rotates a bone counts as offset 0 for
// it.
void PoseMixer::Finish(Pose& out) const {
  const std::size_t n = sums_.size();
  out.Reset(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Sum& sum = sums_[i];
    if (sum.weight <= 0) continue;
    out.euler[i] = sum.euler * (1.0f / sum.weight);
    out.offset[i] = sum.offset * (1.0f / sum.weight);
  }
}

void PoseMixer::Override(Pose& base, const Pose& top, const std::vector<bool>& animated, float weight) {
  weight = Clamp01(weight);
  for (std::size_t i = 0; i < base.euler.size() && i < animated.size(); ++i) {
    if (!animated[i]) continue;
    base.euler[i] = LerpUnclamped(base.euler[i], top.euler[i], weight);
    base.offset[i] = LerpUnclamped(base.offset[i], top.offset[i], weight);
  }
}

void SolveTwoBone(Vec3 root, Vec3 target, float upper, float lower, Vec3 pole, Vec3& upperDir, Vec3& lowerDir) {
  Vec3 toTarget = target - root;
  float dist = toTarget.Length();
  const Vec3 dir = dist > 1e-5f ? toTarget * (1.0f / dist) : Vec3{0, -1, 0};
  // Keeps a real triangle: a target out of reach becomes a point on the same line just short of
  // full stretch. Both lengths must be at least 0.001, or the bounds cross.
  dist = std::clamp(dist, std::fabs(upper - lower) + 1e-3f, upper + lower - 1e-3f);
  // Law of cosines: the angle at the root between the target line and the upper bone.
  const float cosA = std::clamp((upper * upper + dist * dist - lower * lower) / (2 * upper * dist), -1.0f, 1.0f);
  // With both bones 0.3 and dist 0.3, cosA is 0.09 / 0.18 = 0.5, an angle of 60 degrees.
  const float sinA = std::sqrt(std::max(0.0f, 1 - cosA * cosA));
  // The part of the pole at right angles to the target line. It vanishes when the pole lies along
  // that line; x then gives a side, or z if the line itself runs along x.
  Vec3 bend = pole - dir * Dot(pole, dir);
  if (bend.SqrLength() < 1e-8f) bend = Cross(dir, Vec3{1, 0, 0});
  if (bend.SqrLength() < 1e-8f) bend = Vec3{0, 0, 1};
  bend = bend.Normalized();
  upperDir = (dir * cosA + bend * sinA).Normalized();
  const Vec3 elbow = root + upperDir * upper;
  const Vec3 hand = root + dir * dist;
  lowerDir = (hand - elbow).Normalized();
}

}  // namespace engine
