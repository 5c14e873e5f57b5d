#pragma once
// The key-value preference store: integers, floats and texts by key, kept in one file
// ("prefs.json" in the data directory) that is written atomically (temporary file, flush, rename).
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <stdexcept>
#include <variant>

namespace engine {

/// Raised when the store cannot be written; the old file is left whole.
class PrefsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The longest preference file that is read (bytes); a longer one is refused like a corrupt one.
inline constexpr std::uintmax_t kMaxPrefsFileBytes = 4u << 20;

class PreferenceStore {
 public:
  using Value = std::variant<int32_t, float, std::string>;

  /// An empty store that lives in memory only until Open() gives it a file.
  PreferenceStore() = default;
  /// Loads `file`. An unreadable or corrupt file (not a regular file, longer than
  /// kMaxPrefsFileBytes) is logged, moved aside to "<file>.corrupt-<n>" (never overwritten) and
  /// the store starts empty. Temporary files of saves killed in earlier runs are removed first.
  explicit PreferenceStore(std::filesystem::path file);
  /// Replaces the contents with those of `file` (as the constructor does); unsaved changes are
  /// dropped. Later saves go to `file`.
  void Open(std::filesystem::path file);

  /// The value under `key`, or `fallback` when the key is absent or holds another type
  /// (GetInt of a float key gives the fallback).
  int32_t GetInt(const std::string& key, int32_t fallback = 0) const;
  float GetFloat(const std::string& key, float fallback = 0.0f) const;
  std::string GetString(const std::string& key, const std::string& fallback = "") const;
  bool HasKey(const std::string& key) const;

  /// Stores `value` under `key`, replacing a value of any type. Keys and texts are UTF-8; invalid
  /// bytes are logged and replaced by U+FFFD so that the file stays valid JSON.
  void SetInt(const std::string& key, int32_t value);
  void SetFloat(const std::string& key, float value);
  void SetString(const std::string& key, const std::string& value);
  void DeleteKey(const std::string& key);
  void DeleteAll();

  /// Writes the file now if anything changed. Throws PrefsError when it cannot; the changes stay
  /// pending, so a later Save() tries again. A store without a file writes nothing.
  void Save();
  /// The file this store is kept in (empty for an in-memory store).
  const std::filesystem::path& file() const { return file_; }
  const std::map<std::string, Value>& values() const { return values_; }

 private:
  std::filesystem::path file_;
  std::map<std::string, Value> values_;
  bool dirty_ = false;
};

/// The store of the running app. Until SetPrefs is called it is an in-memory store.
PreferenceStore& Prefs();
/// Replaces the store of the running app (the app opens the data directory's file; tests use temp dirs).
void SetPrefs(PreferenceStore store);

}  // namespace engine
