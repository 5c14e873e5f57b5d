#include "engine/core/scene_object.h"

#include "engine/core/runtime.h"
#include "engine/core/runtime_internal.h"

namespace engine {

SceneObject::SceneObject(std::string name) : name_(std::move(name)), transform_(*this) {}

SceneObject::~SceneObject() = default;

SceneObject* SceneObject::parent() const {
  Transform* p = transform_.parent();
  return p ? &p->object() : nullptr;
}

std::string SceneObject::Path() const {
  std::string path = name_;
  for (const SceneObject* p = parent(); p; p = p->parent()) path = p->name_ + "/" + path;
  return path;
}

void SceneObject::SetTag(std::string tag) {
  if (tag == tag_) return;
  std::string from = std::move(tag_);
  tag_ = std::move(tag);
  // The runtime finds its objects by tag through lists it keeps (objects made outside it have no
  // place in its creation order and are not found).
  if (creationOrder_ != 0) RuntimeInternal::Retagged(this, from);
}

void SceneObject::SetActive(bool active) { RuntimeInternal::SetObjectActive(this, active); }

Component* SceneObject::AddComponent(const TypeInfo& type) {
  if (!type.create) return nullptr;
  auto component = type.create();
  Component* c = component.get();
  c->owner_ = this;
  components_.push_back(std::move(component));
  ComponentsChanged();
  RuntimeInternal::AddedComponent(c, !building_);
  return c;
}

void SceneObject::OnParentChanged() { RuntimeInternal::RefreshActivation(this); }

}  // namespace engine
