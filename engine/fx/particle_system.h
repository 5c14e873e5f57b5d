#pragma once
// ParticleSystem: an emitter with a deterministic particle list. Headless it simulates the
// particles (positions in world space, age, size, colour) so that effects have the same lifetime
// everywhere; the window app draws each particle as a camera-facing quad.
//
// Scene data:
//   {"type": "ParticleSystem", "randomSeed": 7,
//    "main": {"duration": 1, "loop": false, "playOnAwake": true, "startDelay": 0, "startLifetime": 0.5,
//             "startSpeed": 4, "startSize": 0.2, "startColor": [1, 0.8, 0.3, 1], "gravityModifier": 0,
//             "maxParticles": 200},
//    "emission": {"enabled": true, "rateOverTime": 40, "bursts": [{"time": 0, "count": 20}]},
//    "shape": {"kind": "cone", "angle": 25, "radius": 0.1},
//    "texture": "spark"}
// Shapes emit along the object's forward axis: "cone" within `angle` degrees of it from a disc of
// `radius`, "sphere" in every direction from a ball of `radius`, "point" along forward.
//
// Life cycle: Play starts a cycle of `duration` seconds (after `startDelay`); a looping system
// starts the next cycle at once, a non-looping one stops emitting after one. isPlaying() is true
// from Play until Stop, or, without loop, until the cycle is over and the last particle has died.
// Stop() ends emission at once and lets live particles die (isPlaying() false at once); Stop(true)
// also clears them. Play and Stop act on the child systems too unless told otherwise. Simulation
// runs on game time in the animation phase; a disabled component or inactive object is cleared.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/core/scene_data.h"

namespace engine {

/// Most particles one system may hold: a bound on what a scene's maxParticles can allocate.
inline constexpr int kMaxParticles = 100000;

struct ParticleMainModule {
  float duration = 5;        // seconds of one cycle
  bool loop = true;
  bool playOnAwake = true;   // plays whenever the component becomes enabled
  float startDelay = 0;      // seconds before the first emission
  float startLifetime = 5;   // seconds
  float startSpeed = 5;      // metres per second
  float startSize = 1;       // metres
  Color startColor = Color::White();
  float gravityModifier = 0; // multiples of 9.81 m/s^2 downwards
  int maxParticles = 1000;  // at most kMaxParticles (a larger value is logged and lowered)
  static void Describe(RecordBuilder<ParticleMainModule>& b);
};

struct ParticleBurst {
  float time = 0;  // seconds into the cycle
  int count = 30;
  static void Describe(RecordBuilder<ParticleBurst>& b);
};

struct ParticleEmissionModule {
  bool enabled = true;
  float rateOverTime = 10;  // particles per second
  std::vector<ParticleBurst> bursts;
  static void Describe(RecordBuilder<ParticleEmissionModule>& b);
};

enum class ParticleShapeKind { Cone, Sphere, Point };
template <>
struct EnumNames<ParticleShapeKind> {
  static const std::vector<std::pair<const char*, ParticleShapeKind>>& list();
};

struct ParticleShapeModule {
  ParticleShapeKind kind = ParticleShapeKind::Cone;
  float angle = 25;   // degrees (cone)
  float radius = 1;   // metres
  static void Describe(RecordBuilder<ParticleShapeModule>& b);
};

struct Particle {
  Vec3 position;  // world
  Vec3 velocity;  // metres per second
  float age = 0;
  float lifetime = 1;
  float size = 1;
  Color color;
};

class ParticleSystem : public Component {
  KORVATH_COMPONENT(ParticleSystem)
 public:
  ParticleMainModule main;
  ParticleEmissionModule emission;
  ParticleShapeModule shape;
  std::string texture;     // billboard texture name for the renderer
  int randomSeed = 0;      // 0: derived from the object's path

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  void Play(bool withChildren = true);
  /// Stops emitting; `clear` also removes the live particles.
  void Stop(bool withChildren = true, bool clear = false);
  void Pause(bool withChildren = true);
  void Clear(bool withChildren = true);
  /// Emits `count` particles now (also when not playing).
  void Emit(int count);

  bool isPlaying() const { return state_ == State::Playing; }
  bool isPaused() const { return state_ == State::Paused; }
  /// Stopped and no particle left.
  bool isStopped() const { return state_ == State::Stopped && particles_.empty(); }
  /// Playing and inside a cycle (not in the start delay, not past a non-looping cycle).
  bool isEmitting() const;
  /// Playing or some particle still alive.
  bool IsAlive() const { return state_ == State::Playing || !particles_.empty(); }
  /// Seconds since Play (start delay included; not wrapped by loops).
  float time() const { return static_cast<float>(time_); }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }

  /// One simulation step; the effects system calls it once per frame.
  void Step(float frameTime);
  /// True when a step would change nothing: stopped with no particle left, or paused.
  bool HasNothingToStep() const { return state_ == State::Paused || (state_ == State::Stopped && particles_.empty()); }

  // Named operations "Play" and "Stop" (with children).
  void PlayOp() { Play(); }
  void StopOp() { Stop(); }

 private:
  enum class State { Stopped, Playing, Paused };
  friend class FxSystem;
  template <class F>
  void ForTree(bool withChildren, F&& fn);
  float Random01();
  void EmitOne();
  /// Puts the system back on the effects system's walk once it has something to step.
  void KeepStepped();

  State state_ = State::Stopped;
  double time_ = 0;
  double emitDebt_ = 0;
  bool fresh_ = false;
  uint32_t rng_ = 0;
  bool stepped_ = false;  // held by the effects system's walk
  std::vector<Particle> particles_;
};

}  // namespace engine
