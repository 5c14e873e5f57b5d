/*
 * Loads the play scene for the benchmarks and keeps a fixed number of bullets flying in it.
 * Loading seeds the random numbers, from which each shot then draws its place, aim and lifetime.
 * The bullet slots start as empty references, so the first top-up fires into every one and later
 * calls refill only those no longer in flight.
 */
#include "apps/bench/play_load.h"

#include <unistd.h>

#include <string>

#include "engine/physics/physics.h"
#include "engine/platform/paths.h"
#include "engine/platform/random.h"

namespace korvath_bench {
namespace {

constexpr float kBulletLifeTime = 1.5f;  // seconds, as a weapon's bulletLifeTime

engine::Ref<engine::SceneObject> Fire(const engine::Template& bullet) {
  using engine::random::Range;
  const engine::Vec3 at{Range(-140.0f, 140.0f), Range(0.5f, 6.0f), Range(-140.0f, 140.0f)};
  const engine::Quat aim = engine::Quat::Euler(Range(-3.0f, 3.0f), Range(0.0f, 360.0f), 0);
  engine::SceneObject* o = engine::Instantiate(bullet, at, aim);
  // The lifetime falls between 0.45 and 1.5 s, so bullets fired together expire in different
  // frames.
  engine::Destroy(o, kBulletLifeTime * Range(0.3f, 1.0f));
  return o;
}

bool InFlight(const engine::Ref<engine::SceneObject>& o) {
  engine::SceneObject* p = o.get();
  if (!p) return false;
  const auto* body = p->GetComponent<engine::Rigidbody>();
  return body && body->isKinematic;
}

}  // namespace

ScratchDataDirectory::ScratchDataDirectory(const char* name)
    : dir_(std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()))) {
  std::filesystem::create_directories(dir_);
  engine::SetDataDirectory(dir_);
}

ScratchDataDirectory::~ScratchDataDirectory() {
  engine::SetDataDirectory({});
  // Taking an error code keeps a file system error from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

bool LoadPlayScene() {
  engine::Runtime::Reset();
  engine::random::Seed(1);
  return engine::Runtime::Get().LoadScene("Play");
}

BulletsInFlight::BulletsInFlight(engine::Template bullet, int count)
    : bullet_(std::move(bullet)), bullets_(static_cast<std::size_t>(count)) {}

int BulletsInFlight::TopUp() {
  int fired = 0;
  for (auto& b : bullets_) {
    if (InFlight(b)) continue;
    // Still present but not kinematic: destroyed now, as overwriting the slot would lose track of
    // it.
    if (b) engine::Destroy(b);
    b = Fire(bullet_);
    ++fired;
  }
  return fired;
}

}  // namespace korvath_bench
