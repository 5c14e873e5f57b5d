/*
 * Answers ray and nearest-point queries against single shapes, in the shape's own frame.
 * TestSingle computes box, sphere and capsule hits directly and hands triangle meshes to Bullet's
 * raycast. ClosestPointInShape works from a ShapeDesc instead, using ClosestOnTriangle for each
 * mesh triangle. Callers must bring rays and points into the local frame first, and results come
 * back in that frame.
 */
#include "engine/physics/detail/shape_tests.h"

#include <BulletCollision/CollisionShapes/btTriangleCallback.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

namespace engine::physics_detail {
namespace {

/// The point of triangle abc nearest to p.
btVector3 ClosestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c) {
  btVector3 ab = b - a, ac = c - a, ap = p - a;
  float d1 = ab.dot(ap), d2 = ac.dot(ap);
  // Each early return handles one region around the triangle, a corner or an edge, by the signs of
  // the projections onto ab and ac. What is left at the end projects inside the face.
  if (d1 <= 0 && d2 <= 0) return a;
  btVector3 bp = p - b;
  float d3 = ab.dot(bp), d4 = ac.dot(bp);
  if (d3 >= 0 && d4 <= d3) return b;
  // vc, vb and va are unnormalised barycentric weights of c, b and a. One that isn't positive puts
  // p on or beyond the opposite edge.
  float vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  btVector3 cp = p - c;
  float d5 = ab.dot(cp), d6 = ac.dot(cp);
  if (d6 >= 0 && d5 <= d6) return c;
  float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  float va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  float denom = 1 / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}

}  // namespace

// The direction d must have unit length, since the sphere and cap equations leave out its square;
// t is then a distance. A ray starting inside a box, sphere or capsule reports no hit, and tOut
// and nOut are written only on a hit.
bool RayShape::TestSingle(const btCollisionShape* shape, const btVector3& o, const btVector3& d, float maxT, float& tOut,
                          btVector3& nOut) {
  switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
      float tmin = -BT_LARGE_FLOAT, tmax = BT_LARGE_FLOAT;
      int axis = -1;
      float sign = 1;
      bool inside = true;
      for (int i = 0; i < 3; ++i) {
        if (o[i] < -h[i] || o[i] > h[i]) inside = false;
        // A ray nearly parallel to this pair of faces would divide by almost zero. It misses if it
        // starts outside them; otherwise they set no limit.
        if (std::fabs(d[i]) < 1e-12f) {
          if (o[i] < -h[i] || o[i] > h[i]) return false;
          continue;
        }
        float inv = 1.0f / d[i];
        float t1 = (-h[i] - o[i]) * inv, t2 = (h[i] - o[i]) * inv;
        float s = -1;  // entering through the -h face
        if (t1 > t2) {
          std::swap(t1, t2);
          s = 1;
        }
        // The last face pair to be entered decides the hit. With half extents 1, a ray from (-3,
        // 0, 0) along +x enters at 2 and leaves at 4, giving distance 2 and normal -x.
        if (t1 > tmin) {
          tmin = t1;
          axis = i;
          sign = s;
        }
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
      }
      if (inside || axis < 0 || tmin < 0 || tmin > maxT) return false;
      nOut.setValue(0, 0, 0);
      nOut[axis] = sign;
      tOut = tmin;
      return true;
    }
    case SPHERE_SHAPE_PROXYTYPE: {
      float r = static_cast<const btSphereShape*>(shape)->getRadius();
      float b = o.dot(d), c = o.dot(o) - r * r;
      if (c <= 0) return false;  // inside
      // The smaller root is the entry point. Radius 1, start (0, 0, -3) and direction +z give b =
      // -3, c = 8, disc = 1 and t = 2.
      float disc = b * b - c;
      if (disc < 0) return false;
      float t = -b - std::sqrt(disc);
      if (t < 0 || t > maxT) return false;
      tOut = t;
      nOut = (o + d * t) / r;
      return true;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      auto* cap = static_cast<const btCapsuleShape*>(shape);
      int up = cap->getUpAxis();
      float r = cap->getRadius(), hh = cap->getHalfHeight();
      btVector3 a(0, 0, 0);
      a[up] = 1;
      // Inside: distance from the origin to the core segment.
      float oy = o.dot(a);
      btVector3 nearest = a * Clamp(oy, -hh, hh);
      if ((o - nearest).length2() <= r * r) return false;
      float best = BT_LARGE_FLOAT;
      btVector3 bestN;
      // With the parts along the axis removed, the side becomes a circle test in 2D. A ray
      // parallel to the axis has A near zero and can only hit the caps.
      btVector3 op = o - a * oy, dp = d - a * d.dot(a);
      float A = dp.dot(dp), B = op.dot(dp), C = op.dot(op) - r * r;
      if (A > 1e-12f) {
        float disc = B * B - A * C;
        if (disc >= 0) {
          float t = (-B - std::sqrt(disc)) / A;
          float y = oy + t * d.dot(a);
          // The formula describes an endless cylinder, so hits beyond the core segment are dropped
          // and left to the end spheres.
          if (t >= 0 && std::fabs(y) <= hh) {
            best = t;
            btVector3 p = o + d * t;
            bestN = (p - a * p.dot(a)) / r;
          }
        }
      }
      for (float end : {-hh, hh}) {
        btVector3 oc = o - a * end;
        float b = oc.dot(d), c = oc.dot(oc) - r * r;
        float disc = b * b - c;
        if (disc < 0) continue;
        float t = -b - std::sqrt(disc);
        if (t >= 0 && t < best) {
          best = t;
          bestN = (oc + d * t) / r;
        }
      }
      if (best > maxT) return false;
      tOut = best;
      nOut = bestN;
      return true;
    }
    case TRIANGLE_MESH_SHAPE_PROXYTYPE: {
      struct Callback : btTriangleRaycastCallback {
        Callback(const btVector3& from, const btVector3& to) : btTriangleRaycastCallback(from, to, 0) {}
        btScalar reportHit(const btVector3& normal, btScalar fraction, int, int) override {
          if (fraction < best) {
            best = fraction;
            bestN = normal;
          }
          // Bullet takes the returned value as its new hit limit, so farther triangles are
          // rejected from then on.
          return fraction;
        }
        // Real fractions lie between 0 and 1, so 2 marks that nothing was hit.
        float best = 2;
        btVector3 bestN;
      };
      btVector3 to = o + d * maxT;
      Callback cb(o, to);
      const_cast<btBvhTriangleMeshShape*>(static_cast<const btBvhTriangleMeshShape*>(shape))->performRaycast(&cb, o, to);
      if (cb.best > 1) return false;
      nOut = cb.bestN.normalized();
      // Triangles are hit from both sides, so the normal is turned to face the ray's start.
      if (nOut.dot(d) > 0) nOut = -nOut;
      tOut = cb.best * maxT;
      return true;
    }
    default:
      return false;
  }
}

// For solid shapes a point already inside comes back unchanged. A mesh has no interior here, so
// its result lies on a triangle, or is the point itself if there are none.
btVector3 ClosestPointInShape(const ShapeDesc& d, const std::vector<btVector3>& meshVertices,
                              const std::vector<int>& meshIndices, const btVector3& local) {
  const btVector3& l = local;
  btVector3 out = l;
  switch (d.kind) {
    case ShapeKind::None:
      break;
    case ShapeKind::Box:
      for (int i = 0; i < 3; ++i) out[i] = Clamp(l[i], -d.halfExtents[i], d.halfExtents[i]);
      break;
    case ShapeKind::Sphere:
      if (l.length() > d.radius) out = l.normalized() * d.radius;
      break;
    case ShapeKind::Capsule:
    case ShapeKind::Character: {
      int axis = d.kind == ShapeKind::Character ? 1 : d.axis;
      float half = d.height / 2 - d.radius;
      btVector3 core(0, 0, 0);
      // Nearest point on the core segment. Radius 0.5 and height 2 give half = 0.5, so (0, 3, 0)
      // has core (0, 0.5, 0) and result (0, 1, 0).
      core[axis] = Clamp(l[axis], -half, half);
      btVector3 off = l - core;
      // Normalising only beyond the radius also avoids a zero-length vector when the point lies on
      // the core.
      out = off.length() > d.radius ? core + off.normalized() * d.radius : l;
      break;
    }
    case ShapeKind::Mesh: {
      float best = BT_LARGE_FLOAT;
      for (std::size_t i = 0; i + 2 < meshIndices.size(); i += 3) {
        btVector3 q = ClosestOnTriangle(l, meshVertices[meshIndices[i]], meshVertices[meshIndices[i + 1]],
                                        meshVertices[meshIndices[i + 2]]);
        float dist = (q - l).length2();
        if (dist < best) {
          best = dist;
          out = q;
        }
      }
      break;
    }
  }
  return out;
}

}  // namespace engine::physics_detail
