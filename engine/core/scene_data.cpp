/*
 * Turns parsed scene JSON into typed values and resolves the names that scene data uses: "#id"
 * through chained id tables, "@name" through the scene's templates and then a library read from
 * the content folder. Codecs throw on a value of the wrong shape; the code that walks the keys
 * catches this and logs it through the load context, so a bad field does not stop the load.
 * References wait in a queue until ResolveDeferred, so a definition can name an object built after
 * it. The library is shared by all loads and is filled on the first lookup.
 */
#include "engine/core/scene_data.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <map>
#include <unordered_map>

#include "engine/core/scene_json.h"
#include "engine/core/scene_object.h"
#include "engine/platform/log.h"
#include "engine/platform/paths.h"

namespace engine {

using json = nlohmann::json;

const std::string& Template::name() const {
  // Returned by reference, so a template without data needs a text that outlives the call.
  static const std::string empty;
  return data_ ? data_->name : empty;
}

// Reads the definition's own key without building a copy; a tag that would come only from a base
// template is not seen.
std::string Template::tag() const {
  if (!data_) return {};
  const auto it = data_->definition.find("tag");
  return it != data_->definition.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// ---- ids ----------------------------------------------------------------------------------------

void IdTable::Add(const std::string& id, Ref<SceneObject> object, Ref<Component> component) {
  // emplace leaves an existing entry alone, so the first use of an id keeps it.
  entries_.emplace(id, Entry{object, component});
}

// The innermost table that has the id decides: when its object is gone the search fails there and
// does not go on to an outer object with the same id.
bool IdTable::Find(const std::string& id, IdTarget& out) const {
  auto it = entries_.find(id);
  if (it != entries_.end()) {
    out.object = it->second.object.get();
    out.component = it->second.component.get();
    if (it->second.component.WasSet() && !out.component) out.object = nullptr;  // its component is gone
    return out.object != nullptr;
  }
  return outer_ ? outer_->Find(id, out) : false;
}

// ---- load context -------------------------------------------------------------------------------

LoadContext::LoadContext(std::string f, IdTable& ids, const std::map<std::string, Template>* sceneTemplates)
    : file(std::move(f)), ids_(ids), scope_(&ids), sceneTemplates_(sceneTemplates) {}

namespace {
/// At most `max` characters of a text taken from scene data (an object path, a key, a name), so
/// that a hostile file is not echoed whole into the log.
std::string Shortened(const std::string& text, std::size_t max) {
  // The limit is for the text kept, not the result: 450 characters with a `max` of 400 give the
  // first 400 plus "... (450 characters)".
  return text.size() <= max ? text : text.substr(0, max) + "... (" + std::to_string(text.size()) + " characters)";
}
}  // namespace

// Logs and returns, so the caller must carry on with a usable value. The count lets a caller tell
// afterwards whether a read complained.
void LoadContext::Error(const std::string& message) {
  ++errors_;
  std::string where = file;
  if (!objectPath.empty()) where += ": " + Shortened(objectPath, 400);
  if (!field.empty()) where += ": " + Shortened(field, 200);
  log::Error(where + ": " + Shortened(message, 400));
}

// A scene's template hides a library one of the same name. A miss is reported here, so callers
// need only test for an empty result.
Template LoadContext::FindTemplate(const std::string& name) {
  if (sceneTemplates_) {
    auto it = sceneTemplates_->find(name);
    if (it != sceneTemplates_->end()) return it->second;
  }
  Template t = FindLibraryTemplate(name);
  if (!t) Error("there is no template named \"" + name + "\"");
  return t;
}

// The place and scope are saved now because both have moved on by the time the queue is resolved.
// The scope is kept as a pointer, so its table must live until then.
void LoadContext::Defer(std::string id, std::function<bool(const IdTarget&)> assign, std::string expected) {
  pending_.push_back({std::move(id), std::move(expected), file, objectPath, field, std::move(assign), scope_});
}

void LoadContext::ResolveDeferred() {
  // Taken out first: an `assign` that defers again adds to the new queue, not to the list being
  // walked, and waits for the next call.
  auto pending = std::move(pending_);
  pending_.clear();
  for (auto& p : pending) {
    IdTarget target;
    bool found = p.scope->Find(p.id, target);
    // Error reads the place from the context, so the saved one is put in for the message and the
    // current one restored after.
    std::string savedObject = objectPath, savedField = field;
    objectPath = p.objectPath;
    field = p.field;
    if (!found) {
      Error("there is no object with id \"#" + p.id + "\"");
    } else if (!p.assign(target)) {
      Error("\"#" + p.id + "\" is not " + p.expected);
    }
    objectPath = savedObject;
    field = savedField;
  }
}

// ---- template library ---------------------------------------------------------------------------

namespace {

// Looked up by name for every template field of every copy, never walked: a hash table.
std::unordered_map<std::string, Template>& Library() {
  static std::unordered_map<std::string, Template> library;
  return library;
}

bool& LibraryLoaded() {
  static bool loaded = false;
  return loaded;
}

void LoadLibrary() {
  auto& lib = Library();
  lib.clear();
  // Set before the folder is looked for, so a missing folder counts as an empty library and is not
  // searched for at each lookup.
  LibraryLoaded() = true;
  std::error_code ec;
  auto dir = ContentPath("templates");
  if (!std::filesystem::is_directory(dir, ec)) return;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  }
  // Directory order is unspecified; sorting makes the "first one is kept" rule below give the same
  // winner on each run.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    json content;
    try {
      content = ParseSceneJson(ReadFile(file));
    } catch (const std::exception& e) {
      log::Error(file.string() + ": cannot read the template file: " + e.what());
      continue;
    }
    if (!content.is_object()) {
      log::Error(file.string() + ": a template file must be an object {name: definition}.");
      continue;
    }
    for (auto it = content.begin(); it != content.end(); ++it) {
      if (!it.value().is_object()) {
        log::Error(file.string() + ": template \"" + it.key() + "\" must be an object definition; it is left out.");
        continue;
      }
      // Equal keys within one file have already become one in parsing, so this catches names
      // repeated across files.
      if (lib.count(it.key())) {
        log::Error(file.string() + ": template \"" + it.key() + "\" is defined twice; the first one is kept.");
        continue;
      }
      lib[it.key()] = Template(std::make_shared<Template::Data>(Template::Data{it.key(), file.string(), it.value()}));
    }
  }
}

}  // namespace

// Throws on bad syntax as well as on too deep nesting, so callers need a catch.
json ParseSceneJson(std::string_view text) {
  // Refused while parsing: the parser itself keeps its nesting on the heap, but everything that
  // walks the value afterwards (copies, dumps, the builder) recurses.
  const json::parser_callback_t limitDepth = [](int depth, json::parse_event_t event, json&) {
    if (depth > kMaxSceneJsonDepth && (event == json::parse_event_t::object_start || event == json::parse_event_t::array_start)) {
      throw std::runtime_error("the data is nested more than " + std::to_string(kMaxSceneJsonDepth) + " deep");
    }
    // True keeps the value; false would make the parser drop it without an error.
    return true;
  };
  return json::parse(text, limitDepth);
}

// The first call reads the whole library, logging its errors then. A miss gives an empty template
// and no log line.
Template FindLibraryTemplate(const std::string& name) {
  if (!LibraryLoaded()) LoadLibrary();
  auto it = Library().find(name);
  return it == Library().end() ? Template() : it->second;
}

void ReloadTemplateLibrary() { LoadLibrary(); }

// ---- codecs -------------------------------------------------------------------------------------

namespace detail {

// Does not return: callers go on to use the value as if checked. The dump is cut to 57 characters
// plus "...", 60 in all.
void TypeMismatch(const SceneValue& value, const char* expected) {
  const nlohmann::json& v = Json(value);
  std::string text = v.dump();
  if (text.size() > 60) text = text.substr(0, 57) + "...";
  throw std::invalid_argument(std::string("expected ") + expected + ", got " + text);
}

void OutOfRange(const SceneValue& value, const char* range) {
  const nlohmann::json& v = Json(value);
  std::string text = v.dump();
  if (text.size() > 60) text = text.substr(0, 57) + "...";
  throw std::invalid_argument(text + " is outside the range " + range);
}

float ToFloat(const SceneValue& value) {
  const nlohmann::json& v = Json(value);
  const double d = v.get<double>();
  // Tested before the cast, which is undefined for a double beyond the float range, such as 1e39.
  // The negated form also refuses NaN, for which each comparison is false.
  if (!(std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max()))) OutOfRange(v, "of a 32-bit float");
  return static_cast<float>(d);
}

// False means null, a reference left empty on purpose. "#door" gives "door"; "door" and a lone "#"
// throw.
bool ReadId(const SceneValue& value, std::string& id) {
  const nlohmann::json& v = Json(value);
  if (v.is_null()) return false;
  if (!v.is_string() || v.get<std::string>().size() < 2 || v.get<std::string>()[0] != '#') {
    TypeMismatch(v, "a reference \"#id\" or null");
  }
  id = v.get<std::string>().substr(1);
  return true;
}

// The id of a component works too, since its entry also holds the owning object.
bool AssignObject(const IdTarget& t, Ref<SceneObject>& out) {
  if (!t.object) return false;
  out = t.object;
  return true;
}

bool AssignTransform(const IdTarget& t, Ref<Transform>& out) {
  if (!t.object) return false;
  out = &t.object->transform();
  return true;
}

namespace {
// `out` needs room for `maxCount` floats. A shorter list leaves the rest untouched, so callers set
// defaults there first.
void ReadFloats(const SceneValue& value, float* out, std::size_t minCount, std::size_t maxCount, const char* expected) {
  const nlohmann::json& v = Json(value);
  if (!v.is_array() || v.size() < minCount || v.size() > maxCount) TypeMismatch(v, expected);
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (!v[i].is_number()) TypeMismatch(v, expected);
    out[i] = ToFloat(v[i]);
  }
}
}  // namespace

}  // namespace detail

void FieldCodec<Vec2>::Read(const SceneValue& value, Vec2& out, LoadContext&) {
  const nlohmann::json& v = Json(value);
  // Read into a local array, so that a throw halfway leaves `out` as it was; the codecs below do
  // the same.
  float f[2];
  detail::ReadFloats(v, f, 2, 2, "[x, y]");
  out = {f[0], f[1]};
}

void FieldCodec<Vec3>::Read(const SceneValue& value, Vec3& out, LoadContext&) {
  const nlohmann::json& v = Json(value);
  float f[3];
  detail::ReadFloats(v, f, 3, 3, "[x, y, z]");
  out = {f[0], f[1], f[2]};
}

void FieldCodec<Quat>::Read(const SceneValue& value, Quat& out, LoadContext&) {
  const nlohmann::json& v = Json(value);
  float f[4] = {0, 0, 0, 1};
  detail::ReadFloats(v, f, 3, 4, "Euler degrees [x, y, z] or a quaternion [x, y, z, w]");
  // The length picks the meaning: three numbers are Euler degrees, four a quaternion, which need
  // not be unit length as written: [0, 0, 0, 2] becomes [0, 0, 0, 1].
  out = v.size() == 3 ? Quat::Euler(f[0], f[1], f[2]) : Quat{f[0], f[1], f[2], f[3]}.Normalized();
}

void FieldCodec<Color>::Read(const SceneValue& value, Color& out, LoadContext&) {
  const nlohmann::json& v = Json(value);
  if (v.is_string()) {
    std::string s = v.get<std::string>();
    // The digits are checked first because stoi alone would accept a sign or a space, or stop
    // early at a bad character.
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#' &&
        s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
      // Pair i starts at character 1 + 2 * i: "#ff8000" gives 1, 128 / 255 (about 0.5) and 0, with
      // alpha 1.
      auto byte = [&](int i) { return static_cast<float>(std::stoi(s.substr(1 + 2 * i, 2), nullptr, 16)) / 255.0f; };
      out = {byte(0), byte(1), byte(2), s.size() == 9 ? byte(3) : 1.0f};
      return;
    }
    detail::TypeMismatch(v, "a colour [r, g, b, a] or \"#rrggbb\"");
  }
  float f[4] = {1, 1, 1, 1};
  detail::ReadFloats(v, f, 3, 4, "a colour [r, g, b, a] or \"#rrggbb\"");
  out = {f[0], f[1], f[2], f[3]};
}

void FieldCodec<LayerMask>::Read(const SceneValue& value, LayerMask& out, LoadContext& ctx) {
  const nlohmann::json& v = Json(value);
  if (v.is_number_unsigned() || v.is_number_integer()) {
    // A number is the raw bits, of which the low 32 are kept: -1 selects all layers.
    out.bits = static_cast<uint32_t>(v.get<int64_t>());
    return;
  }
  if (!v.is_array()) detail::TypeMismatch(v, "a list of layer names");
  out = {};
  for (const auto& n : v) {
    if (!n.is_string()) detail::TypeMismatch(v, "a list of layer names");
    int layer = NameToLayer(n.get<std::string>());
    // An unknown name is reported and skipped, and the other names still count; an entry that is
    // not a text throws instead.
    if (layer < 0) ctx.Error("there is no layer named \"" + n.get<std::string>() + "\"");
    else out = out.With(layer);
  }
}

void FieldCodec<Template>::Read(const SceneValue& value, Template& out, LoadContext& ctx) {
  const nlohmann::json& v = Json(value);
  // Cleared first, so null, a bad value and an unknown name all leave an empty template.
  out = Template();
  if (v.is_null()) return;
  if (!v.is_string() || v.get_ref<const std::string&>().size() < 2 || v.get_ref<const std::string&>()[0] != '@') {
    detail::TypeMismatch(v, "a template \"@name\" or null");
  }
  out = ctx.FindTemplate(v.get_ref<const std::string&>().substr(1));
}

// `value` must be an object, as key() throws for list elements. Fields it does not name keep their
// values.
void ReadFields(const std::vector<FieldInfo>& fields, const std::string& typeName, void* owner,
                const SceneValue& value, LoadContext& ctx) {
  const json& v = Json(value);
  // Nested records extend the same text, so each level rebuilds it from its own base and puts the
  // base back at the end.
  std::string base = ctx.field;
  for (auto it = v.begin(); it != v.end(); ++it) {
    ctx.field.assign(base).append(1, '.').append(it.key());  // in place: no new text per field
    const FieldInfo* field = nullptr;
    for (auto f = fields.rbegin(); f != fields.rend() && !field; ++f) {
      if (f->name == it.key()) field = &*f;  // the last one of a name, as the record declares them
    }
    if (!field) {
      ctx.Error("unknown field of the " + typeName);
      continue;
    }
    // Caught per field, so one bad value does not keep the fields after it from being read.
    try {
      field->read(owner, it.value(), ctx);
    } catch (const std::exception& e) {
      ctx.Error(e.what());
    }
  }
  ctx.field = base;
}

}  // namespace engine
