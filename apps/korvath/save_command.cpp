// korvath save: the save file as JSON and back.
//   korvath save dump FILE         prints the record of FILE as JSON
//   korvath save write JSON FILE   writes FILE from such JSON ("-" reads it from standard input)
// `dump` then `write` reproduces a file this game wrote byte for byte: the JSON carries every
// field, each list's capacity, count and version, and which slots hold one and the same record.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "apps/korvath/commands.h"
#include "engine/platform/paths.h"
#include "game/menu/save_stream.h"

namespace {

using Json = nlohmann::ordered_json;
using Korvath::PlayerPreferences;
using Korvath::WeaponInf;
using Korvath::WeaponList;

constexpr const char* kUsage =
    "usage: korvath save dump FILE\n"
    "       korvath save write JSON FILE   (JSON may be - for standard input)\n";

// A wrong command line, kept apart from failed work: RunSave answers it with the usage text and
// exit code 2 instead of 1.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// ---- floats: the shortest text that reads back as the same 32-bit float ----

double Widen(float f) {
  char buf[64];
  // The digits are chosen for the 32-bit float and then read as a double: 0.1f gives "0.1" and so
  // 0.1, where a plain widening would give 0.10000000149011612. One byte of the buffer is held
  // back for the terminator that strtod needs.
  const auto r = std::to_chars(buf, buf + sizeof buf - 1, f);
  *r.ptr = '\0';
  return std::strtod(buf, nullptr);
}

// The float whose shortest text reads as `d`. A plain conversion is off by one step for a few
// floats (the shortest text sits next to the midpoint of two floats), so the neighbours are tried.
float Narrow(double d) {
  const float f = static_cast<float>(d);
  if (Widen(f) == d) return f;
  for (float c : {std::nextafter(f, INFINITY), std::nextafter(f, -INFINITY)})
    if (Widen(c) == d) return c;
  // No float has `d` as its shortest text, as with a hand-written 0.123456789012; the plain
  // conversion is then the answer.
  return f;
}

Json FloatJson(float f) {
  // JSON has no number for these values, so they travel as texts, which Loader::Float accepts
  // back.
  if (std::isnan(f)) return "NaN";
  if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
  return Widen(f);
}

// ---- record -> JSON ----

Json TextJson(const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); }

// Turns one record into JSON. An instance remembers the weapon records it has met across both
// lists, so a record shared between them is written in full once and referred to afterwards. Use a
// new instance for each dump, because the memory is keyed by address.
class Dumper {
 public:
  Json Dump(const PlayerPreferences& r) {
    Json j;
    j["cash"] = r.cash;
    j["currentWeapon"] = TextJson(r.currentWeapon);
    // The order of the two lists matters: references point only backwards, and Loader reads the
    // lists in this same order.
    j["boughtWeapons"] = List("boughtWeapons", r.boughtWeapons);
    j["boughtWeaponssssssssssss"] = List("boughtWeaponssssssssssss", r.boughtWeaponssssssssssss);
    j["isSoundOn"] = r.isSoundOn;
    j["currentScene"] = r.currentScene;
    j["isAutoShoot"] = r.isAutoShoot;
    j["touchpadSensitivity"] = FloatJson(r.touchpadSensitivity);
    j["touchpadAimingSensitivity"] = FloatJson(r.touchpadAimingSensitivity);
    return j;
  }

 private:
  // A record met before is written as {"sameAs": "<list>[<slot>]"}.
  Json Record(const std::string& place, const std::shared_ptr<WeaponInf>& w) {
    // Identity counts, not content. Two separate records with equal fields are both written in
    // full, while one record in two slots gives {"sameAs": "boughtWeapons[0]"} the second time.
    if (auto it = seen_.find(w.get()); it != seen_.end()) return Json{{"sameAs", it->second}};
    seen_.emplace(w.get(), place);
    return Json{{"Tag", TextJson(w->Tag)}, {"BulletsCount", w->BulletsCount}, {"BulletsInMagazine", w->BulletsInMagazine}};
  }

  Json List(const std::string& name, const WeaponList& list) {
    Json j;
    j["capacity"] = list.Capacity();
    j["count"] = list.Count();
    j["version"] = list.Version();
    Json items = Json::array();
    Json spare = Json::array();
    const auto& slots = *list.Items();
    // The walk covers the whole array, past the count. With a count of 2, a record in slot 5 lands
    // in the spare ones, is known as boughtWeapons[5] and carries "slot": 5, since its position in
    // the JSON array no longer tells where it was.
    for (std::size_t i = 0; i < slots.size(); ++i) {
      if (!slots[i]) continue;
      Json record = Record(name + "[" + std::to_string(i) + "]", slots[i]);
      if (i < static_cast<std::size_t>(list.Count())) {
        items.push_back(std::move(record));
      } else {
        // Only files of other writers keep records after the count; kept so nothing is lost.
        record["slot"] = i;
        spare.push_back(std::move(record));
      }
    }
    j["items"] = std::move(items);
    // Written only when there is something in it; Loader treats the field as optional to match.
    if (!spare.empty()) j["spareSlots"] = std::move(spare);
    return j;
  }

  std::map<const WeaponInf*, std::string> seen_;
};

// ---- JSON -> record ----

class Loader {
 public:
  PlayerPreferences Load(const Json& j) {
    // This has to come before the reads below: operator[] on a const JSON object is undefined for
    // a key that is not there.
    ExpectKeys(j, "the record",
               {"cash", "currentWeapon", "boughtWeapons", "boughtWeaponssssssssssss", "isSoundOn", "currentScene",
                "isAutoShoot", "touchpadSensitivity", "touchpadAimingSensitivity"},
               {});
    PlayerPreferences r;
    r.cash = Int(j["cash"], "cash");
    r.currentWeapon = Text(j["currentWeapon"], "currentWeapon");
    // Filled before the second list, whose sameAs texts may name slots of this one.
    r.boughtWeapons = List(j["boughtWeapons"], "boughtWeapons");
    r.boughtWeaponssssssssssss = List(j["boughtWeaponssssssssssss"], "boughtWeaponssssssssssss");
    r.isSoundOn = Bool(j["isSoundOn"], "isSoundOn");
    r.currentScene = Int(j["currentScene"], "currentScene");
    r.isAutoShoot = Bool(j["isAutoShoot"], "isAutoShoot");
    r.touchpadSensitivity = Float(j["touchpadSensitivity"], "touchpadSensitivity");
    r.touchpadAimingSensitivity = Float(j["touchpadAimingSensitivity"], "touchpadAimingSensitivity");
    return r;
  }

 private:
  [[noreturn]] static void Fail(const std::string& what) { throw std::runtime_error(what); }

  static void ExpectKeys(const Json& j, const std::string& place, const std::vector<std::string>& required,
                         const std::vector<std::string>& optional) {
    if (!j.is_object()) Fail(place + " must be a JSON object");
    for (const auto& k : required)
      if (!j.contains(k)) Fail(place + " has no \"" + k + "\"");
    // Unknown fields are refused so that a misspelt name is reported and not silently dropped.
    for (const auto& [k, v] : j.items()) {
      if (std::find(required.begin(), required.end(), k) == required.end() &&
          std::find(optional.begin(), optional.end(), k) == optional.end())
        Fail(place + " has an unknown field \"" + k + "\"");
    }
  }

  static int32_t Int(const Json& j, const std::string& place) {
    if (!j.is_number_integer()) Fail(place + " must be an integer");
    // The parser stores non-negative integers as unsigned, and those are compared as such, because
    // a value above the signed 64-bit range would wrap in get<int64_t>() and could pass. So
    // 2147483648 fails in the first branch, and -2147483648 just passes in the second.
    if (j.is_number_unsigned() ? j.get<uint64_t>() > uint64_t{INT32_MAX}
                               : (j.get<int64_t>() < INT32_MIN || j.get<int64_t>() > INT32_MAX))
      Fail(place + " is outside the 32-bit range");
    return static_cast<int32_t>(j.get<int64_t>());
  }

  static bool Bool(const Json& j, const std::string& place) {
    if (!j.is_boolean()) Fail(place + " must be true or false");
    return j.get<bool>();
  }

  static float Float(const Json& j, const std::string& place) {
    // Any other text falls through to the number check and is refused there.
    if (j.is_string()) {
      const std::string s = j.get<std::string>();
      if (s == "NaN") return std::nanf("");
      if (s == "Infinity") return INFINITY;
      if (s == "-Infinity") return -INFINITY;
    }
    if (!j.is_number()) Fail(place + " must be a number, \"NaN\", \"Infinity\" or \"-Infinity\"");
    const double d = j.get<double>();
    if (std::fabs(d) > 3.4028234663852886e38) Fail(place + " is outside the 32-bit float range");
    return Narrow(d);
  }

  static std::optional<std::string> Text(const Json& j, const std::string& place) {
    if (j.is_null()) return std::nullopt;
    if (!j.is_string()) Fail(place + " must be a text or null");
    return j.get<std::string>();
  }

  // Builds the record for one slot, or finds the one that `sameAs` names, and files it under
  // `place`. `extra` lists further keys allowed in the object, which is how spare entries may
  // carry "slot".
  std::shared_ptr<WeaponInf> Record(const Json& j, const std::string& place, const std::vector<std::string>& extra) {
    if (j.is_object() && j.contains("sameAs")) {
      // A reference may not carry record fields as well, since it would be unclear which of the
      // two should count.
      ExpectKeys(j, place, {"sameAs"}, extra);
      if (!j["sameAs"].is_string()) Fail(place + ".sameAs must be a text");
      // The record's own place is filed only after this lookup, so a slot that names itself is
      // refused, as is one that names a later slot.
      const auto it = records_.find(j["sameAs"].get<std::string>());
      if (it == records_.end()) Fail(place + ".sameAs names no record written before it");
      // The alias is filed too, so later slots may name either place. The returned pointer is the
      // same, which keeps the slots sharing one record.
      records_.emplace(place, it->second);
      return it->second;
    }
    ExpectKeys(j, place, {"Tag", "BulletsCount", "BulletsInMagazine"}, extra);
    auto w = std::make_shared<WeaponInf>(Text(j["Tag"], place + ".Tag"), Int(j["BulletsCount"], place + ".BulletsCount"),
                                         Int(j["BulletsInMagazine"], place + ".BulletsInMagazine"));
    records_.emplace(place, w);
    return w;
  }

  WeaponList List(const Json& j, const std::string& name) {
    ExpectKeys(j, name, {"capacity", "count", "version", "items"}, {"spareSlots"});
    const int32_t capacity = Int(j["capacity"], name + ".capacity");
    const int32_t count = Int(j["count"], name + ".count");
    const int32_t version = Int(j["version"], name + ".version");
    const Json& items = j["items"];
    if (!items.is_array()) Fail(name + ".items must be an array");
    if (static_cast<std::size_t>(count) != items.size() || count < 0)
      Fail(name + ".count is " + std::to_string(count) + " but items holds " + std::to_string(items.size()));
    // The count is already known to be zero or more, so this also rules out a negative capacity
    // before it becomes the array's size.
    if (capacity < count || capacity > Korvath::kMaxSaveArrayLength)
      Fail(name + ".capacity " + std::to_string(capacity) + " must lie between the count and " +
           std::to_string(Korvath::kMaxSaveArrayLength));
    // A list that never held a record is on the one shared empty array.
    auto array = capacity == 0 ? WeaponList::SharedEmptyArray()
                               : std::make_shared<WeaponList::Array>(static_cast<std::size_t>(capacity));
    // The counted slots are filled first; the spare entries below are then checked against what is
    // taken.
    for (int32_t i = 0; i < count; ++i)
      (*array)[i] = Record(items[i], name + "[" + std::to_string(i) + "]", {});
    if (j.contains("spareSlots")) {
      const Json& spare = j["spareSlots"];
      if (!spare.is_array()) Fail(name + ".spareSlots must be an array");
      for (const Json& s : spare) {
        if (!s.is_object() || !s.contains("slot")) Fail(name + ".spareSlots entries need a \"slot\"");
        const int32_t slot = Int(s["slot"], name + ".spareSlots slot");
        // With a count of 2 and a capacity of 4, only slots 2 and 3 pass, each once. The range
        // tests stand first so that the array is read only at an index it has.
        if (slot < count || slot >= capacity || (*array)[slot])
          Fail(name + ".spareSlots slot " + std::to_string(slot) + " is not a free slot after the count");
        (*array)[slot] = Record(s, name + "[" + std::to_string(slot) + "]", {"slot"});
      }
    }
    // The version is handed over as given and not derived from the filling above, so the list
    // keeps the number in the JSON.
    return WeaponList(array, count, version);
  }

  // Records by place, such as "boughtWeapons[0]", across both lists; this is what sameAs is looked
  // up in.
  std::map<std::string, std::shared_ptr<WeaponInf>> records_;
};

// The JSON of a record is far smaller than a save file; anything longer is refused unread.
constexpr std::size_t kMaxJsonBytes = 4 * Korvath::kMaxSaveBytes;

std::string ReadInput(const std::string& path) {
  if (path != "-") return engine::ReadFile(path, kMaxJsonBytes);
  std::string text;
  char buf[65536];
  // A short last block makes read() fail although bytes arrived, so gcount() decides. For 70000
  // bytes the first read gives 65536, the second fails with 4464 still to be taken, and the third
  // gives none and ends the loop.
  while (std::cin.read(buf, sizeof buf) || std::cin.gcount() > 0) {
    text.append(buf, static_cast<std::size_t>(std::cin.gcount()));
    // Checked after each block, so endless input is stopped at most one block past the limit.
    if (text.size() > kMaxJsonBytes)
      throw std::runtime_error("standard input is longer than the " + std::to_string(kMaxJsonBytes) +
                               " bytes a record's JSON may have");
  }
  return text;
}

// Parses JSON text, refusing a key that appears twice in one object (the parser would keep the
// last one silently, and the record would not be what the text seems to say).
Json ParseWithoutDuplicateKeys(const std::string& text) {
  // It works as a stack: the last entry belongs to the innermost open object. "Tag" may therefore
  // appear in each weapon record, but not twice in one of them.
  std::vector<std::vector<std::string>> keys;  // the keys of each open object
  const Json::parser_callback_t check = [&keys](int, Json::parse_event_t event, Json& value) {
    switch (event) {
      case Json::parse_event_t::object_start:
        keys.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        keys.pop_back();
        break;
      case Json::parse_event_t::key: {
        const std::string& key = value.get_ref<const std::string&>();
        auto& seen = keys.back();
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
          throw std::runtime_error("the key \"" + key.substr(0, 60) + "\" appears twice in one object");
        seen.push_back(key);
        break;
      }
      default:
        break;
    }
    // True tells the parser to keep the value; the callback only checks and drops nothing.
    return true;
  };
  return Json::parse(text, check);
}

int Dump(const std::string& file) {
  const std::string bytes = engine::ReadFile(file, Korvath::kMaxSaveBytes);
  PlayerPreferences record;
  try {
    record = Korvath::DecodePlayerPreferences(bytes);
  } catch (const Korvath::SaveFormatError& e) {
    throw std::runtime_error(file + ": " + e.what());
  }
  // The whole text is built before any of it is printed, so a record that cannot be turned into
  // JSON leaves standard output empty.
  std::cout << Dumper().Dump(record).dump(2) << "\n";
  return 0;
}

int Write(const std::string& jsonPath, const std::string& file) {
  Json j;
  try {
    j = ParseWithoutDuplicateKeys(ReadInput(jsonPath));
  } catch (const Json::parse_error& e) {
    throw std::runtime_error(jsonPath + ": " + e.what());
  } catch (const Json::exception& e) {
    // Json::exception does not derive from std::runtime_error, so it needs its own handler for the
    // input's name to get into the message.
    throw std::runtime_error(jsonPath + ": " + e.what());
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(jsonPath + ": " + e.what());
  }
  PlayerPreferences record;
  try {
    record = Loader().Load(j);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(jsonPath + ": " + e.what());
  }
  // As the game's own save: a record that the reader would refuse (a text or a list beyond its
  // limits) is never written.
  const std::string bytes = Korvath::EncodePlayerPreferences(record);
  try {
    Korvath::DecodePlayerPreferences(bytes);
  } catch (const Korvath::SaveFormatError& e) {
    throw std::runtime_error(jsonPath + ": the record would not read back (" + e.what() + "); " + file +
                             " is not written");
  }
  // The last step on purpose: a failure in reading, parsing, loading or the trial decoding leaves
  // an existing file untouched.
  engine::WriteFileAtomically(file, bytes);
  return 0;
}

// Picks the action and maps its outcome to the exit code: 0 for success or help, 1 for failed
// work, 2 for a wrong command line. The argument counts must match exactly, so a missing or
// surplus argument ends in the usage text.
int RunSave(const std::vector<std::string>& args) {
  try {
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
      std::cout << kUsage;
      return 0;
    }
    if (args.size() == 2 && args[0] == "dump") return Dump(args[1]);
    if (args.size() == 3 && args[0] == "write") return Write(args[1], args[2]);
    throw UsageError("korvath save: expected dump FILE or write JSON FILE");
  } catch (const UsageError& e) {
    // UsageError is itself a std::exception, so this handler must stay ahead of the general one.
    std::cerr << e.what() << "\n" << kUsage;
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "korvath save: " << e.what() << "\n";
    return 1;
  }
}

// A static object, so constructing it is what makes the command known; nothing in this file calls
// RunSave directly.
const korvath_app::CommandRegistrar kSave{
    "save", "save dump FILE | save write JSON FILE  (the save file as JSON and back)", RunSave};

}  // namespace
