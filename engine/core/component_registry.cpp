#include "engine/core/component_registry.h"

#include <algorithm>
#include <typeinfo>

#include "engine/core/component.h"

namespace engine {
// The scan's order: the object's creation, then the component's place on it (components are only
// ever appended to an object, so their add order is their place).
bool ComponentRegistry::Before(const Component* a, const Component* b) {
  const uint64_t oa = a->object().creationOrder_, ob = b->object().creationOrder_;
  return oa != ob ? oa < ob : a->addOrder_ < b->addOrder_;
}

const std::vector<Component*>& ComponentRegistry::Members(const void* key, Matcher matches,
                                                           const std::vector<SceneObject*>& objects) {
  for (const auto& list : lists_) {
    if (list->key == key) return list->members;
  }
  auto list = std::make_unique<TypeList>(TypeList{key, matches, {}});
  for (SceneObject* o : objects) {
    if (!o->alive()) continue;
    for (const auto& c : o->components()) {
      if (c->alive() && matches(*c)) list->members.push_back(c.get());
    }
  }
  lists_.push_back(std::move(list));
  // Every class is asked again which lists it belongs to, now that there is one more.
  listsOfClass_.clear();
  return lists_.back()->members;
}

const std::vector<ComponentRegistry::TypeList*>& ComponentRegistry::ListsOf(const Component& c) {
  auto [it, added] = listsOfClass_.try_emplace(std::type_index(typeid(c)));
  if (added) {
    for (const auto& list : lists_) {
      if (list->matches(c)) it->second.push_back(list.get());
    }
  }
  return it->second;
}

void ComponentRegistry::Insert(std::vector<Component*>& members, Component* c) {
  // New components mostly sit on new objects: they go at the end.
  if (members.empty() || Before(members.back(), c)) {
    members.push_back(c);
    return;
  }
  members.insert(std::upper_bound(members.begin(), members.end(), c, Before), c);
}

void ComponentRegistry::Added(Component* c) {
  if (lists_.empty()) return;
  for (TypeList* list : ListsOf(*c)) Insert(list->members, c);
}

void ComponentRegistry::Destroyed(const Component* c) {
  if (lists_.empty()) return;
  for (TypeList* list : ListsOf(*c)) list->dirty = true;
}

void ComponentRegistry::Sweep() {
  for (const auto& list : lists_) {
    if (!list->dirty) continue;
    list->dirty = false;
    auto& m = list->members;
    m.erase(std::remove_if(m.begin(), m.end(), [](const Component* c) { return !c->alive(); }), m.end());
  }
}

}  // namespace engine
