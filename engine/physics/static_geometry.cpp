/*
 * Gathers the scene's solid, unmoving colliders into one world-space triangle list. Colliders that
 * pass the filters are described, posed and triangulated in turn, appending to the same soup.
 */
#include "engine/physics/static_geometry.h"

#include "engine/core/runtime.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/detail/shape.h"
#include "engine/physics/rigidbody.h"

namespace engine::Physics {

TriangleSoup CollectStaticGeometry(LayerMask layers) {
  TriangleSoup soup;
  for (SceneObject* o : Runtime::Get().objects()) {
    if (!o->alive() || !o->activeInHierarchy() || !layers.Contains(o->layer())) continue;
    for (Collider* c : o->GetComponents<Collider>()) {
      // A CharacterController is itself a Collider, so the cast is needed to keep moving
      // characters out.
      if (!c->enabled() || c->isTrigger || dynamic_cast<CharacterController*>(c)) continue;
      Rigidbody* rb = physics_detail::FindAttachedBody(*c);
      if (rb && !rb->isKinematic) continue;
      auto shape = physics_detail::DescribeShape(*c, o->transform().lossyScale(), false);
      Vec3 position;
      Quat rotation;
      physics_detail::ShapeWorldPose(*c, shape, position, rotation);
      // One non-finite pose would put unusable vertices into the shared soup.
      if (!physics_detail::Finite(position) || !physics_detail::Finite(rotation)) continue;
      physics_detail::Triangulate(shape, position, rotation, soup);
    }
  }
  return soup;
}

}  // namespace engine::Physics
