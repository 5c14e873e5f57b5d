// FindObjectsOfType and the finds by tag answer from the runtime's lists: after every kind of
// change to the scene (components added to old and new objects, tags changed, activation,
// destruction now and at the end of the frame, changes made while a scene wakes or in the middle
// of a frame, a scene load) they give exactly what a scan of every object gives, in the same order.
#include <gtest/gtest.h>

#include <functional>

#include "tests/engine/core/recorder.h"
#include "tests/support/scene_fixture.h"

namespace find_test {

/// Counts the queries that differed from a scan, asked from inside the hooks.
int& Mismatches() {
  static int n = 0;
  return n;
}

/// What FindAllWithTag answered before it had lists: the live active objects with the tag, in
/// creation order.
std::vector<engine::SceneObject*> ScanTag(std::string_view tag) {
  std::vector<engine::SceneObject*> out;
  for (engine::SceneObject* o : engine::Runtime::Get().objects()) {
    if (o->alive() && o->activeInHierarchy() && o->tag() == tag) out.push_back(o);
  }
  return out;
}

/// What FindObjectsOfType answered before it had lists: every live object in creation order, its
/// live components of the type in their order.
template <class T>
std::vector<T*> Scan(bool includeInactive) {
  std::vector<T*> out;
  for (engine::SceneObject* o : engine::Runtime::Get().objects()) {
    if (!o->alive() || (!includeInactive && !o->activeInHierarchy())) continue;
    for (T* c : o->GetComponents<T>()) out.push_back(c);
  }
  return out;
}

class Marker;
class SpecialMarker;
bool AgreesWithScan();

class Marker : public engine::Component {
  KORVATH_COMPONENT(Marker)
 public:
  /// Awake adds a marker to another object and asks the scene (a scene that is still waking).
  bool addOnAwake = false;
  /// Each Update makes an object with a marker, destroys one, and asks the scene between.
  bool churnInUpdate = false;
  void Awake() override;
  void Update() override;
};

class SpecialMarker : public Marker {
  KORVATH_COMPONENT(SpecialMarker)
};

bool AgreesWithScan() {
  auto& rt = engine::Runtime::Get();
  for (bool inactive : {false, true}) {
    if (rt.FindObjectsOfType<Marker>(inactive) != Scan<Marker>(inactive)) return false;
    if (rt.FindObjectsOfType<SpecialMarker>(inactive) != Scan<SpecialMarker>(inactive)) return false;
    if (rt.FindObjectsOfType<core_test::Recorder>(inactive) != Scan<core_test::Recorder>(inactive)) return false;
    const auto scan = Scan<Marker>(inactive);
    if (rt.FindObjectOfType<Marker>(inactive) != (scan.empty() ? nullptr : scan.front())) return false;
  }
  for (const char* tag : {"Team", "Other", "Untagged"}) {
    const auto scan = ScanTag(tag);
    if (rt.FindAllWithTag(tag) != scan) return false;
    if (rt.FindWithTag(tag) != (scan.empty() ? nullptr : scan.front())) return false;
  }
  return true;
}

void Marker::Awake() {
  if (!AgreesWithScan()) ++Mismatches();
  if (addOnAwake) {
    if (engine::SceneObject* first = engine::Runtime::Get().objects().front(); first != &object()) {
      first->AddComponent<Marker>();
    }
    if (!AgreesWithScan()) ++Mismatches();
  }
}

void Marker::Update() {
  if (!churnInUpdate) return;
  auto& rt = engine::Runtime::Get();
  engine::SceneObject* made = rt.CreateObject("Made");
  made->AddComponent<SpecialMarker>();
  made->SetTag("Team");
  if (!AgreesWithScan()) ++Mismatches();
  for (engine::SceneObject* o : rt.objects()) {
    if (o->alive() && o->name() == "Made" && o != made) {
      rt.DestroyNow(o);
      break;
    }
  }
  if (!AgreesWithScan()) ++Mismatches();
}

}  // namespace find_test

using find_test::Marker;
using find_test::SpecialMarker;

KORVATH_REGISTER_AS(Marker, "FindTestMarker") {
  t.Field("addOnAwake", &Marker::addOnAwake).Field("churnInUpdate", &Marker::churnInUpdate);
}
KORVATH_REGISTER_AS(SpecialMarker, "FindTestSpecialMarker") {}

namespace {

class FindObjects : public korvath_test::SceneTest {};

TEST_F(FindObjects, AnswersAsAScanOfTheSceneAfterEveryChange) {
  find_test::Mismatches() = 0;
  auto& rt = engine::Runtime::Get();
  const char* const scene = R"({"objects": [
      {"name": "A", "tag": "Team", "components": [{"type": "FindTestMarker"}, {"type": "Recorder"}]},
      {"name": "B", "tag": "Team", "active": false, "components": [{"type": "FindTestSpecialMarker"}]},
      {"name": "C", "children": [{"name": "D", "tag": "Team", "components": [{"type": "FindTestSpecialMarker"}, {"type": "FindTestMarker"}]}]},
      {"name": "E", "tag": "Other", "components": [{"type": "FindTestMarker", "addOnAwake": true, "churnInUpdate": true}]}]})";
  struct Step {
    const char* what;
    std::function<void()> run;
  };
  const std::vector<Step> steps = {
      {"the scene loads (markers wake and add more while it does)", [&] { Load(scene); }},
      {"a marker is added to the first object, after the later objects' markers",
       [&] { Find("A")->AddComponent<Marker>(); }},
      {"a new object with a subclass marker and a marker",
       [&] {
         engine::SceneObject* o = rt.CreateObject("F");
         o->AddComponent<Marker>();
         o->AddComponent<SpecialMarker>();
       }},
      {"an old object takes another tag, and back", [&] {
         Find("A")->SetTag("Other");
         EXPECT_TRUE(find_test::AgreesWithScan());
         Find("A")->SetTag("Team");
       }},
      {"a new object is tagged", [&] { rt.CreateObject("G")->SetTag("Other"); }},
      {"a parent is deactivated", [&] { Find("C")->SetActive(false); }},
      {"an inactive object is activated",
       [&] {
         for (engine::SceneObject* o : rt.objects()) {
           if (o->name() == "B") o->SetActive(true);
         }
       }},
      {"a component is destroyed now (its memory stays until the sweep)",
       [&] { rt.DestroyNow(Find("A")->GetComponent<Marker>()); }},
      {"an object is destroyed now", [&] { rt.DestroyNow(Find("F")); }},
      {"frames run: markers are made and destroyed in the middle of each", [&] { Frames(3); }},
      {"a child is moved under another object", [&] { Find("E")->transform().SetParent(&Find("A")->transform()); }},
      {"a destroy at the end of the frame", [&] {
         engine::Destroy(Find("A"));
         Frames(1);
       }},
      {"another scene loads", [&] { Load(scene); }},
  };
  for (const Step& step : steps) {
    step.run();
    EXPECT_TRUE(find_test::AgreesWithScan()) << "after: " << step.what;
    EXPECT_EQ(find_test::Mismatches(), 0) << "during: " << step.what;
  }
  // The cases were not empty: the lists held inactive, subclass and mid-frame members.
  EXPECT_GE(rt.FindObjectsOfType<Marker>(true).size(), 4u);
  EXPECT_LT(rt.FindObjectsOfType<Marker>(false).size(), rt.FindObjectsOfType<Marker>(true).size());
  EXPECT_GE(rt.FindAllWithTag("Team").size(), 2u);
}

}  // namespace
