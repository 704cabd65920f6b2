/*
 * Turns the first command-line argument into either a go-ahead or a finished text with an exit
 * status. Only argv[1] is classified, so an option given later is left to the caller as an
 * ordinary argument. Texts are put together in UTF-16 and encoded once, when they are stored for
 * printing.
 */
#include "app/command_options.h"

#include <vector>

#include "app/texts.h"
#include "platform/name_codec.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace {
// Joining the macro to a u literal makes the whole string char16_t, even when the macro itself is
// an unprefixed literal.
constexpr char16_t kVersion[] = u"" QELVO_VERSION;

// The usage text, then the environment variables the program reads here.
std::u16string UsageText(CommandProgram program) {
  std::u16string text = UiText(program == kProgramScript ? kTextUsageScript : kTextUsageDesktop);
  if (!UserFoldersFromEnvironment()) return text + UiText(kTextUsageEnvironmentWindows);
  text += UiText(kTextUsageEnvironmentPosix);
  if (program == kProgramDesktop) text += UiText(kTextUsageEnvironmentDesktop);
  return text;
}

const char16_t* ProgramName(CommandProgram program) {
  return program == kProgramScript ? u"qelvo-script" : u"qelvo";
}
}  // namespace

CommandOption ReadCommandOption(std::string_view argument) {
  // The exact words are tested before the general dash rule below, which would otherwise report
  // them as unknown.
  if (argument == "--") return kOptionEnd;
  if (argument == "--help" || argument == "-h") return kOptionHelp;
  if (argument == "--version") return kOptionVersion;
  if (argument.size() > 1 && argument[0] == '-') return kOptionUnknown;
  return kOptionNone;
}

int32_t TakeCommandOptions(CommandProgram program, int argc, const char* const* argv, int* firstArgument,
                           std::string* text) {
  *firstArgument = 1;
  if (argc < 2) return kProgramGoesOn;
  switch (ReadCommandOption(argv[1])) {
    case kOptionNone:
      return kProgramGoesOn;
    // The index may equal argc here, when nothing follows the two dashes.
    case kOptionEnd:
      *firstArgument = 2;
      return kProgramGoesOn;
    case kOptionHelp:
      *text = EncodeName(UsageText(program));
      return 0;
    case kOptionVersion:
      *text = EncodeName(std::u16string(ProgramName(program)) + u" " + kVersion + u"\n");
      return 0;
    case kOptionUnknown:
      break;
  }
  const std::u16string option = DecodeName(argv[1]);
  const char16_t* name = ProgramName(program);
  // An upper bound: the format's own placeholders are counted as well as what replaces them. A
  // 30-unit format, a 5-unit option and the name qelvo give 30 + 5 + 10 + 1 = 46 units.
  std::vector<char16_t> line(TextLength(UiText(kTextUnknownOption)) + option.size() + 2 * TextLength(name) + 1);
  FormatText(line.data(), static_cast<int>(line.size()), UiText(kTextUnknownOption), name, option.c_str(), name);
  *text = EncodeName(std::u16string_view(line.data()));
  return 2;
}
