/*
 * Simulates a particle emitter on game time: Awake seeds the random state and registers with
 * FxSystem, Play starts the clock, and each Step moves and removes the live particles before it
 * emits new ones. Continuous emission and bursts both end in EmitOne, which places one particle in
 * world space according to the shape module. After Awake only emission advances the random state,
 * so the same seed and the same steps give the same particles. Pausing freezes the particles and
 * the clock, while stopping lets Step go on ageing what is left.
 */
#include "engine/fx/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/fx/fx_system.h"

namespace engine {

void ParticleMainModule::Describe(RecordBuilder<ParticleMainModule>& b) {
  b.Field("duration", &ParticleMainModule::duration)
      .Field("loop", &ParticleMainModule::loop)
      .Field("playOnAwake", &ParticleMainModule::playOnAwake)
      .Field("startDelay", &ParticleMainModule::startDelay)
      .Field("startLifetime", &ParticleMainModule::startLifetime)
      .Field("startSpeed", &ParticleMainModule::startSpeed)
      .Field("startSize", &ParticleMainModule::startSize)
      .Field("startColor", &ParticleMainModule::startColor)
      .Field("gravityModifier", &ParticleMainModule::gravityModifier)
      .Field("maxParticles", &ParticleMainModule::maxParticles);
}

void ParticleBurst::Describe(RecordBuilder<ParticleBurst>& b) {
  b.Field("time", &ParticleBurst::time).Field("count", &ParticleBurst::count);
}

void ParticleEmissionModule::Describe(RecordBuilder<ParticleEmissionModule>& b) {
  b.Field("enabled", &ParticleEmissionModule::enabled)
      .Field("rateOverTime", &ParticleEmissionModule::rateOverTime)
      .Field("bursts", &ParticleEmissionModule::bursts);
}

const std::vector<std::pair<const char*, ParticleShapeKind>>& EnumNames<ParticleShapeKind>::list() {
  static const std::vector<std::pair<const char*, ParticleShapeKind>> names = {
      {"cone", ParticleShapeKind::Cone}, {"sphere", ParticleShapeKind::Sphere}, {"point", ParticleShapeKind::Point}};
  return names;
}

void ParticleShapeModule::Describe(RecordBuilder<ParticleShapeModule>& b) {
  b.Field("kind", &ParticleShapeModule::kind).Field("angle", &ParticleShapeModule::angle).Field("radius", &ParticleShapeModule::radius);
}

KORVATH_REGISTER(ParticleSystem) {
  t.Field("main", &ParticleSystem::main)
      .Field("emission", &ParticleSystem::emission)
      .Field("shape", &ParticleSystem::shape)
      .Field("texture", &ParticleSystem::texture)
      .Field("randomSeed", &ParticleSystem::randomSeed)
      .Op("Play", &ParticleSystem::PlayOp)
      .Op("Stop", &ParticleSystem::StopOp);
}

namespace {
constexpr double kEps = 1e-6;

// Passes of a point that repeats every `period` seconds (once when period <= 0), at or before t.
long long PassesUpTo(double t, double at, double period) {
  // kEps counts a point that falls exactly on t despite rounding. With at 0.25 and period 1, t =
  // 2.5 gives floor(2.25) + 1 = 3 passes: 0.25, 1.25 and 2.25.
  double u = t + kEps - at;
  if (u < 0) return 0;
  if (period <= 0) return 1;
  return static_cast<long long>(std::floor(u / period)) + 1;
}
}  // namespace

void ParticleSystem::Awake() {
  FxSystem::Get().Add(this);
  if (randomSeed != 0) {
    rng_ = static_cast<uint32_t>(randomSeed);
  } else {
    uint32_t h = 2166136261u;  // FNV-1a of the object path: stable across runs
    for (char c : object().Path()) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    rng_ = h;
  }
  // Random01 would turn a zero state into zero for ever, so the state must start nonzero.
  if (rng_ == 0) rng_ = 0x9E3779B9u;
  if (main.maxParticles > kMaxParticles) {
    ReportError("main.maxParticles: " + std::to_string(main.maxParticles) + " is more than " +
                std::to_string(kMaxParticles) + "; using " + std::to_string(kMaxParticles));
    main.maxParticles = kMaxParticles;
  }
}

void ParticleSystem::OnEnable() {
  // Leaves the children out, since each child system has its own OnEnable and its own playOnAwake.
  if (main.playOnAwake) Play(false);
}

void ParticleSystem::OnDisable() {
  // Also drops a pause, so that a later Play begins a fresh cycle instead of resuming.
  state_ = State::Stopped;
  particles_.clear();
}

template <class F>
void ParticleSystem::ForTree(bool withChildren, F&& fn) {
  if (!withChildren) {
    fn(*this);
    return;
  }
  for (ParticleSystem* p : object().GetComponentsInChildren<ParticleSystem>()) fn(*p);
}

void ParticleSystem::Play(bool withChildren) {
  ForTree(withChildren, [](ParticleSystem& p) {
    // Resuming keeps time_ and emitDebt_, so the cycle goes on where it was paused; only a start
    // from Stopped resets them.
    if (p.state_ == State::Paused) {
      p.state_ = State::Playing;
      p.KeepStepped();
      return;
    }
    if (p.state_ == State::Playing) return;
    p.state_ = State::Playing;
    p.KeepStepped();
    p.time_ = 0;
    p.fresh_ = true;  // a burst at time 0 fires on the first step
    p.emitDebt_ = 0;
  });
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
  ForTree(withChildren, [clear](ParticleSystem& p) {
    p.state_ = State::Stopped;
    if (clear) p.particles_.clear();
    if (!p.particles_.empty()) p.KeepStepped();  // a paused system left the walk; its particles still die out
  });
}

void ParticleSystem::Pause(bool withChildren) {
  ForTree(withChildren, [](ParticleSystem& p) {
    if (p.state_ == State::Playing) p.state_ = State::Paused;
  });
}

void ParticleSystem::Clear(bool withChildren) {
  ForTree(withChildren, [](ParticleSystem& p) { p.particles_.clear(); });
}

bool ParticleSystem::isEmitting() const {
  if (state_ != State::Playing) return false;
  double t = time_ - main.startDelay;
  return t >= 0 && (main.loop || t < main.duration);
}

// Xorshift generator. From a nonzero state the result is above 0 and can be exactly 1.
float ParticleSystem::Random01() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  return static_cast<float>(rng_ / 4294967295.0);
}

void ParticleSystem::EmitOne() {
  if (static_cast<int>(particles_.size()) >= std::max(0, main.maxParticles)) return;
  Transform& tr = transform();
  Vec3 local;
  Vec3 dir = Vec3::Forward();
  switch (shape.kind) {
    case ParticleShapeKind::Cone: {
      float a = Random01() * 2 * kPi;
      // The square root spreads points evenly over the disc: a draw of 0.25 gives half the radius,
      // which encloses a quarter of the area.
      float r = std::sqrt(Random01()) * shape.radius;
      local = Vec3(std::cos(a) * r, std::sin(a) * r, 0);
      float spread = Random01() * Clamp(shape.angle, 0.0f, 90.0f) * kDeg2Rad;
      // Uses the same angle a as the start point, so a particle leans outwards on the side where
      // it starts.
      dir = Vec3(std::cos(a) * std::sin(spread), std::sin(a) * std::sin(spread), std::cos(spread));
      break;
    }
    case ParticleShapeKind::Sphere: {
      float z = Random01() * 2 - 1;
      float a = Random01() * 2 * kPi;
      float s = std::sqrt(std::max(0.0f, 1 - z * z));
      dir = Vec3(std::cos(a) * s, std::sin(a) * s, z);
      // The cube root does the same for a ball: a draw of 0.125 gives half the radius, one eighth
      // of the volume.
      local = dir * (std::cbrt(Random01()) * shape.radius);
      break;
    }
    case ParticleShapeKind::Point:
      break;
  }
  Particle p;
  Quat rot = tr.rotation();
  // Rotation and position are applied once, at birth; the object's scale is not, and later moves
  // of the object leave the particle alone.
  p.position = tr.position() + rot * local;
  p.velocity = rot * dir * main.startSpeed;
  p.lifetime = std::max(1e-3f, main.startLifetime);
  p.size = main.startSize;
  p.color = main.startColor;
  particles_.push_back(p);
  KeepStepped();
}

// Called wherever the system may gain work; the flag test skips the Add while the walk still holds
// the system.
void ParticleSystem::KeepStepped() {
  if (!stepped_) FxSystem::Get().Add(this);
}

void ParticleSystem::Emit(int count) {
  // Particles beyond maxParticles are not emitted: no need to try each one.
  count = std::min(count, std::max(0, main.maxParticles - static_cast<int>(particles_.size())));
  for (int i = 0; i < count; ++i) EmitOne();
}

void ParticleSystem::Step(float frameTime) {
  if (state_ == State::Paused) return;
  const float dt = frameTime;
  const Vec3 gravity = Vec3::Down() * (9.81f * main.gravityModifier);
  for (auto& p : particles_) {
    p.age += dt;
    // Velocity changes first and the new value moves the particle: from rest with gravityModifier
    // 1 and dt 0.1 it reaches 0.981 m/s and falls 0.0981 m.
    p.velocity += gravity * dt;
    p.position += p.velocity * dt;
  }
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [](const Particle& p) { return p.age >= p.lifetime - 1e-6f; }),
                   particles_.end());
  if (state_ != State::Playing) return;

  const double delay = std::max(0.0f, main.startDelay);
  const double duration = std::max(1e-3f, main.duration);
  double t0 = time_;
  time_ += dt;
  double t1 = time_;
  // PassesUpTo already counts a burst at time 0 as passed at t0 = 0. Starting 2 * kEps earlier on
  // the first step makes the difference 1, so it fires once.
  double burstFrom = fresh_ ? t0 - 2 * kEps : t0;
  fresh_ = false;
  if (emission.enabled) {
    // Continuous emission over the part of (t0, t1] inside the emitting window.
    double from = std::max(t0, delay);
    double to = main.loop ? t1 : std::min(t1, delay + duration);
    if (to > from) {
      emitDebt_ += (to - from) * std::max(0.0f, emission.rateOverTime);
      // What is due beyond the room left would be dropped anyway; the conversion to int is only
      // made for a count that fits (a rate of 1e30 makes a debt no int holds).
      const double due = std::floor(emitDebt_ + kEps);
      // The fraction stays as debt: at 40 per second and 60 steps per second the debt runs 0.67,
      // 1.33, 1, so three steps emit two particles. The whole part goes even when there is no
      // room, so a full system does not catch up later.
      emitDebt_ -= due;
      const int room = std::max(0, main.maxParticles - static_cast<int>(particles_.size()));
      Emit(due < room ? static_cast<int>(due) : room);
    }
    for (const auto& b : emission.bursts) {
      if (b.time < 0 || b.time > duration) continue;
      double period = main.loop ? duration : 0;
      long long passes = PassesUpTo(t1, delay + b.time, period) - PassesUpTo(burstFrom, delay + b.time, period);
      for (long long k = 0; k < passes; ++k) Emit(b.count);
    }
  }
  // Checked after emission, so a burst late in the cycle keeps the system playing until its
  // particles have died.
  if (!main.loop && t1 + kEps >= delay + duration && particles_.empty()) state_ = State::Stopped;
}

}  // namespace engine
