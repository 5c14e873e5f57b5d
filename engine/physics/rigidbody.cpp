#include "engine/physics/rigidbody.h"

#include "engine/core/scene_object.h"
#include "engine/physics/detail/shape.h"

namespace engine {

void FieldCodec<RigidbodyConstraints>::Read(const nlohmann::json& v, RigidbodyConstraints& out, LoadContext& ctx) {
  if (v.is_number_integer()) {
    int bits = v.get<int>();
    if (bits & ~static_cast<int>(RigidbodyConstraints::FreezeAll)) {
      ctx.Error("constraint bits " + std::to_string(bits) + " include unknown ones; they are dropped");
    }
    out = static_cast<RigidbodyConstraints>(bits & static_cast<int>(RigidbodyConstraints::FreezeAll));
    return;
  }
  if (!v.is_array()) detail::TypeMismatch(v, "a number or a list of constraint names");
  static const std::pair<const char*, RigidbodyConstraints> kNames[] = {
      {"None", RigidbodyConstraints::None},
      {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
      {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
      {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
      {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
      {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
      {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
      {"FreezePosition", RigidbodyConstraints::FreezePosition},
      {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
      {"FreezeAll", RigidbodyConstraints::FreezeAll}};
  out = RigidbodyConstraints::None;
  for (const auto& n : v) {
    if (!n.is_string()) detail::TypeMismatch(v, "a list of constraint names");
    bool found = false;
    for (const auto& [name, c] : kNames) {
      if (n.get<std::string>() == name) {
        out = out | c;
        found = true;
      }
    }
    if (!found) ctx.Error("there is no constraint named \"" + n.get<std::string>() + "\"");
  }
}

void Rigidbody::OnEnable() {}
void Rigidbody::OnDisable() {}

}  // namespace engine

using engine::Rigidbody;

KORVATH_REGISTER(Rigidbody) {
  t.Field("mass", &Rigidbody::mass)
      .Field("drag", &Rigidbody::drag)
      .Field("angularDrag", &Rigidbody::angularDrag)
      .Field("useGravity", &Rigidbody::useGravity)
      .Field("isKinematic", &Rigidbody::isKinematic)
      .Field("constraints", &Rigidbody::constraints);
}
