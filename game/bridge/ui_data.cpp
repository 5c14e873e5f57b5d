/*
 * Passes requests from the game to the host activity, and the host's answers to the component that
 * handles them. A rewarded video leaves through ShowVideo and its outcome returns later as a
 * separate message, so no request waits for a result. Awake settles which bridge survives, renews
 * the daily reward and fetches the host pointer that the class shares. The unlocked level count
 * lives in the preference store and cash in SaveLoad; the UnlockLeve field is merely a copy.
 */
#include "game/bridge/ui_data.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <stdexcept>

#include "engine/audio/audio_system.h"
#include "engine/core/services.h"
#include "engine/input/input.h"
#include "engine/platform/culture.h"
#include "engine/platform/host.h"
#include "engine/platform/log.h"
#include "engine/platform/prefs.h"
#include "engine/platform/random.h"
#include "game/bridge/buy_weapon_preview_video.h"
#include "game/bridge/video_ui_manager.h"
#include "game/bridge/win_reward.h"
#include "game/input/debug_keys.h"
#include "game/menu/bought_weapon_preview.h"
#include "game/menu/mirel_playerprefs.h"
#include "game/menu/preference_keys.h"
#include "game/menu/save_load.h"
#include "game/player/player_behaviour.h"

namespace Korvath {

engine::Ref<UIData> UIData::_Instance;
engine::HostActivity* UIData::s_jo = nullptr;

namespace {
// The bridge fetches the host once per run of the app; a reset of the services is a new run.
const engine::ServiceReset kResetHost([] { UIData::s_jo = nullptr; });
}  // namespace

// The host's messages name operations by these strings, so they must stay as spelled, CallBUll
// included, even if a C++ method is renamed.
KORVATH_REGISTER(UIData) {
  t.Field("Switch", &UIData::Switch)
      .Field("TheCurrentlevel", &UIData::TheCurrentlevel)
      .Field("UnlockLeve", &UIData::UnlockLeve)
      .Field("NextNum", &UIData::NextNum)
      .Op("ShowAd", &UIData::ShowAd)
      .Op("ShowA8Ad", &UIData::ShowA8Ad)
      .Op("ShowVideo", &UIData::ShowVideo)
      .Op("QuitGame", &UIData::QuitGame)
      .Op("VexaStar", &UIData::VexaStar)
      .Op("SwitchPay", &UIData::SwitchPay)
      .Op("CallLoadAwardSucceed", &UIData::CallLoadAwardSucceed)
      .Op("CallLoadAwardLoser", &UIData::CallLoadAwardLoser)
      .Op("CallAddCoin", &UIData::CallAddCoin)
      .Op("CallAddCoin100", &UIData::CallAddCoin100)
      .Op("CallTry", &UIData::CallTry)
      .Op("CallGrenade", &UIData::CallGrenade)
      .Op("CallBUll", &UIData::CallBUll)
      .Op("CallHP", &UIData::CallHP)
      .Op("CallWin600", &UIData::CallWin600)
      .Op("CallWin300", &UIData::CallWin300)
      .Op("ShowVideoMusic", &UIData::ShowVideoMusic)
      .Op("CloseVideoMusic", &UIData::CloseVideoMusic);
}

namespace {

engine::PreferenceStore& Store() { return engine::Prefs(); }

/// A decimal integer as the host writes it: blanks around, an optional sign, digits, 32 bits.
bool ParseDecimal(const std::string& text, int32_t& out) {
  // Trims both ends by moving indexes: for " +12 " i stops at 1 and end at 4, which leaves "+12".
  // The casts matter because std::isspace is undefined for negative char values.
  std::size_t i = 0, end = text.size();
  while (i < end && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  while (end > i && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  std::size_t digits = i;
  if (digits < end && (text[digits] == '+' || text[digits] == '-')) ++digits;
  // Nothing is left after the sign, as for "-", or the text was blank.
  if (digits == end) return false;
  // Checking every character here matters because strtoll would accept a numeric prefix, such as
  // the 12 of "12x".
  for (std::size_t k = digits; k < end; ++k) {
    if (!std::isdigit(static_cast<unsigned char>(text[k]))) return false;
  }
  const std::string number = text.substr(i, end - i);
  // strtoll reports overflow through errno but does not clear it on success, so an old ERANGE
  // would reject a valid number. The bounds then narrow the result to 32 bits: 2147483647 passes
  // and 2147483648 fails. The output is written only after all checks.
  errno = 0;
  char* stop = nullptr;
  const long long v = std::strtoll(number.c_str(), &stop, 10);
  if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}

}  // namespace

// ---- creation and frames --------------------------------------------------------------------------

void UIData::Awake() {
  // Every bridge created runs the daily test, the copy that is about to go as well.
  if (isNewDay()) Store().SetInt(PreferenceKeys::LoadReward, 1);

  if (!_Instance) {
    // A stored count of 0 becomes 1, so at least one level counts as unlocked before Update first
    // copies the value.
    if (Store().GetInt(PreferenceKeys::UnlockLeve, PreferenceKeys::UnlockLeveWhenAbsent) == 0) {
      UnlockLeve = 1;
      Store().SetInt(PreferenceKeys::UnlockLeve, 1);
      UnlockLeve = Store().GetInt(PreferenceKeys::UnlockLeve, PreferenceKeys::UnlockLeveWhenAbsent);
    }
    engine::Runtime::Get().KeepAcrossLoads(&object());
    _Instance = this;
  } else if (_Instance.get() != this) {
    // Destruction is deferred, so the rest of Awake still runs for this copy.
    engine::Destroy(&object());
  }

  FetchHostActivity();
  engine::log::Info("awake");
}

void UIData::FetchHostActivity() {
  // Later bridges stop here once a host is known; after a failed fetch each new bridge tries
  // again.
  if (s_jo) return;
  s_jo = engine::HostActivity::Current();
  if (s_jo) {
    engine::log::Info("jni init finish");
  } else {
    engine::log::Error("get static object fail***");
  }
}

void UIData::Start() {
  // The marker is stored before the grant, so the 400 is given at most once even if the save
  // throws. Going through _Instance makes the surviving bridge do it, whichever copy runs this.
  if (Store().GetInt(PreferenceKeys::First1, PreferenceKeys::First1WhenAbsent) == 0) {
    Store().SetInt(PreferenceKeys::First1, 5);
    if (UIData* bridge = _Instance.get()) bridge->AddPlayerCash(400);
  }
}

void UIData::Update() {
  // Reading the store every frame lets other code change the count there alone; a value assigned
  // only to the field is lost at the next Update.
  UnlockLeve = Store().GetInt(PreferenceKeys::UnlockLeve, PreferenceKeys::UnlockLeveWhenAbsent);
  // The developer keys (A: +1000 cash and the array keys, B: print them) are debug keys.
  if (!DebugKeys::Enabled()) return;
  if (engine::Input::GetKeyDown(engine::KeyCode::A)) DeveloperKeyA();
  if (engine::Input::GetKeyDown(engine::KeyCode::B)) DeveloperKeyB();
}

void UIData::DeveloperKeyA() {
  AddPlayerCash(1000);
  engine::log::Info("AAAAA");
  MirelPlayerprefs::SetFloatArray(PreferenceKeys::DeveloperFloats, {1.2f, 100.0f, 53.5f, 0.01f, 22.0f});
  MirelPlayerprefs::SetBoolArray(PreferenceKeys::DeveloperBools, {true, false});
  MirelPlayerprefs::SetVector3(PreferenceKeys::DeveloperVector, engine::Vec3{3, 3, 3});
}

// Reads back through MirelPlayerprefs what DeveloperKeyA stored; the bool array is not printed.
// Numbers use the current culture's format.
void UIData::DeveloperKeyB() {
  const engine::Vec3 v = MirelPlayerprefs::GetVector3(PreferenceKeys::DeveloperVector);
  const auto& culture = engine::CurrentCulture();
  engine::log::Info("=====(" + culture.FloatText(v.x) + ", " + culture.FloatText(v.y) + ", " + culture.FloatText(v.z) +
                    ")");
  std::string floats;
  for (float f : MirelPlayerprefs::GetFloatArray(PreferenceKeys::DeveloperFloats)) {
    // Text that is still empty marks the first element, which gets no separator.
    floats += (floats.empty() ? "" : ", ") + culture.FloatText(f);
  }
  engine::log::Info("=====[" + floats + "]");
}

void UIData::OnDestroy() {
  // A discarded copy is not the registered bridge, so its removal leaves the survivor reachable.
  if (_Instance.get() == this) _Instance = nullptr;
}

// Testing also records the day: a second call on the same day returns false, so the caller must
// act on the first true. Awake does so by storing 1 under LoadReward.
bool UIData::isNewDay() {
  const std::string stored = Store().GetString(PreferenceKeys::AllDay, PreferenceKeys::AllDayWhenAbsent);
  const std::string today = engine::CurrentCulture().LongDate(engine::Today());
  if (stored.find(today) != std::string::npos) return false;
  Store().SetString(PreferenceKeys::AllDay, stored + "/" + today);
  return true;
}

// ---- host calls -----------------------------------------------------------------------------------

void UIData::ShowVideo(const std::string& id) {
  engine::log::Info("开始调用安卓");
  // Without a host the request ends here and no video is asked for.
  if (s_jo) s_jo->ShowViseo(id);
  engine::log::Info("显示视频");
}

void UIData::ShowAd() {
  engine::log::Info("开始调用安卓");
  if (s_jo) s_jo->TableScreenAd();
  engine::log::Info("显示广告0");
}

void UIData::ShowA8Ad() {
  engine::log::Info("开始调用安卓");
  if (s_jo) s_jo->TableScreenAdA8();
  engine::log::Info("显示广告A8");
}

void UIData::QuitGame() {
  engine::log::Info("开始调用安卓");
  if (s_jo) s_jo->QuitGame();
  engine::log::Info("退出游戏");
}

void UIData::VexaStar() {
  if (s_jo) s_jo->JavaStar();
  engine::log::Info("==========调用java+++++++++==JavaStar");
}

// ---- host messages --------------------------------------------------------------------------------

void UIData::SwitchPay(const std::string& b) {
  int32_t value = 0;
  if (!ParseDecimal(b, value)) {
    throw std::invalid_argument("SwitchPay: \"" + b + "\" is not a decimal 32-bit integer; Switch keeps " +
                                std::to_string(Switch));
  }
  Switch = value;
  engine::log::Info("==========java调用Vexa+++++++++==call set ad switchVexa" + b);
}

void UIData::CallLoadAwardSucceed() {
  if (VideoUIManager* v = VideoUIManager::_Instance.get()) v->SucceedLoadRe();
}

void UIData::CallLoadAwardLoser() {
  if (VideoUIManager* v = VideoUIManager::_Instance.get()) v->CloseLoadRe();
}

void UIData::CallAddCoin() {
  if (BuyWeaponPreviewVideo* v = BuyWeaponPreviewVideo::_Instance.get()) v->ShowAddCionUI();
}

void UIData::CallAddCoin100() {
  if (BuyWeaponPreviewVideo* v = BuyWeaponPreviewVideo::_Instance.get()) v->ShowAddCionUI100();
}

void UIData::CallTry() {
  // The shop is tested before Try is written, so a message that arrives elsewhere leaves no trial
  // pending. The 2 is stored ahead of the call so that it is in place when the scene load begins.
  BoughtWeaponPreview* shop = BoughtWeaponPreview::_Instance.get();
  if (!shop) return;
  Store().SetInt(PreferenceKeys::Try, 2);
  shop->LoadGamePlayScene();
}

void UIData::CallGrenade() {
  if (PlayerBehaviour* p = PlayerBehaviour::_Instance.get()) p->AddGrenade();
}

void UIData::CallBUll() {
  if (PlayerBehaviour* p = PlayerBehaviour::_Instance.get()) p->AddBull();
}

void UIData::CallHP() {
  if (PlayerBehaviour* p = PlayerBehaviour::_Instance.get()) p->AddHP();
}

void UIData::CallWin600() {
  if (WinReward* w = WinReward::_Instance.get()) w->CallWinRewardUIShi();
}

void UIData::CallWin300() {
  if (WinReward* w = WinReward::_Instance.get()) w->WinRewardUIFoBtn();
}

void UIData::ShowVideoMusic() {
  if (!SaveLoad::IsSoundOn()) return;
  engine::audio::SetPaused(true);
  engine::SetTimeScale(0);
}

void UIData::CloseVideoMusic() {
  if (!SaveLoad::IsSoundOn()) return;
  engine::audio::SetPaused(false);
  engine::SetTimeScale(1);
}

// ---- other operations -----------------------------------------------------------------------------

void UIData::AddPlayerCash(int num) {
  // The sum is formed in 64 bits because an int addition could overflow before the clamp. Cash of
  // 2147483600 plus 100 gives 2147483700 and is held at 2147483647; 300 plus -500 is held at 0.
  const long long sum = static_cast<long long>(SaveLoad::PlayerCash()) + num;
  SaveLoad::SetPlayerCash(static_cast<int32_t>(std::clamp<long long>(sum, 0, INT32_MAX)));
  SaveLoad::SavePlayerPreferences();
}

// The comparison is strict: an id of 50 succeeds for 49 draws of 100, 1 for none, and 101 or more
// for all.
bool UIData::Probability(int id) { return engine::random::Range(1, 101) < id; }

}  // namespace Korvath
