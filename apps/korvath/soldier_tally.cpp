#include "apps/korvath/soldier_tally.h"

#include <algorithm>

#include "engine/core/runtime.h"
#include "game/enemies/enemy_behaviour.h"

namespace korvath_app {

void SoldierTally::Observe() {
  // New soldiers join the list; each death and each loss of hit points is counted once.
  for (Korvath::EnemyBehaviour* s : engine::Runtime::Get().FindObjectsOfType<Korvath::EnemyBehaviour>()) {
    const bool known = std::any_of(tracked_.begin(), tracked_.end(), [s](const Tracked& t) { return t.soldier == s; });
    if (!known) tracked_.push_back({engine::Ref<Korvath::EnemyBehaviour>(s), s->HP, s->isAlive});
  }
  for (Tracked& t : tracked_) {
    Korvath::EnemyBehaviour* s = t.soldier.get();
    if (!s) continue;
    if (s->HP < t.hp) ++hits_;
    t.hp = s->HP;
    if (t.alive && !s->isAlive) ++kills_;
    t.alive = s->isAlive;
  }
  std::erase_if(tracked_, [](const Tracked& t) { return !t.soldier; });
}

}  // namespace korvath_app
