#pragma once
// Every key the game uses in the engine's key-value preference store (engine::Prefs()), with the
// value a reader takes when the key is absent. The behaviour behind each key lives with the code
// that writes it (host bridge, reward screens, shop, levels, player).
#include <cstdint>

namespace Korvath::PreferenceKeys {

/// Integer. 1: the daily reward panel is offered; 2: today's reward was taken.
inline constexpr const char* LoadReward = "LoadReward";
inline constexpr int32_t LoadRewardWhenAbsent = 1;

/// Text. The long dates of the days the game was played, each preceded by "/".
inline constexpr const char* AllDay = "AllDay";
inline constexpr const char* AllDayWhenAbsent = "";

/// Integer. 0 until the first-run cash grant has been made, then 5.
inline constexpr const char* First1 = "first1";
inline constexpr int32_t First1WhenAbsent = 0;

/// Integer. Highest level unlocked (1 to 5; 6 after the last level is won).
inline constexpr const char* UnlockLeve = "UnlockLeve";
inline constexpr int32_t UnlockLeveWhenAbsent = 0;

/// Integer. 2 while a weapon trial granted by the host is pending; 1 afterwards.
inline constexpr const char* Try = "Try";
inline constexpr int32_t TryWhenAbsent = 0;

/// Integer. Grenades the player holds.
inline constexpr const char* Grenade = "Grenade";
inline constexpr int32_t GrenadeWhenAbsent = 1;

/// Texts written and read only by the host bridge's developer keys, through MirelPlayerprefs:
/// a float array, a bool array and a 3D vector. No value when absent.
inline constexpr const char* DeveloperFloats = "5";
inline constexpr const char* DeveloperBools = "1";
inline constexpr const char* DeveloperVector = "b";

}  // namespace Korvath::PreferenceKeys
