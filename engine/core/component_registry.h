#pragma once
// The components of each type the scene is asked for by type (Runtime::FindObjectsOfType), kept as
// components are added and destroyed: a query reads the members of its type instead of every
// object of the scene. A type's list is built from the scene on its first query and kept current
// from then on, so a component is a member from the moment it is added to its object (also while
// a scene is still being built and woken), as a scan of the scene would find it.
//
// Members keep the order of that scan: the objects' creation order, then the order of the
// components on their object. A destroyed member stays until the end-of-frame sweep, before its
// memory goes; the queries skip it (and members of inactive objects) as the scan did.
#include <cstdint>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

class Component;
class SceneObject;

class ComponentRegistry {
 public:
  /// The members of type T (T or a subclass), in scene order, dead ones included until the sweep.
  template <class T>
  const std::vector<Component*>& Of(const std::vector<SceneObject*>& objects) {
    return Members(&Key<T>::id, &IsA<T>, objects);
  }
  /// A component was just added to its object (its order fields are set).
  void Added(Component* c);
  /// A component was destroyed: its lists drop it at the next sweep.
  void Destroyed(const Component* c);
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

  const std::vector<Component*>& Members(const void* key, Matcher matches, const std::vector<SceneObject*>& objects);
  /// The lists a component's class belongs to, worked out once per class.
  const std::vector<TypeList*>& ListsOf(const Component& c);
  static void Insert(std::vector<Component*>& members, Component* c);
  static bool Before(const Component* a, const Component* b);

  std::vector<std::unique_ptr<TypeList>> lists_;
  std::unordered_map<std::type_index, std::vector<TypeList*>> listsOfClass_;
};

}  // namespace engine
