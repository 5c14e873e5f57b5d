// Bullet shapes built from the colliders' described shapes, and the key that says when a
// collider's shape must be built again.
#include "engine/physics/detail/world.h"

#include <cstring>

namespace engine::physics_detail {

// The parameters in f are compared byte by byte, so a NaN equals the same NaN instead of making
// the key differ from itself, while 0 and -0 count as different. Slots a type does not use are
// compared too.
bool ShapeKey::operator==(const ShapeKey& o) const {
  return type == o.type && std::memcmp(f, o.f, sizeof f) == 0 && scale == o.scale && trigger == o.trigger &&
         layer == o.layer && version == o.version;
}

// The numbers are the case labels of KeyOf, which static_casts by them: change both together. 0 is
// any other collider.
int ShapeTypeOf(const Collider& c) {
  if (dynamic_cast<const CharacterController*>(&c)) return 1;
  if (dynamic_cast<const BoxCollider*>(&c)) return 2;
  if (dynamic_cast<const SphereCollider*>(&c)) return 3;
  if (dynamic_cast<const CapsuleCollider*>(&c)) return 4;
  if (dynamic_cast<const MeshCollider*>(&c)) return 5;
  return 0;
}

// MoveCharacter compares a fresh key with the stored one to notice fields that were written
// directly.
ShapeKey PhysicsWorld::KeyOf(const Collider& c) const {
  ShapeKey k;
  k.scale = c.transform().lossyScale();
  k.trigger = c.isTrigger;
  k.layer = c.object().layer();
  k.version = c.shapeVersion_;
  auto put = [&k](int i, float v) { k.f[i] = v; };
  put(0, c.center.x);
  put(1, c.center.y);
  put(2, c.center.z);
  // The type is fixed for a collider: a registered one keeps it in its record (no casts per look).
  k.type = c.state_ ? c.state_->shapeType : ShapeTypeOf(c);
  switch (k.type) {
    case 1: {
      const auto& cc = static_cast<const CharacterController&>(c);
      put(3, cc.radius);
      put(4, cc.height);
      break;
    }
    case 2: {
      const auto& box = static_cast<const BoxCollider&>(c);
      put(3, box.size.x);
      put(4, box.size.y);
      put(5, box.size.z);
      break;
    }
    case 3: put(3, static_cast<const SphereCollider&>(c).radius); break;
    case 4: {
      const auto& capsule = static_cast<const CapsuleCollider&>(c);
      put(3, capsule.radius);
      put(4, capsule.height);
      put(5, static_cast<float>(capsule.direction));
      break;
    }
    case 5: {
      const auto& mesh = static_cast<const MeshCollider&>(c);
      // Only the counts go in, so a vertex changed in place leaves these three slots equal; the
      // key then differs only if shapeVersion_ does.
      put(3, static_cast<float>(mesh.vertices.size()));
      put(4, static_cast<float>(mesh.indices.size()));
      put(5, static_cast<float>(mesh.boxes.size()));
      break;
    }
    default: break;
  }
  return k;
}

void PhysicsWorld::BuildShape(ColliderState& s) {
  Collider& c = *s.collider;
  // The shape goes before the mesh array, because a mesh shape points into it.
  s.shape.reset();
  s.meshArray.reset();
  s.desc = DescribeShape(c, c.transform().lossyScale(), true);
  // A character is never a trigger, whatever its isTrigger says.
  s.trigger = c.isTrigger && !s.character;
  s.layer = c.object().layer();
  const ShapeDesc& d = s.desc;
  switch (d.kind) {
    // The shape stays null, and MoveCharacter returns early on that.
    case ShapeKind::None:
      break;
    case ShapeKind::Box: {
      auto box = std::make_unique<btBoxShape>(ToBt(d.halfExtents));
      float smallest = std::min({d.halfExtents.x, d.halfExtents.y, d.halfExtents.z});
      // The margin stays below the half extents of a thin box: a smallest half extent of 0.02
      // gives 0.01, one of 0.5 gives 0.04.
      box->setMargin(std::min(0.04f, smallest * 0.5f));
      s.shape = std::move(box);
      break;
    }
    case ShapeKind::Sphere:
      s.shape = std::make_unique<btSphereShape>(d.radius);
      break;
    case ShapeKind::Capsule: {
      // Bullet's capsule height runs between the cap centres, without the caps: radius 0.5 and
      // height 2 give 1, and height 0.8 gives 0, a sphere.
      float cylinder = std::max(0.0f, d.height - 2 * d.radius);
      if (d.axis == 0) s.shape = std::make_unique<btCapsuleShapeX>(d.radius, cylinder);
      else if (d.axis == 2) s.shape = std::make_unique<btCapsuleShapeZ>(d.radius, cylinder);
      else s.shape = std::make_unique<btCapsuleShape>(d.radius, cylinder);
      break;
    }
    case ShapeKind::Character:
      // Upright whatever the axis, as the mover's sweeps assume.
      s.shape = std::make_unique<btCapsuleShape>(d.radius, std::max(0.0f, d.height - 2 * d.radius));
      break;
    case ShapeKind::Mesh: {
      // Bullet keeps raw pointers to the vertices and indices, so the record holds copies that
      // must not change or reallocate while the shape lives.
      s.meshVertices.clear();
      for (const auto& v : d.vertices) s.meshVertices.push_back(ToBt(v));
      s.meshIndices = d.indices;
      btIndexedMesh part;
      // Whole triangles only: 8 indices make 2.
      part.m_numTriangles = static_cast<int>(s.meshIndices.size() / 3);
      part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(s.meshIndices.data());
      part.m_triangleIndexStride = 3 * sizeof(int);
      part.m_numVertices = static_cast<int>(s.meshVertices.size());
      part.m_vertexBase = reinterpret_cast<const unsigned char*>(s.meshVertices.data());
      part.m_vertexStride = sizeof(btVector3);
      part.m_indexType = PHY_INTEGER;
      part.m_vertexType = PHY_FLOAT;
      s.meshArray = std::make_unique<btTriangleIndexVertexArray>();
      s.meshArray->addIndexedMesh(part, PHY_INTEGER);
      // The constructor builds the tree from the array at once, so the part must be complete and
      // added before this.
      s.shape = std::make_unique<btBvhTriangleMeshShape>(s.meshArray.get(), true);
      break;
    }
  }
  // The shape carries the record's address, so the record must not move while the shape is in use.
  if (s.shape) s.shape->setUserPointer(&s);
}

}  // namespace engine::physics_detail
