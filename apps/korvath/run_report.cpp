/*
 * Gathers the facts of one run and turns them into a single JSON object. Fields registered by
 * other source files collect in one process-wide list; a report runs their start hooks in its
 * constructor, their frame hooks from Frame() and asks for their values in Build(). The player's
 * part is read from the live scene at the moment of the call, so it describes the scene as it then
 * stands. Error lines are counted by a log sink that is attached from constructor to destructor.
 */
#include "apps/korvath/run_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/float_chars.h"
#include "engine/core/runtime.h"
#include "engine/platform/log.h"
#include "engine/platform/paths.h"
#include "engine/platform/prefs.h"
#include "game/flow/tags.h"
#include "game/menu/preference_keys.h"
#include "game/menu/save_load.h"
#include "game/player/player_behaviour.h"
#include "game/player/player_weapon.h"

namespace korvath_app {
namespace {

// Registrars are static objects in several source files, whose construction order is unspecified.
// A function-local static is built at first use, so the list exists whichever registrar runs
// first.
std::vector<ReportField>& AddedFields() {
  static std::vector<ReportField> fields;
  return fields;
}

/// The shortest decimal that reads back as the same 32-bit float, as a JSON number (0.05, not
/// 0.05000000074505806); null for NaN and the infinities, which JSON has no number for.
nlohmann::json Number(float value) {
  if (!std::isfinite(value)) return nullptr;
  return nlohmann::json::parse(engine::ShortestFloatText(value), nullptr, false);
}

}  // namespace

ReportFieldRegistrar::ReportFieldRegistrar(ReportField field) { AddedFields().push_back(std::move(field)); }

std::optional<PlayerFacts> ReadPlayer() {
  engine::SceneObject* p = engine::Runtime::Get().FindWithTag(Korvath::Tags::Player);
  const Korvath::PlayerBehaviour* player = p ? p->GetComponent<Korvath::PlayerBehaviour>() : nullptr;
  if (!player) return std::nullopt;
  PlayerFacts facts;
  facts.health = player->HP;
  facts.dead = !player->IsAlive();
  const engine::SceneObject* gun = player->weaponSettings.weapon.get();
  // The gun's own active flag decides here, not its parents'. The magazine and reserve below come
  // from a separate lookup, so they can be filled while the weapon stays empty.
  if (gun && gun->activeSelf()) facts.weapon = gun->tag();
  if (const Korvath::PlayerWeapon* w = player->GetCurrentWeaponBehaviour()) {
    facts.magazine = w->bulletsInMag;
    facts.reserve = w->bulletsAmount;
  }
  // Grenades are read from the preferences, not from the player object; an absent key gives its
  // default.
  facts.grenades =
      engine::Prefs().GetInt(Korvath::PreferenceKeys::Grenade, Korvath::PreferenceKeys::GrenadeWhenAbsent);
  facts.position = p->transform().position();
  return facts;
}

std::string PlayerSummaryText() {
  const std::optional<PlayerFacts> facts = ReadPlayer();
  if (!facts) return ", no player";
  char text[160];
  // A long weapon tag is cut so that the text fits in 159 characters.
  std::snprintf(text, sizeof text, ", player health %.1f, player died %s, weapon %s", facts->health,
                facts->dead ? "yes" : "no", facts->weapon ? facts->weapon->c_str() : "none");
  return text;
}

/// Counts the error lines logged while the report exists.
struct RunReport::ErrorCounter : engine::log::Sink {
  void Write(engine::log::Level level, std::string_view) override {
    if (level == engine::log::Level::Error) ++count;
  }
  long long count = 0;
};

RunReport::RunReport(std::filesystem::path file) : file_(std::move(file)) {
  // The sink goes in before the start hooks run, so errors they log are counted too.
  errors_ = static_cast<ErrorCounter*>(engine::log::AddSink(std::make_unique<ErrorCounter>()));
  for (const ReportField& f : AddedFields()) {
    if (f.start) f.start();
  }
}

RunReport::~RunReport() { engine::log::RemoveSink(errors_); }

void RunReport::Frame() {
  soldiers_.Observe();
  for (const ReportField& f : AddedFields()) {
    if (f.frame) f.frame();
  }
}

nlohmann::ordered_json RunReport::Build(long long frames) const {
  const engine::Runtime& rt = engine::Runtime::Get();
  nlohmann::ordered_json report;
  report["scene"] = rt.activeSceneName().empty() ? nlohmann::json() : nlohmann::json(rt.activeSceneName());
  report["frames"] = frames;
  report["gameTime"] = rt.gameTime();
  report["errors"] = errors_->count;
  report["kills"] = soldiers_.kills();
  report["cash"] = Korvath::SaveLoad::PlayerCash();
  if (const std::optional<PlayerFacts> p = ReadPlayer()) {
    auto orNull = [](const auto& v) { return v ? nlohmann::json(*v) : nlohmann::json(); };
    report["player"] = {{"health", Number(p->health)},
                        {"dead", p->dead},
                        {"weapon", orNull(p->weapon)},
                        {"magazine", orNull(p->magazine)},
                        {"reserve", orNull(p->reserve)},
                        {"grenades", p->grenades},
                        {"position", {Number(p->position.x), Number(p->position.y), Number(p->position.z)}}};
  } else {
    report["player"] = nullptr;
  }
  std::vector<const ReportField*> added;
  for (const ReportField& f : AddedFields()) added.push_back(&f);
  // Sorting by name makes the output independent of registration order. An added field named like
  // a fixed one would replace that one's value in place.
  std::sort(added.begin(), added.end(), [](const ReportField* a, const ReportField* b) { return a->name < b->name; });
  for (const ReportField* f : added) report[f->name] = f->value ? f->value() : nlohmann::json();
  return report;
}

bool RunReport::Write(long long frames) const {
  // Building, dumping and writing share one handler: a text that is not valid UTF-8 makes dump()
  // throw, and that too ends as a line on stderr and false.
  try {
    engine::WriteFileAtomically(file_, Build(frames).dump(2) + "\n");
    return true;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korvath: --report: %s\n", e.what());
    return false;
  }
}

}  // namespace korvath_app
