#include "engine/core/object.h"

namespace engine {

std::vector<ObjectRegistry::Slot>& ObjectRegistry::slots() {
  // Never destroyed: handles may still be resolved by hooks that run during process exit.
  // Slot 0 is never used, so a zero handle never resolves.
  static auto& s = *new std::vector<Slot>(1);
  return s;
}

std::vector<uint32_t>& ObjectRegistry::freeList() {
  static auto& f = *new std::vector<uint32_t>();
  return f;
}

uint32_t ObjectRegistry::Add(Object* object, uint32_t& generation) {
  auto& s = slots();
  auto& f = freeList();
  uint32_t index;
  if (!f.empty()) {
    index = f.back();
    f.pop_back();
  } else {
    index = static_cast<uint32_t>(s.size());
    s.push_back({});
  }
  s[index].object = object;
  generation = s[index].generation;
  return index;
}

void ObjectRegistry::Remove(uint32_t index) {
  auto& s = slots();
  s[index].object = nullptr;
  if (++s[index].generation == 0) s[index].generation = 1;  // 0 means "never set"
  freeList().push_back(index);
}

std::size_t ObjectRegistry::LiveCount() { return slots().size() - 1 - freeList().size(); }

Object::Object() { slot_ = ObjectRegistry::Add(this, generation_); }

Object::~Object() {
  if (alive_) ObjectRegistry::Remove(slot_);
}

void Object::MarkDestroyed() {
  if (!alive_) return;
  alive_ = false;
  ObjectRegistry::Remove(slot_);
}

}  // namespace engine
