#include "game/props/state_sounds.h"

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"

namespace Korvath {

void StateSound::Describe(engine::RecordBuilder<StateSound>& b) {
  b.Field("state", &StateSound::state).Field("clip", &StateSound::clip).Field("volume", &StateSound::volume);
}

KORVATH_REGISTER(StateSounds) { t.Field("audioSource", &StateSounds::audioSource).Field("sounds", &StateSounds::sounds); }

void StateSounds::Start() {
  if (!audioSource) {
    if (engine::AudioSource* own = GetComponent<engine::AudioSource>()) audioSource = engine::Ref<engine::AudioSource>(own);
  }
  if (!audioSource) ReportErrorOnce("audioSource", "no AudioSource on the object; its state sounds are silent.");
  if (!GetComponent<engine::Animator>()) ReportErrorOnce("animator", "no Animator on the object; no state sounds play.");
}

void StateSounds::LateUpdate() {
  // The object's first live Animator: while the one found last lives it is still the first (an
  // animator added since comes after it), so the object's components are searched only without one.
  if (!animator_) animator_ = engine::Ref<engine::Animator>(GetComponent<engine::Animator>());
  engine::Animator* animator = animator_.get();
  engine::AudioSource* source = audioSource.get();
  if (!animator || !source) return;
  const int layers = animator->layerCount();
  current_.resize(static_cast<std::size_t>(std::max(0, layers)));
  for (int layer = 0; layer < layers; ++layer) {
    const std::string now = animator->GetCurrentStateInfo(layer).name;
    std::string& before = current_[static_cast<std::size_t>(layer)];
    if (now == before) continue;
    before = now;
    for (const StateSound& s : sounds) {
      if (s.state == now && s.clip) source->PlayOneShot(s.clip, s.volume);
    }
  }
}

}  // namespace Korvath
