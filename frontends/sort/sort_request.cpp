/*
 * Reads argv once from left to right into a SortRequest, then checks what only the whole line can
 * tell: exactly one path, no --reverse with an order that refuses it, a known profile.
 * FindSortOption gives the row and TakeFlag or TakeValue stores it, so a repeated single value
 * overwrites the earlier one while --prefix and --skip collect. The first error ends the reading
 * with 2 and may leave *request partly filled, so use it only after kRequestRuns.
 */
#include "frontends/sort/sort_request.h"

#include "ops/player_profiles.h"

#include <cstdlib>

#include "frontends/sort/sort_option_table.h"
#include "frontends/sort/sort_texts.h"
#include "app/texts.h"
#include "ops/sort_options.h"
#include "platform/name_codec.h"
#include "platform/text.h"

namespace {
constexpr char16_t kProgram[] = u"qelvo-sort";
constexpr char16_t kVersion[] = u"" QELVO_VERSION;

std::u16string Wide(const std::string& text) { return DecodeName(text); }

bool ReadBy(const std::string& word, SortBy* by) {
  static const struct {
    const char* word;
    SortBy by;
  } kWords[] = {{"name", SortBy::Name},   {"year", SortBy::Year},     {"both", SortBy::Both},
                {"track", SortBy::Track}, {"time", SortBy::Time},     {"random", SortBy::Random},
                {"playlist", SortBy::Playlist}};
  for (const auto& each : kWords)
    if (word == each.word) {
      *by = each.by;
      return true;
    }
  return false;
}

// Accepts whole seconds from 1 to 3600. "5s" fails because strtol stops at the "s", and a number
// too large for long comes back as the largest long, which the range refuses. *seconds changes
// only on success.
bool ReadSeconds(const std::string& text, int32_t* seconds) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != 0 || value < 1 || value > 3600) return false;
  *seconds = static_cast<int32_t>(value);
  return true;
}

// A value taken by an option; false when it cannot be.
bool TakeValue(const SortOptionRow& row, const std::string& value, SortRequest* request) {
  switch (row.id) {
    case kOptBy: return ReadBy(value, &request->by);
    case kOptPlacement: {
      int32_t placement = 0;
      if (!ParsePlacement(Wide(value).c_str(), &placement)) return false;
      request->placement = placement;
      return true;
    }
    case kOptPrefix:
    case kOptSkip: {
      auto& list = row.id == kOptPrefix ? request->prefixes : request->skip;
      // An empty value still sets the list, so --skip "" replaces the settings with no patterns at
      // all, while leaving the option out keeps them.
      if (!list) list.emplace();
      if (!value.empty()) list->push_back(value);  // "" alone: none at all
      return true;
    }
    case kOptOnly: {
      // Trailing slashes go: "A/B//" becomes "A/B", and "/" becomes empty, which means the whole
      // tree.
      request->only = value;
      while (!request->only.empty() && request->only.back() == '/') request->only.pop_back();
      return true;
    }
    case kOptCheck: request->profile = value; return true;
    case kOptSettle: return ReadSeconds(value, &request->settleSeconds);
    default: return false;
  }
}

void TakeFlag(SortOptionId id, SortRequest* request) {
  switch (id) {
    case kOptNumbers: request->numbers = true; break;
    case kOptReverse: request->reverse = true; break;
    case kOptDryRun: request->dryRun = true; break;
    case kOptList: request->list = true; break;
    case kOptYes: request->yes = true; break;
    case kOptQuiet: request->quiet = true; break;
    case kOptVerbose: request->verbose = true; break;
    case kOptNoSettings: request->noSettings = true; break;
    case kOptWatch: request->watch = true; break;
    default: break;
  }
}
}  // namespace

int32_t ReadSortRequest(int argc, const char* const* argv, SortRequest* request, std::string* text) {
  std::vector<std::string> paths;
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    // A lone "-" and an empty argument count as paths, as does everything after "--".
    if (optionsEnd || argument.size() < 2 || argument[0] != '-') {
      paths.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnd = true;
      continue;
    }
    std::string value;
    bool valueGiven = false;
    const size_t equals = argument.find('=');
    // Only long options take "=". The first one splits, so "--prefix=a=b" gives the value "a=b";
    // "-n=x" stays whole and matches no row.
    if (argument.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = argument.substr(equals + 1);
      argument.resize(equals);
      valueGiven = true;
    }
    const SortOptionRow* row = FindSortOption(argument);
    if (row == nullptr || (row->valueName == nullptr && valueGiven)) {
      *text = Told(kTextUnknownOption, kProgram, Wide(argv[i]), kProgram);
      return 2;
    }
    // Answered at once: later arguments are not read, but an error before this one has already
    // won.
    if (row->id == kOptHelp) {
      *text = SortUsageText();
      return 0;
    }
    if (row->id == kOptVersion) {
      *text = EncodeName(std::u16string(kProgram) + u" " + kVersion + u"\n");
      return 0;
    }
    if (row->id == kOptMan) {
      *text = SortManPage(QELVO_VERSION);
      return 0;
    }
    if (row->valueName == nullptr) {
      TakeFlag(row->id, request);
      continue;
    }
    if (!valueGiven) {
      if (i + 1 >= argc) {
        *text = Told(kTextSortCliMissingValue, kProgram, Wide(argument), kProgram);
        return 2;
      }
      // The next argument is the value whatever it looks like, even when it starts with "-".
      value = argv[++i];
    }
    if (!TakeValue(*row, value, request)) {
      *text = Told(kTextSortCliBadValue, kProgram, Wide(argument), Wide(value), kProgram);
      return 2;
    }
  }
  if (paths.size() != 1) {
    *text = Told(kTextSortCliNeedsOnePath, kProgram, kProgram);
    return 2;
  }
  request->path = paths.front();
  // Checked after the loop because --reverse may stand before or after --by.
  if (request->reverse && (request->by == SortBy::Random || request->by == SortBy::Playlist)) {
    *text = Told(kTextSortCliReverseWithout, kProgram);
    return 2;
  }
  // Only the name is tested here, so that a misspelt one fails before anything is loaded.
  // BreaksOfTheProfile parses it again to set it.
  int32_t profile = 0;
  if (!request->profile.empty() && !ParsePlayerProfile(Wide(request->profile).c_str(), &profile)) {
    *text = Told(kTextSortCliNoSuchProfile, kProgram, Wide(request->profile));
    return 2;
  }
  return kRequestRuns;
}
