// The player's key bindings: what a rebinding is refused for, and that a refusal changes nothing.
#include <gtest/gtest.h>

#include <ostream>

#include "game/input/key_bindings.h"

namespace {

using engine::KeyCode;
using Korvath::Action;
using Korvath::KeyBindings;
using Result = Korvath::KeyBindings::Result;

// Each row is one Rebind call on a fresh set of default bindings and the result it must give. The
// parameterized test runs the row, then checks the new key if it was bound, or that no key moved
// if it was refused. Rows that are not Taken put Action::Count in holder, which is then not
// compared. The plain tests at the end cover what one row cannot: rebindings that build on each
// other, the reset and the table of actions.
struct RebindCase {
  const char* name;
  Action action;
  KeyCode key;
  Result result;
  Action holder;  // for Taken
};

// GoogleTest finds this overload by argument type and prints the row's name in a failure instead
// of its raw bytes.
void PrintTo(const RebindCase& c, std::ostream* os) { *os << c.name; }

class Rebinding : public ::testing::TestWithParam<RebindCase> {};

TEST_P(Rebinding, BindsAFreeKeyAndRefusesTheRestWithoutAChange) {
  const RebindCase& c = GetParam();
  KeyBindings b;
  const KeyBindings before = b;
  // No Taken row expects Count, so the holder check below passes only if Rebind wrote the holder.
  Action holder = Action::Count;
  EXPECT_EQ(b.Rebind(c.action, c.key, &holder), c.result);
  if (c.result == Result::Bound) {
    EXPECT_EQ(b.Key(c.action), c.key);
    // Binding Jump to Space again is Bound, yet it must not count as rebound because Space is its
    // default; Jump on J must.
    EXPECT_EQ(b.IsRebound(c.action), c.key != Korvath::InfoOf(c.action).defaultKey);
  } else {
    // Comparing every action also catches a refusal that took the key away from its holder.
    for (const auto& a : Korvath::Actions()) EXPECT_EQ(b.Key(a.action), before.Key(a.action)) << a.name;
  }
  if (c.result == Result::Taken) {
    EXPECT_EQ(holder, c.holder);
    EXPECT_EQ(KeyBindings::Describe(c.result, c.key, holder),
              engine::KeyName(c.key) + " is already bound to " + Korvath::InfoOf(c.holder).text);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Rebinding,
    ::testing::Values(RebindCase{"free_key", Action::Jump, KeyCode::J, Result::Bound, Action::Count},
                      RebindCase{"own_key_again", Action::Jump, KeyCode::Space, Result::Bound, Action::Count},
                      RebindCase{"mouse_button", Action::Scope, KeyCode::Mouse1, Result::Bound, Action::Count},
                      RebindCase{"another_actions_key", Action::Jump, KeyCode::F, Result::Taken, Action::Use},
                      RebindCase{"the_fire_button", Action::Reload, KeyCode::Mouse0, Result::Taken, Action::Fire},
                      RebindCase{"walk_key", Action::Crouch, KeyCode::W, Result::Taken, Action::Forward},
                      RebindCase{"pad_button", Action::Jump, KeyCode::PadSouth, Result::NotDesktopKey, Action::Count},
                      RebindCase{"no_key", Action::Jump, KeyCode::None, Result::NotDesktopKey, Action::Count},
                      RebindCase{"out_of_range", Action::Jump, static_cast<KeyCode>(9999), Result::NotDesktopKey,
                                 Action::Count},
                      RebindCase{"frame_times_key", Action::Pause, KeyCode::F3, Result::KeptByApp, Action::Count},
                      RebindCase{"screenshot_key", Action::Use, KeyCode::F12, Result::KeptByApp, Action::Count},
                      RebindCase{"arrow_key", Action::Forward, KeyCode::UpArrow, Result::ArrowKey, Action::Count}),
    [](const auto& info) { return std::string(info.param.name); });

// The order matters: Jump can take F only after Use has moved to E, otherwise the result is Taken,
// as in the another_actions_key row.
TEST(KeyBindings, AKeyFreedByARebindingCanBeTakenAndResetBringsBackEveryDefault) {
  KeyBindings b;
  ASSERT_EQ(b.Rebind(Action::Use, KeyCode::E), Result::Bound);
  EXPECT_EQ(b.Rebind(Action::Jump, KeyCode::F), Result::Bound);  // F is free now
  EXPECT_EQ(b.Holder(KeyCode::F), Action::Jump);
  EXPECT_FALSE(b.Holder(KeyCode::Space).has_value());
  b.ResetToDefaults();
  for (const auto& a : Korvath::Actions()) {
    EXPECT_EQ(b.Key(a.action), a.defaultKey) << a.name;
    EXPECT_FALSE(b.IsRebound(a.action));
  }
}

TEST(KeyBindings, EveryActionHasItsOwnDefaultKeyAndAName) {
  KeyBindings b;
  for (const auto& a : Korvath::Actions()) {
    // Holder returns a single action per key, so two actions sharing a default would fail here for
    // at least one of them.
    EXPECT_EQ(b.Holder(a.defaultKey), a.action) << a.name;
    Action found;
    ASSERT_TRUE(Korvath::ActionFromName(a.name, found));
    EXPECT_EQ(found, a.action);
  }
  Action none;
  EXPECT_FALSE(Korvath::ActionFromName("dance", none));
}

}  // namespace
