#pragma once
// Every scene object and component is an Object with a slot in one registry. Game code keeps
// Ref<T> handles (slot index + generation): a handle to a destroyed object compares equal to null,
// and using it throws MissingObjectError instead of touching freed memory.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

class MissingObjectError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Object;

/// Slot table shared by all objects. Slots are reused with a new generation.
class ObjectRegistry {
 public:
  struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
  };
  static uint32_t Add(Object* object, uint32_t& generation);
  static void Remove(uint32_t index);
  static Object* Resolve(uint32_t index, uint32_t generation) {
    auto& s = slots();
    if (index >= s.size()) return nullptr;
    const Slot& slot = s[index];
    return slot.generation == generation ? slot.object : nullptr;
  }
  static std::size_t LiveCount();
  /// Asks for the slot's memory ahead of a Resolve or a Remove of it (a hint; any index will do).
  static void Prefetch(uint32_t index) {
    const auto& s = slots();
    if (index < s.size()) __builtin_prefetch(&s[index]);
  }

 private:
  static std::vector<Slot>& slots();
  static std::vector<uint32_t>& freeList();
};

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  uint32_t slot() const { return slot_; }
  uint32_t generation() const { return generation_; }
  /// False once destroyed; handles stop resolving at the same moment.
  bool alive() const { return alive_; }
  /// Human-readable name used in error lines.
  virtual std::string DebugName() const = 0;

 protected:
  /// Unhooks the slot so that every handle becomes null. The memory lives on until the runtime frees it.
  void MarkDestroyed();

 private:
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
  bool alive_ = true;
};

/// A handle to a scene object or a component.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) {
    if (object && object->alive()) {
      index_ = object->slot();
      generation_ = object->generation();
    }
  }
  Ref(T& object) : Ref(&object) {}
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
  Ref(const Ref<U>& other) : Ref(other.get()) {}

  /// The object, or nullptr when it was destroyed or never set.
  T* get() const {
    if (generation_ == 0) return nullptr;
    return static_cast<T*>(ObjectRegistry::Resolve(index_, generation_));
  }
  /// The object; throws MissingObjectError when it was destroyed or never set.
  T& operator*() const { return *checked(); }
  T* operator->() const { return checked(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  bool operator==(const Ref& other) const { return get() == other.get() && (get() || SameSlot(other)); }
  bool operator==(const T* other) const { return get() == other; }
  /// True when both were set to the same object, even after it was destroyed.
  bool SameSlot(const Ref& other) const { return index_ == other.index_ && generation_ == other.generation_; }
  /// True when this handle was ever set (even if its object is gone now).
  bool WasSet() const { return generation_ != 0; }
  /// Asks for the memory of the slot a get() will read (a hint, for walks over many handles).
  void PrefetchSlot() const { ObjectRegistry::Prefetch(index_); }
  void Reset() { index_ = 0; generation_ = 0; }

 private:
  T* checked() const {
    T* p = get();
    if (!p) {
      throw MissingObjectError(generation_ == 0 ? "The object reference was never set."
                                                : "The object has been destroyed but is still being accessed.");
    }
    return p;
  }
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
};

/// Converts a handle to a derived type, null when the object is not a U.
template <class U, class T>
Ref<U> RefCast(const Ref<T>& ref) {
  return Ref<U>(dynamic_cast<U*>(ref.get()));
}

}  // namespace engine
