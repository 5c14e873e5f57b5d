#pragma once
// The primitive meshes of the renderer, built on the CPU in the game's world units (metres):
//   cube      1 x 1 x 1, centred
//   sphere    diameter 1, centred
//   capsule   diameter 1, 2 high along y (caps included), centred
//   cylinder  diameter 1, 2 high along y, centred, with flat caps
//   plane     10 x 10 in x and z, facing up (+y), centred
//   quad      1 x 1 in x and y, facing -z (towards a camera that looks along +z at it)
//   grid      1 x 1 in x and z from the origin, facing up, uv = (x, z): a terrain's ground
// Every triangle runs counter-clockwise round its outward normal (see gl_math.h for what that
// means on the screen). The sizes match the physics module's default collider shapes.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/fx/mesh_geometry.h"
#include "engine/fx/renderer.h"

namespace engine::gl {

using MeshData = MeshGeometry;

/// `coarse`: a third of the segments and rings, for shapes that cover few pixels.
MeshData BuildPrimitive(PrimitiveMesh kind, bool coarse = false);
MeshData BuildGrid(int cellsX, int cellsZ);

}  // namespace engine::gl
