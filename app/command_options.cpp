#include "app/command_options.h"

#include "platform/name_codec.h"

namespace {
constexpr char16_t kVersion[] = u"" QELVO_VERSION;

const char16_t* UsageText(CommandProgram program) {
  if (program == kProgramScript)
    return u"使い方: qelvo-script [ファイル]\n"
           u"ファイル（省略時は標準入力）のコマンドを 1 行ずつ実行し、結果を 1 行 1 レコードで出力します\n"
           u"  -h, --help  この説明を表示して終了します\n"
           u"  --version   バージョンを表示して終了します\n";
  return u"使い方: qelvo [ドライブまたはフォルダ]\n"
         u"ドライブまたはフォルダを読み込み、その中の項目の並び順を編集してディスクに書き込みます\n"
         u"起動中のウィンドウがあれば、それを前面に出してそこで読み込みます\n"
         u"  -h, --help  この説明を表示して終了します\n"
         u"  --version   バージョンを表示して終了します\n"
         u"  --          これより後は、- で始まってもパスとして扱います\n";
}

const char16_t* ProgramName(CommandProgram program) {
  return program == kProgramScript ? u"qelvo-script" : u"qelvo";
}
}  // namespace

CommandOption ReadCommandOption(std::string_view argument) {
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
    case kOptionEnd:
      *firstArgument = 2;
      return kProgramGoesOn;
    case kOptionHelp:
      *text = EncodeName(std::u16string_view(UsageText(program)));
      return 0;
    case kOptionVersion:
      *text = EncodeName(std::u16string(ProgramName(program)) + u" " + kVersion + u"\n");
      return 0;
    case kOptionUnknown:
      break;
  }
  const std::u16string name = ProgramName(program);
  *text = EncodeName(name + u": 不明なオプション " + DecodeName(argv[1]) + u"（使い方は " + name + u" --help）\n");
  return 2;
}
