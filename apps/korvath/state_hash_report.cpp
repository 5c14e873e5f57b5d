// The run report's stateHash: a hash of where the run ended (the player's and every soldier's
// position, health and state, and the save record), equal for a run and a replay of its
// recorded input. Floats go in as their exact bits, so any drift changes it.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include <nlohmann/json.hpp>

#include "apps/korvath/run_report.h"
#include "engine/core/runtime.h"
#include "game/enemies/enemy_behaviour.h"
#include "game/flow/tags.h"
#include "game/menu/save_load.h"
#include "game/menu/save_stream.h"
#include "game/player/player_behaviour.h"

namespace korvath_app {
namespace {

/// 64-bit FNV-1a.
class Hash {
 public:
  void Bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) value_ = (value_ ^ p[i]) * 0x100000001b3ULL;
  }
  void Float(float f) {
    if (f == 0) f = 0;  // -0 and +0 are the same state
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    Bytes(&bits, sizeof bits);
  }
  void Vec(engine::Vec3 v) {
    Float(v.x);
    Float(v.y);
    Float(v.z);
  }
  void Int(std::int64_t i) { Bytes(&i, sizeof i); }
  std::string Hex() const {
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value_));
    return text;
  }

 private:
  std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

std::string StateHash() {
  Hash h;
  engine::Runtime& rt = engine::Runtime::Get();
  if (engine::SceneObject* p = rt.FindWithTag(Korvath::Tags::Player)) {
    h.Vec(p->transform().position());
    if (const auto* player = p->GetComponent<Korvath::PlayerBehaviour>()) {
      h.Float(player->HP);
      h.Int(player->isAlive | player->isCrouching << 1 | player->isRunning << 2 | player->isDrivingCar << 3 |
            player->isScoping << 4 | player->isReloading << 5 | player->isClimbing << 6);
    }
  }
  // Soldiers in the scene's object order, which a replay keeps.
  for (const Korvath::EnemyBehaviour* s : rt.FindObjectsOfType<Korvath::EnemyBehaviour>()) {
    h.Vec(s->transform().position());
    h.Float(s->HP);
    h.Int(static_cast<int>(s->state) | s->isAlive << 4);
  }
  const std::string record = Korvath::EncodePlayerPreferences(Korvath::SaveLoad::Record());
  h.Bytes(record.data(), record.size());
  return h.Hex();
}

const ReportFieldRegistrar kStateHash{{"stateHash", [] { return nlohmann::json(StateHash()); }}};

}  // namespace
}  // namespace korvath_app
