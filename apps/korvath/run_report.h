#pragma once
// The run report of `korvath sim --report FILE` and `korvath play --report FILE`: one JSON object
// written when the run ends, for tests, bots and benchmarks. It always holds scene, frames,
// gameTime, errors (error lines logged), kills, cash (the save record's) and player.
//
// A feature adds a field with one registration in its own source file under apps/korvath/:
//
//   const korvath_app::ReportFieldRegistrar kCarDistance{{"carDistance", [] { return nlohmann::json(Total()); }}};
//
// `value` is read once when the run ends. For a value gathered while the run goes, `start` runs
// before the scene loads and `frame` after every frame. Added fields follow the fixed ones in
// name order.
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "apps/korvath/soldier_tally.h"
#include "engine/core/math.h"

namespace korvath_app {

struct ReportField {
  std::string name;
  std::function<nlohmann::json()> value;
  std::function<void()> frame = {};
  std::function<void()> start = {};
};

/// Registers `field` for every report of the process (a static object in the feature's file).
struct ReportFieldRegistrar {
  explicit ReportFieldRegistrar(ReportField field);
};

/// What the run's player shows at this moment.
struct PlayerFacts {
  float health = 0;
  bool dead = false;
  std::optional<std::string> weapon;  // the tag of the shown gun
  std::optional<int> magazine;        // the current gun's magazine and reserve
  std::optional<int> reserve;
  int grenades = 0;
  engine::Vec3 position;
};

/// The player of the running scene (the object tagged "Player"), or none.
std::optional<PlayerFacts> ReadPlayer();

/// ", player health 100.0, player died no, weapon Ak" (weapon none without a shown gun), or
/// ", no player": the summary line's player part.
std::string PlayerSummaryText();

class RunReport {
 public:
  /// Starts counting error lines and gathering the fields; make it before the scene loads.
  explicit RunReport(std::filesystem::path file);
  ~RunReport();
  RunReport(const RunReport&) = delete;
  RunReport& operator=(const RunReport&) = delete;

  /// Gathers what the fields follow; call it after every frame.
  void Frame();
  /// The report of the run so far.
  nlohmann::ordered_json Build(long long frames) const;
  /// Writes Build(frames) to the file atomically. False, with a line on stderr, when it cannot.
  bool Write(long long frames) const;

 private:
  struct ErrorCounter;
  std::filesystem::path file_;
  ErrorCounter* errors_;  // a log sink; the log owns it, the destructor removes it
  SoldierTally soldiers_;
};

}  // namespace korvath_app
