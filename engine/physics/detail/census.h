#pragma once
// What the running physics world holds, record by record and index by index. Tests use it to check
// that the indexes agree and that removals leave nothing behind; it includes no Bullet header.
#include <cstddef>

namespace engine::physics_detail {

struct Census {
  std::size_t colliders = 0, bodies = 0, wheels = 0, toPlace = 0;  // the world's records
  std::size_t staticIndexed = 0, moversIndexed = 0;                // the query grid, the mover grid
  std::size_t broadphaseProxies = 0, broadphaseCells = 0;           // Bullet's broadphase (the grid)
  int bulletObjects = 0, bulletMovingBodies = 0, bulletPairs = 0;  // Bullet's world and pair cache
  std::size_t proxiesWithPairs = 0;                                 // the pair cache's partner lists
  std::size_t bodyTriggers = 0;  // triggers moving with bodies, kept out of Bullet's world
  std::size_t triggerPairs = 0, touchingPairs = 0;                  // the event tables
};

/// The census of the running world (all zero when none runs).
Census TakeCensus();

}  // namespace engine::physics_detail
