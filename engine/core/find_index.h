#pragma once
// The scene's lookup lists: the components of each type the scene is asked for by type
// (Runtime::FindObjectsOfType) and the objects of each tag it is asked for by tag (FindWithTag,
// FindAllWithTag). A query reads the members of its list instead of every object of the scene.
// A list is built from the scene on its first query and kept current from then on: a component is
// a member from the moment it is added to its object (also while a scene is still being built and
// woken), an object from the moment it is created or takes the tag, as a scan of the scene would
// find them.
//
// Members keep the order of that scan: the objects' creation order, then (for components) their
// order on their object. A destroyed member stays until the end-of-frame sweep, before its memory
// goes; the queries skip it (and members of inactive objects) as the scan did.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

class Component;
class SceneObject;

class FindIndex {
 public:
  /// The components of type T (T or a subclass), in scene order, dead ones included until the sweep.
  template <class T>
  const std::vector<Component*>& Components(const std::vector<SceneObject*>& objects) {
    return ComponentsMatching(&Key<T>::id, &IsA<T>, objects);
  }
  /// The objects tagged `tag`, in creation order, dead ones included until the sweep.
  const std::vector<SceneObject*>& Tagged(std::string_view tag, const std::vector<SceneObject*>& objects);

  /// A component was just added to its object (its order fields are set).
  void Added(Component* c);
  /// A component was destroyed: its lists drop it at the next sweep.
  void Destroyed(const Component* c);
  /// An object was just created (its order field is set).
  void Created(SceneObject* o);
  /// An object's tag has just changed from `from`.
  void Retagged(SceneObject* o, const std::string& from);
  /// An object was destroyed: its tag's list drops it at the next sweep.
  void Destroyed(const SceneObject* o);
  /// Drops the destroyed members; called before their memory is freed.
  void Sweep();

 private:
  using Matcher = bool (*)(const Component&);
  template <class T>
  struct Key {
    static constexpr char id = 0;
  };
  template <class T>
  static bool IsA(const Component& c) {
    return dynamic_cast<const T*>(&c) != nullptr;
  }
  struct TypeList {
    const void* key;
    Matcher matches;
    std::vector<Component*> members;
    bool dirty = false;
  };
  struct TagList {
    std::vector<SceneObject*> members;
    bool dirty = false;
  };

  const std::vector<Component*>& ComponentsMatching(const void* key, Matcher matches,
                                                    const std::vector<SceneObject*>& objects);
  /// The lists a component's class belongs to, worked out once per class.
  const std::vector<TypeList*>& ListsOf(const Component& c);
  TagList* ListOfTag(const std::string& tag);
  static void Insert(std::vector<Component*>& members, Component* c);
  static void Insert(std::vector<SceneObject*>& members, SceneObject* o);
  static bool Before(const Component* a, const Component* b);
  static bool Before(const SceneObject* a, const SceneObject* b);

  std::vector<std::unique_ptr<TypeList>> lists_;
  std::unordered_map<std::type_index, std::vector<TypeList*>> listsOfClass_;
  std::unordered_map<std::string, TagList> tags_;
};

}  // namespace engine
