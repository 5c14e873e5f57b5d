/*
 * Answers scene queries by component type and by object tag from cached lists instead of a scan.
 * The first query for a type or tag scans the given objects and stores a list; afterwards Added,
 * Created and Retagged keep it current. Destroyed only marks lists dirty, and Sweep later removes
 * the dead entries. Sweep reads each member of a dirty list, so it must run before destroyed
 * objects are freed, and callers must skip dead members until then.
 */
#include "engine/core/find_index.h"

#include <algorithm>
#include <typeinfo>

#include "engine/core/component.h"

namespace engine {

// The scan's order: the object's creation, then the component's place on it (components are only
// ever appended to an object, so their add order is their place).
bool FindIndex::Before(const Component* a, const Component* b) {
  const uint64_t oa = a->object().creationOrder_, ob = b->object().creationOrder_;
  return oa != ob ? oa < ob : a->addOrder_ < b->addOrder_;
}

bool FindIndex::Before(const SceneObject* a, const SceneObject* b) { return a->creationOrder_ < b->creationOrder_; }

// ---- components by type -------------------------------------------------------------------------

const std::vector<Component*>& FindIndex::ComponentsMatching(const void* key, Matcher matches,
                                                              const std::vector<SceneObject*>& objects) {
  for (const auto& list : lists_) {
    // The reference stays valid as more types are added, but a component added during a loop over
    // it can reallocate the vector.
    if (list->key == key) return list->members;
  }
  // Held by pointer because listsOfClass_ keeps raw TypeList pointers, which must survive growth
  // of lists_.
  auto list = std::make_unique<TypeList>(TypeList{key, matches, {}});
  // Members are appended unsorted, so objects must already be in creation order; the binary search
  // in InsertInOrder depends on it.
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

const std::vector<FindIndex::TypeList*>& FindIndex::ListsOf(const Component& c) {
  // typeid gives the component's actual class, so the matchers run once per class and later
  // components of that class reuse the answer.
  auto [it, added] = listsOfClass_.try_emplace(std::type_index(typeid(c)));
  if (added) {
    for (const auto& list : lists_) {
      if (list->matches(c)) it->second.push_back(list.get());
    }
  }
  return it->second;
}

template <class T>
static void InsertInOrder(std::vector<T*>& members, T* item, bool (*before)(const T*, const T*)) {
  // New members are mostly new: they go at the end.
  if (members.empty() || before(members.back(), item)) {
    members.push_back(item);
    return;
  }
  // Covers an item older than the last member, such as an existing object given a new tag: order 4
  // put into 1, 2, 5 lands before 5.
  members.insert(std::upper_bound(members.begin(), members.end(), item, before), item);
}

void FindIndex::Insert(std::vector<Component*>& members, Component* c) {
  InsertInOrder<Component>(members, c, &FindIndex::Before);
}

void FindIndex::Insert(std::vector<SceneObject*>& members, SceneObject* o) {
  InsertInOrder<SceneObject>(members, o, &FindIndex::Before);
}

void FindIndex::Added(Component* c) {
  // With no lists there is nothing to update; the first query's scan will find the component.
  if (lists_.empty()) return;
  for (TypeList* list : ListsOf(*c)) Insert(list->members, c);
}

void FindIndex::Destroyed(const Component* c) {
  if (lists_.empty()) return;
  // Needs the component still whole, since ListsOf relies on its actual class. Members are not
  // moved here, so a loop over them is undisturbed.
  for (TypeList* list : ListsOf(*c)) list->dirty = true;
}

// ---- objects by tag -----------------------------------------------------------------------------

FindIndex::TagList* FindIndex::ListOfTag(const std::string& tag) {
  auto it = tags_.find(tag);
  return it == tags_.end() ? nullptr : &it->second;
}

const std::vector<SceneObject*>& FindIndex::Tagged(std::string_view tag, const std::vector<SceneObject*>& objects) {
  // A tag that no object carries gets an empty list too, so asking again costs no scan.
  auto [it, added] = tags_.try_emplace(std::string(tag));
  if (added) {
    for (SceneObject* o : objects) {
      if (o->alive() && o->tag() == tag) it->second.members.push_back(o);
    }
  }
  return it->second.members;
}

void FindIndex::Created(SceneObject* o) {
  if (TagList* list = ListOfTag(o->tag())) Insert(list->members, o);
}

// Call it after the tag has changed: the new tag is read from the object and the old one comes
// from `from`. The old list is erased from at once, because Destroyed and Sweep look only at the
// current tag's list.
void FindIndex::Retagged(SceneObject* o, const std::string& from) {
  if (TagList* old = ListOfTag(from)) {
    auto& m = old->members;
    m.erase(std::remove(m.begin(), m.end(), o), m.end());
  }
  // Only the runtime's own objects are found by tag, and a destroyed one no more.
  if (o->creationOrder_ == 0 || !o->alive()) return;
  if (TagList* now = ListOfTag(o->tag())) Insert(now->members, o);
}

void FindIndex::Destroyed(const SceneObject* o) {
  if (TagList* list = ListOfTag(o->tag())) list->dirty = true;
}

// ---- the sweep ----------------------------------------------------------------------------------

void FindIndex::Sweep() {
  for (const auto& list : lists_) {
    if (!list->dirty) continue;
    list->dirty = false;
    auto& m = list->members;
    // remove_if keeps the survivors in order, as later inserts require.
    m.erase(std::remove_if(m.begin(), m.end(), [](const Component* c) { return !c->alive(); }), m.end());
  }
  // Emptied lists stay in the map, so Created and Retagged go on filling them.
  for (auto& [tag, list] : tags_) {
    if (!list.dirty) continue;
    list.dirty = false;
    auto& m = list.members;
    m.erase(std::remove_if(m.begin(), m.end(), [](const SceneObject* o) { return !o->alive(); }), m.end());
  }
}

}  // namespace engine
