/*
 * Registers the TestInput component, naming Korvath::InputController as its base type.
 */
#include "tests/support/test_input.h"

namespace korvath_test {

KORVATH_REGISTER(TestInput) { t.Base<Korvath::InputController>(); }

}  // namespace korvath_test
