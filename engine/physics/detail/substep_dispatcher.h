#pragma once
// Bullet's narrow phase over the sub-steps of one step (a car's wheels ask for several). Bullet
// moves only dynamic bodies: two objects that are static or kinematic (a soldier's trigger capsule
// and the bones under it) stand where they stood for every sub-step, and their pair feeds no
// solver (Bullet gives no response between two such objects). Testing such a pair again in a later
// sub-step refreshes its manifold with the same poses and finds the same contact, which takes the
// place of its own refreshed copy: the manifold comes out as it went in, but for the points' age,
// which only Bullet's debug drawing reads. Such a pair is tested in the first sub-step only.
//
// That holds when each manifold of the pair took at most one new contact in the first sub-step,
// and kept it. A contact found within half the breaking distance is kept: the refresh that follows
// moves its distance by rounding only, far less than that. A pair whose first test added more
// contacts to one manifold (box against box), or one near the breaking distance, is tested at
// every sub-step, as Bullet does.
#include <btBulletDynamicsCommon.h>

#include <vector>

namespace engine::physics_detail {

class SubstepDispatcher : public btCollisionDispatcher {
 public:
  explicit SubstepDispatcher(btCollisionConfiguration* config);
  /// Before each sub-step of a step: the first tests every pair, and notes those the rest of the
  /// step's `count` sub-steps can leave as they are.
  void BeginSubstep(int index, int count);
  /// After the step's last sub-step: the next dispatch tests every pair again.
  void EndStep();
  /// Pairs the current step left after its first sub-step (tests).
  std::size_t settledCount() const { return settled_.size(); }

 private:
  static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);
  /// Bullet's own near callback for the first sub-step, noting whether the pair settled.
  void TestAndNote(btBroadphasePair& pair, const btDispatcherInfo& info);

  enum class Phase { EveryPair, First, Repeat } phase_ = Phase::EveryPair;
  std::vector<const btCollisionAlgorithm*> settled_;  // sorted once the first sub-step is over
};

}  // namespace engine::physics_detail
