/*
 * Registers the test input component and declares `TestInput` as its base.
 */
#include "tests/game/enemies/enemy_test_support.h"

namespace Korvath::enemy_test {

KORVATH_REGISTER(EnemyTestInput) { t.Base<korvath_test::TestInput>(); }

}  // namespace Korvath::enemy_test
