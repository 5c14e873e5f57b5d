// Transform: the world scale stays the product of the chain's local scales through scale changes
// and re-parenting, whatever a transform remembers of its ancestors between the changes.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "tests/support/scene_fixture.h"

namespace {

using engine::Transform;
using engine::Vec3;

class TransformScale : public korvath_test::SceneTest {
 protected:
  Transform& Make(const std::string& name, Transform* parent, Vec3 scale) {
    Transform& t = rt().CreateObject(name, parent)->transform();
    t.SetLocalScale(scale);
    all_[name] = &t;
    return t;
  }
  /// The product of the local scales down the chain from the root, worked out directly.
  static Vec3 Direct(const Transform& t) {
    return t.parent() ? engine::Scale(Direct(*t.parent()), t.localScale()) : t.localScale();
  }
  void ExpectAllDirect() {
    for (const auto& [name, t] : all_) {
      SCOPED_TRACE(name);
      EXPECT_EQ(t->lossyScale(), Direct(*t));
    }
  }
  std::map<std::string, Transform*> all_;
};

TEST_F(TransformScale, LossyScaleFollowsEveryChange) {
  const Vec3 one{1, 1, 1};
  Transform& root = Make("Root", nullptr, one);
  Transform& a = Make("A", &root, one);
  Transform& b = Make("B", &a, one);
  Transform& c = Make("C", &b, {2, 3, 4});
  Transform& d = Make("D", nullptr, {2, 2, 2});
  Transform& half = Make("Half", &d, {0.5f, 0.5f, 0.5f});  // its children see a world scale of one
  Transform& g = Make("G", &half, {3, 1, 1});
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"nothing changed", [] {}},
      {"the root grows", [&] { root.SetLocalScale({2, 1, 1}); }},
      {"the root back to one", [&] { root.SetLocalScale(one); }},
      {"a subtree moves under a scaled parent", [&] { b.SetParent(&d, false); }},
      {"and back", [&] { b.SetParent(&a, false); }},
      {"a leaf moves under a scaled parent", [&] { c.SetParent(&d, false); }},
      {"and back", [&] { c.SetParent(&b, false); }},
      {"an ancestor two up shrinks", [&] { a.SetLocalScale({0.25f, 1, 1}); }},
      {"a scale above a product of one changes", [&] { d.SetLocalScale({4, 4, 4}); }},
      {"a subtree leaves its scaled parent", [&] { half.SetParent(nullptr, false); }},
      {"a leaf's own scale changes", [&] { g.SetLocalScale({5, 5, 5}); }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change();
    ExpectAllDirect();
    ExpectAllDirect();  // asked again, once each remembers what it found
  }
}

}  // namespace
