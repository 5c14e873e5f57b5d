// Save file benchmarks: encoding and decoding a record that holds 100 bought weapons.
// Run with `korvath bench save`; figures are microseconds per call.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "game/menu/save_stream.h"

namespace {

Korvath::PlayerPreferences RecordWith100Weapons() {
  Korvath::PlayerPreferences r;
  r.cash = 123456;
  r.currentWeapon = "Weapon42";
  // Names run from Weapon0 to Weapon99 and the second argument from 60 to 159, so no two entries
  // are alike and the current weapon, Weapon42, is among them.
  for (int i = 0; i < 100; ++i)
    r.boughtWeapons.Add(std::make_shared<Korvath::WeaponInf>("Weapon" + std::to_string(i), 60 + i, 15));
  return r;
}

void Encode100(benchmark::State& state) {
  const Korvath::PlayerPreferences record = RecordWith100Weapons();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out = Korvath::EncodePlayerPreferences(record);
    bytes = out.size();
    // Keeps the compiler from discarding the encoded text, of which only the size is read
    // otherwise.
    benchmark::DoNotOptimize(out);
  }
  state.counters["file_bytes"] = static_cast<double>(bytes);
}

void Decode100(benchmark::State& state) {
  // Encoded once ahead of the loop, so the timing covers decoding alone, on the same input each
  // pass.
  const std::string bytes = Korvath::EncodePlayerPreferences(RecordWith100Weapons());
  for (auto _ : state) {
    Korvath::PlayerPreferences r = Korvath::DecodePlayerPreferences(bytes);
    benchmark::DoNotOptimize(r);
  }
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
}

// Both cases are registered as a side effect of initialising this constant; its value carries no
// information.
const bool kRegistered = [] {
  benchmark::RegisterBenchmark("save/encode100", Encode100)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("save/decode100", Decode100)->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace
