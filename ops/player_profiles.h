// The player the stick is for: a built-in profile or the user's own numbers,
// kept in the user's settings beside the sort options.
#pragma once
#include <cstdint>

constexpr int32_t kPlayerGeneric = 0;  // no limits
constexpr int32_t kPlayerCar = 1;      // car stereos
constexpr int32_t kPlayerIndex = 2;    // index-addressed modules: "track 3 of folder 2"
constexpr int32_t kPlayerCustom = 3;   // the user's numbers
constexpr int32_t kPlayerProfileCount = 4;

// What a player takes; 0 is no limit.
struct PlayerLimits {
  int32_t filesPerFolder;  // files in one folder, every kind counted
  int32_t folders;         // folders below the root
  int32_t depth;           // levels of folders, the root being level 1
  int32_t nameLength;      // UTF-16 units of a file's or folder's name
  int32_t indexRules;      // 1: names numbered by their place, audio files only
  int32_t fileDigits;      // width of a file's number prefix
  int32_t folderDigits;    // width of a folder's number prefix
};

struct PlayerSetting {
  int32_t profile;  // kPlayer...
  // The custom profile's numbers (0: no limit).
  int32_t files;
  int32_t folders;
  int32_t depth;
};

extern PlayerSetting playerSetting;

PlayerSetting DefaultPlayerSetting();  // generic; custom numbers 255, 255, 8
PlayerLimits LimitsOf(const PlayerSetting& setting);
// The profile in force.
PlayerLimits PlayerLimitsInForce();
int32_t HasPlayerLimits(const PlayerLimits& limits);

// "generic", "car", "index", "custom".
const char16_t* PlayerProfileName(int32_t profile);
// 1 and the profile for one of those names; 0 otherwise.
int32_t ParsePlayerProfile(const char16_t* text, int32_t* profile);
// 1 and the value for a whole number from 0 to 65535; 0 otherwise.
int32_t ParseLimit(const char16_t* text, int32_t* value);

// From the user's settings; a value missing or unreadable gives its default.
void LoadPlayerSetting();
// 1 when every value was stored.
int32_t SavePlayerSetting();
