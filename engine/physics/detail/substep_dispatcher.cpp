/*
 * Takes over Bullet's near callback and acts by phase. In the first of several sub-steps, a pair
 * of two objects that are static or kinematic goes through TestAndNote, which records its
 * algorithm if KeptContacts saw the contacts settle. In later sub-steps the recorded pairs are
 * skipped, and the rest take Bullet's default path. BeginSubstep has to be called with index 0
 * first, then the later ones, and EndStep after the last.
 */
#include "engine/physics/detail/substep_dispatcher.h"

#include <algorithm>

namespace engine::physics_detail {
namespace {

/// Bullet's manifold result, noting whether each manifold took at most one new contact, well
/// within its breaking distance.
class KeptContacts : public btManifoldResult {
 public:
  using btManifoldResult::btManifoldResult;

  // Depth is a signed distance, negative when the shapes overlap. With a breaking distance of
  // 0.02, a contact at 0.03 is ignored here, one at 0.015 is taken but unsettles the pair, and one
  // at -0.01 is fine. The negated comparisons make a NaN depth unsettle it too.
  void addContactPoint(const btVector3& normalOnBInWorld, const btVector3& pointInWorld, btScalar depth) override {
    const btScalar breaking = m_manifoldPtr->getContactBreakingThreshold();
    if (!(depth > breaking)) {  // one the manifold takes (Bullet's own test)
      if (!(depth <= breaking * 0.5f)) settles_ = false;
      const btPersistentManifold** end = took_ + count_;
      // Either a second contact for a manifold already listed, or no room left to list another.
      if (std::find(took_, end, m_manifoldPtr) != end || count_ == kManifolds) {
        settles_ = false;
      } else {
        took_[count_++] = m_manifoldPtr;
      }
    }
    btManifoldResult::addContactPoint(normalOnBInWorld, pointInWorld, depth);
  }
  // Also true when no contact was added: two objects standing apart stay apart.
  bool settles() const { return settles_; }

 private:
  static constexpr int kManifolds = 8;  // a pair that fills more manifolds is tested every sub-step
  const btPersistentManifold* took_[kManifolds] = {};
  int count_ = 0;
  bool settles_ = true;
};

/// Bullet moves neither of the two objects, and gives their pair no response.
bool StandStill(const btBroadphasePair& pair) {
  return static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject)->isStaticOrKinematicObject() &&
         static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject)->isStaticOrKinematicObject();
}

}  // namespace

SubstepDispatcher::SubstepDispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {
  setNearCallback(&SubstepDispatcher::NearCallback);
}

void SubstepDispatcher::BeginSubstep(int index, int count) {
  if (count <= 1) {
    phase_ = Phase::EveryPair;
  } else if (index == 0) {
    settled_.clear();
    phase_ = Phase::First;
  } else {
    // Sorted just once, on leaving the first sub-step, because the binary search in NearCallback
    // needs the order.
    if (phase_ == Phase::First) std::sort(settled_.begin(), settled_.end());
    phase_ = Phase::Repeat;
  }
}

// The list is left in place so settledCount can still be read; the phase alone stops its use.
void SubstepDispatcher::EndStep() { phase_ = Phase::EveryPair; }

void SubstepDispatcher::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                     const btDispatcherInfo& info) {
  auto& self = static_cast<SubstepDispatcher&>(dispatcher);
  if (self.phase_ != Phase::EveryPair && StandStill(pair)) {
    if (self.phase_ == Phase::First) {
      self.TestAndNote(pair, info);
      return;
    }
    // A pair without an algorithm, or one not recorded in the first sub-step, falls through to the
    // full test.
    if (pair.m_algorithm && std::binary_search(self.settled_.begin(), self.settled_.end(), pair.m_algorithm)) return;
  }
  defaultNearCallback(pair, dispatcher, info);
}

void SubstepDispatcher::TestAndNote(btBroadphasePair& pair, const btDispatcherInfo& info) {
  // As btCollisionDispatcher::defaultNearCallback, with a result that notes what each manifold took.
  auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  if (!needsCollision(o0, o1)) return;
  btCollisionObjectWrapper w0(nullptr, o0->getCollisionShape(), o0, o0->getWorldTransform(), -1, -1);
  btCollisionObjectWrapper w1(nullptr, o1->getCollisionShape(), o1, o1->getWorldTransform(), -1, -1);
  // The algorithm stays on the pair and is reused, which is why its address can identify the pair
  // for the rest of the step.
  if (!pair.m_algorithm) pair.m_algorithm = findAlgorithm(&w0, &w1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
  if (!pair.m_algorithm) return;
  KeptContacts result(&w0, &w1);
  if (info.m_dispatchFunc == btDispatcherInfo::DISPATCH_DISCRETE) {
    pair.m_algorithm->processCollision(&w0, &w1, info, &result);
    if (result.settles()) settled_.push_back(pair.m_algorithm);
  } else {
    // Continuous dispatch records nothing, so such pairs are tested at every sub-step; the
    // earliest time of impact is kept.
    const btScalar toi = pair.m_algorithm->calculateTimeOfImpact(o0, o1, info, &result);
    if (info.m_timeOfImpact > toi) info.m_timeOfImpact = toi;
  }
}

}  // namespace engine::physics_detail
