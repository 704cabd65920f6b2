/*
 * Holds the chosen player profile with the user's own numbers, turns it into limits, and moves it
 * to and from the settings. Loading starts from the defaults, and the parsers write their result
 * only on success, so a bad value leaves its default. The custom numbers are loaded and saved
 * whatever the profile, but only the custom one uses them.
 */
#include "ops/player_profiles.h"

#include "platform/settings.h"
#include "platform/text.h"

PlayerSetting playerSetting = DefaultPlayerSetting();

namespace {
constexpr char16_t kProfileSetting[] = u"Sort/player";
constexpr char16_t kFilesSetting[] = u"Sort/playerFiles";
constexpr char16_t kFoldersSetting[] = u"Sort/playerFolders";
constexpr char16_t kDepthSetting[] = u"Sort/playerDepth";
constexpr int32_t kLargestLimit = 65535;
constexpr int kValueUnits = 32;

void ReadLimit(const char16_t* name, int32_t* value) {
  char16_t text[kValueUnits];
  if (ReadSetting(name, text, kValueUnits)) ParseLimit(text, value);
}

int32_t WriteLimit(const char16_t* name, int32_t value) {
  char16_t text[kValueUnits];
  FormatText(text, kValueUnits, u"%i", value);
  return WriteSetting(name, text);
}
}  // namespace

PlayerSetting DefaultPlayerSetting() { return {kPlayerGeneric, 255, 255, 8}; }

PlayerLimits LimitsOf(const PlayerSetting& setting) {
  // The last two numbers are the digits of a file's and a folder's number: in the index profile
  // 255 files fit 3 digits and 99 folders fit 2. An unknown profile gets no limits, like the
  // generic one.
  switch (setting.profile) {
    case kPlayerCar: return {255, 255, 8, 64, 0, 3, 2};
    case kPlayerIndex: return {255, 99, 2, 0, 1, 3, 2};
    case kPlayerCustom: return {setting.files, setting.folders, setting.depth, 0, 0, 3, 2};
    default: return {0, 0, 0, 0, 0, 3, 2};
  }
}

PlayerLimits PlayerLimitsInForce() { return LimitsOf(playerSetting); }

int32_t HasPlayerLimits(const PlayerLimits& limits) {
  return limits.filesPerFolder > 0 || limits.folders > 0 || limits.depth > 0 || limits.nameLength > 0 ||
         limits.indexRules;
}

const char16_t* PlayerProfileName(int32_t profile) {
  switch (profile) {
    case kPlayerCar: return u"car";
    case kPlayerIndex: return u"index";
    case kPlayerCustom: return u"custom";
    default: return u"generic";
  }
}

int32_t ParsePlayerProfile(const char16_t* text, int32_t* profile) {
  // Relies on the profiles running from 0 without gaps; a new one needs its name in
  // PlayerProfileName and a higher count.
  for (int32_t value = 0; value < kPlayerProfileCount; ++value) {
    if (TextEqual(text, PlayerProfileName(value))) {
      *profile = value;
      return 1;
    }
  }
  return 0;
}

int32_t ParseLimit(const char16_t* text, int32_t* value) {
  if (text[0] == 0) return 0;
  int32_t number = 0;
  for (const char16_t* p = text; *p; ++p) {
    if (*p < u'0' || *p > u'9') return 0;
    number = number * 10 + (*p - u'0');
    // Tested at each digit, so a long run of digits cannot overflow: 65536 is refused at its last
    // digit, when 6553 * 10 + 6 passes the limit.
    if (number > kLargestLimit) return 0;
  }
  *value = number;
  return 1;
}

void LoadPlayerSetting() {
  playerSetting = DefaultPlayerSetting();
  char16_t text[kValueUnits];
  if (ReadSetting(kProfileSetting, text, kValueUnits)) ParsePlayerProfile(text, &playerSetting.profile);
  ReadLimit(kFilesSetting, &playerSetting.files);
  ReadLimit(kFoldersSetting, &playerSetting.folders);
  ReadLimit(kDepthSetting, &playerSetting.depth);
}

int32_t SavePlayerSetting() {
  int32_t saved = WriteSetting(kProfileSetting, PlayerProfileName(playerSetting.profile));
  // &= does not stop at a failure, so the remaining values are still written.
  saved &= WriteLimit(kFilesSetting, playerSetting.files);
  saved &= WriteLimit(kFoldersSetting, playerSetting.folders);
  saved &= WriteLimit(kDepthSetting, playerSetting.depth);
  return saved;
}
