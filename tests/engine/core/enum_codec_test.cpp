// The one codec of enums in scene data: by name, by integer value where the enum allows it, and
// errors that list the names and keep the field's value; enums of bits as lists of names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/scene_data.h"
#include "engine/platform/log.h"

namespace {
// The gap between 1 and 5 means a name cannot be found by using the value as an index into the
// list.
enum class Shade { Light = 0, Dark = 1, Deep = 5 };
enum class Gear { Low = 0, High = 1 };
// Has no EnumNames specialization on purpose, to exercise the codec's plain integer path.
enum class Plain { A = 0, B = 1 };
// Values are bits, and XY is X | Y (1 | 2 = 3), so a combination can have a name of its own.
enum class Axes { None = 0, X = 1, Y = 2, XY = 3 };
}  // namespace

// Declares neither `numbers` nor `flags`, so only the exact names are accepted. Error messages
// print the names in the order of this list.
template <>
struct engine::EnumNames<Shade> {
  static const std::vector<std::pair<const char*, Shade>>& list() {
    static const std::vector<std::pair<const char*, Shade>> names = {
        {"light", Shade::Light}, {"dark", Shade::Dark}, {"deep", Shade::Deep}};
    return names;
  }
};
template <>
struct engine::EnumNames<Gear> {
  static const std::vector<std::pair<const char*, Gear>>& list() {
    static const std::vector<std::pair<const char*, Gear>> names = {{"Low", Gear::Low}, {"High", Gear::High}};
    return names;
  }
  // Lets a field take the integer value of a listed entry, and makes error messages show that
  // value after each name. Integers outside the list are still refused.
  static constexpr bool numbers = true;
};
template <>
struct engine::EnumNames<Axes> {
  static const std::vector<std::pair<const char*, Axes>>& list() {
    static const std::vector<std::pair<const char*, Axes>> names = {
        {"None", Axes::None}, {"X", Axes::X}, {"Y", Axes::Y}, {"XY", Axes::XY}};
    return names;
  }
  // Switches the codec to sets of bits: a JSON list whose names are combined, or one integer. A
  // single bare name is refused.
  static constexpr bool flags = true;
};

namespace {

/// Reads `text` (JSON) into a field that starts at `start`; returns the value and the error lines.
template <class E>
std::pair<E, std::vector<std::string>> Read(const std::string& text, E start) {
  // Captures the log for this call alone, so the returned errors cannot include lines from an
  // earlier case.
  engine::log::ScopedCapture log;
  engine::IdTable ids;
  engine::LoadContext ctx("enums.json", ids, nullptr);
  // The path and field set here become the "Root: Thing.mode" part of the expected messages.
  ctx.objectPath = "Root";
  ctx.field = "Thing.mode";
  E value = start;
  // Anything thrown by the parser or the codec becomes an error line with the same prefix, so
  // callers check thrown and logged errors alike. `value` then keeps what it held at the throw.
  try {
    engine::FieldCodec<E>::Read(nlohmann::json::parse(text), value, ctx);
  } catch (const std::exception& e) {
    ctx.Error(e.what());
  }
  std::vector<std::string> errors;
  for (const auto& e : log->Entries())
    if (e.level == engine::log::Level::Error) errors.push_back(e.text);
  return {value, errors};
}

TEST(EnumCodec, ReadsNamesAndNumbersWhereAllowed) {
  struct Case {
    const char* json;
    Shade shade;  // read from Shade::Dark
    Gear gear;    // read from Gear::High
    bool shadeError, gearError;
  };
  // A refused value must leave the start value, Dark or High. For Gear, "1" and "2" both end as
  // High, so only the error count tells the accepted one from the refused one.
  const Case cases[] = {
      {R"("light")", Shade::Light, Gear::High, false, true},
      {R"("deep")", Shade::Deep, Gear::High, false, true},
      {R"("Low")", Shade::Dark, Gear::Low, true, false},
      {R"("DEEP")", Shade::Dark, Gear::High, true, true},  // names are exact
      {"0", Shade::Dark, Gear::Low, true, false},          // numbers only where the enum takes them
      {"1", Shade::Dark, Gear::High, true, false},
      {"2", Shade::Dark, Gear::High, true, true},          // no such value
      {"1.5", Shade::Dark, Gear::High, true, true},
      {"null", Shade::Dark, Gear::High, true, true},
      {R"(["light"])", Shade::Dark, Gear::High, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const auto [shade, shadeErrors] = Read(c.json, Shade::Dark);
    EXPECT_EQ(shade, c.shade);
    EXPECT_EQ(shadeErrors.size(), c.shadeError ? 1u : 0u);
    const auto [gear, gearErrors] = Read(c.json, Gear::High);
    EXPECT_EQ(gear, c.gear);
    EXPECT_EQ(gearErrors.size(), c.gearError ? 1u : 0u);
  }
}

TEST(EnumCodec, ErrorsListTheNamesAndEnumNameGivesThem) {
  EXPECT_EQ(Read(R"("dim")", Shade::Dark).second,
            std::vector<std::string>{R"(enums.json: Root: Thing.mode: must be one of "light", "dark", "deep", not "dim")"});
  EXPECT_EQ(Read("7", Gear::High).second,
            std::vector<std::string>{R"(enums.json: Root: Thing.mode: must be one of "Low" (0), "High" (1), not 7)"});
  EXPECT_STREQ(engine::EnumName(Shade::Deep), "deep");
  // A value with no entry gives an empty string and not a null pointer, so the result can be
  // printed directly.
  EXPECT_STREQ(engine::EnumName(static_cast<Gear>(9)), "");
  EXPECT_STREQ(engine::EnumName(Shade::Light), "light");
  Shade s = Shade::Light;
  // Matching is case-sensitive, and a failed lookup leaves the output argument as it was.
  EXPECT_FALSE(engine::EnumFromName("Light", s));
  EXPECT_EQ(s, Shade::Light);
  // An enum without names reads its integer value.
  EXPECT_EQ(Read("1", Plain::A).first, Plain::B);
}

TEST(EnumCodec, BitsReadAListOfNamesOrAnInteger) {
  struct Case {
    const char* json;
    Axes axes;  // read from Axes::Y
    std::vector<std::string> errors;
  };
  // A list replaces the old value and does not add to it: ["X"] read over Y gives X, not XY. Bad
  // elements are reported by index and skipped while the good ones still count. Integer 5 is 4 +
  // 1; only bits 1 and 2 are known, so 5 & 3 = 1 leaves X.
  const Case cases[] = {
      {R"(["X"])", Axes::X, {}},
      {R"(["X", "Y"])", Axes::XY, {}},
      {R"(["None"])", Axes::None, {}},
      {"[]", Axes::None, {}},
      {"3", Axes::XY, {}},
      {R"(["XY", "Z", 1])", Axes::XY,
       {R"(enums.json: Root: Thing.mode[1]: must be one of "None", "X", "Y", "XY", not "Z")",
        R"(enums.json: Root: Thing.mode[2]: must be one of "None", "X", "Y", "XY", not 1)"}},
      {"5", Axes::X, {"enums.json: Root: Thing.mode: bits 5 include unknown ones; they are dropped"}},
      {R"("X")", Axes::Y, {"enums.json: Root: Thing.mode: expected a number or a list of names, got \"X\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const auto [axes, errors] = Read(c.json, Axes::Y);
    EXPECT_EQ(axes, c.axes);
    EXPECT_EQ(errors, c.errors);
  }
}

}  // namespace
