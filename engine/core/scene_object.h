#pragma once
// A scene object: name, tag, layer, active flag, a transform and components. The runtime owns it;
// game code keeps Ref<SceneObject> handles.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

namespace engine {

class TypeInfo;

class SceneObject : public Object {
 public:
  explicit SceneObject(std::string name = "Object");
  ~SceneObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag);
  /// Exact tag test.
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  /// Containment tag test ("Enemy" matches "EnemyBullet").
  bool TagContains(std::string_view part) const { return tag_.find(part) != std::string::npos; }
  int layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }

  /// Own flag; the object takes part only when it and all its ancestors are active.
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  /// Shows or hides the object and its subtree: components get OnEnable / OnDisable, routines stop.
  void SetActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  SceneObject* parent() const;

  /// "Root/Child/Leaf", for error lines.
  std::string Path() const;
  std::string DebugName() const override { return Path(); }

  /// Adds a component of a registered type with its defaults; it wakes now if the object is active.
  Component* AddComponent(const TypeInfo& type);
  template <class T>
  T* AddComponent() {
    return static_cast<T*>(AddComponent(T::StaticType()));
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  /// Grows whenever a component joins or leaves components(), so that a list of who handles what
  /// can tell when to look again.
  uint64_t componentsVersion() const { return componentsVersion_; }
  /// True once a delivery of `hook` found that none of the object's components handles it, until
  /// the component list changes: the contact events then skip the object without visiting each
  /// component. A hook is known unhandled by a component once its default has run.
  bool NoComponentHandles(Component::HookBits hook) const { return unhandledHooks_ & hook; }
  void NoteNoComponentHandles(Component::HookBits hook) { unhandledHooks_ |= hook; }

  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_) {
      if (c->alive()) {
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
      }
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
      if (c->alive()) {
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
      }
    }
    return out;
  }
  /// This object, then its subtree depth first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (Transform* child : transform_.children()) {
      if (auto* t = child->object().GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive);
    return out;
  }
  /// This object, then its ancestors.
  template <class T>
  T* GetComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent()) {
      if (auto* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
  }

  /// Survives scene loads (only root objects can).
  bool keptAcrossLoads() const { return keepAcrossLoads_; }

 private:
  friend class Runtime;
  friend class Transform;
  friend class SceneBuilder;
  friend class FindIndex;
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto* t : GetComponents<T>()) out.push_back(t);
    for (Transform* child : transform_.children()) child->object().CollectInChildren(out, includeInactive);
  }
  void OnParentChanged();
  /// A component joined or left components().
  void ComponentsChanged() {
    ++componentsVersion_;
    unhandledHooks_ = 0;
  }

  // What the frame reads of every object (is it active, its layer, its components) comes first,
  // in the object's first cache line; the transform's own hot line follows its cold one.
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool keepAcrossLoads_ = false;
  bool building_ = false;  // components are being filled by the loader; waking waits
  bool componentsDestroyed_ = false;  // lost a component since the runtime's last sweep
  uint8_t unhandledHooks_ = 0;  // hooks none of the components handles; cleared when they change
  int layer_ = 0;
  std::vector<std::unique_ptr<Component>> components_;
  uint64_t componentsVersion_ = 0;
  uint64_t creationOrder_ = 0;  // its place in the runtime's creation order of objects
  std::string name_;
  std::string tag_ = "Untagged";
  Transform transform_;
};

}  // namespace engine

namespace engine {
template <class T>
T* Component::GetComponent() const {
  return owner_->GetComponent<T>();
}
}  // namespace engine
