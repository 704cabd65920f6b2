// Command lines for CreateProcessW, and the Tools menu's programs on Windows.
#include <windows.h>
#include <shellapi.h>

#include "platform/shell.h"
#include "platform/win32/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks that BuildCommandLine joins an argument list into one command line, quoting where needed,
// and that the commands filled in by FileManagerCommand and SystemRestoreCommand come out as the
// expected text. Both helpers end in BuildCommandLine: one takes plain pointers, the other first
// collects the used entries of a ShellCommand. One test goes the other way and has
// CommandLineToArgvW split the built line again.
std::u16string Line(std::vector<const char16_t*> arguments) {
  return BuildCommandLine(arguments.data(), static_cast<int32_t>(arguments.size()));
}

std::u16string LineOf(const ShellCommand& command) {
  std::vector<const char16_t*> arguments;
  for (int32_t i = 0; i < command.count; ++i) arguments.push_back(command.arguments[i]);
  return Line(arguments);
}

TEST(Win32CommandLine, ArgumentsWithBlanksAreQuoted) {
  EXPECT_EQ(Line({u"explorer.exe"}), u"explorer.exe");
  EXPECT_EQ(Line({u"control.exe", u"sysdm.cpl", u",4"}), u"control.exe sysdm.cpl ,4");
  EXPECT_EQ(Line({u"explorer.exe", u"/e,", u"E:\\My Music"}), u"explorer.exe /e, \"E:\\My Music\"");
  EXPECT_EQ(Line({u"p", u""}), u"p \"\"");
  // A backslash right before the closing quote would escape it, so the trailing one is doubled,
  // while the one inside a\b stays single.
  EXPECT_EQ(Line({u"p", u"a\\b c\\"}), u"p \"a\\b c\\\\\"");
}

// Whatever an argument holds, the system's own parser gives it back.
TEST(Win32CommandLine, TheSystemParsesTheArgumentsBack) {
  const std::vector<std::u16string> arguments = {
      u"plain", u"two words", u"", u"tab\there", u"say \"hi\"", u"trailing\\", u"in \\\"the\\\" middle",
      u"E:\\My Music\\", u"\\\\server\\share", u"日本 語"};
  std::vector<const char16_t*> vector = {u"program.exe"};
  for (const auto& argument : arguments) vector.push_back(argument.c_str());
  const std::u16string line = Line(vector);

  int count = 0;
  LPWSTR* parsed = CommandLineToArgvW(reinterpret_cast<const wchar_t*>(line.c_str()), &count);
  ASSERT_NE(parsed, nullptr);
  ASSERT_EQ(count, static_cast<int>(vector.size()));
  // Index 0 is left out because the system parses the program name by simpler rules; parsed[1]
  // pairs with arguments[0].
  for (int i = 1; i < count; ++i)
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(parsed[i])), arguments[i - 1]);
  // The array and its strings are one block, which the caller has to free.
  LocalFree(parsed);
}

TEST(Win32CommandLine, ExplorerAndSystemRestore) {
  ShellCommand command{};
  FileManagerCommand(nullptr, &command);
  EXPECT_EQ(LineOf(command), u"explorer.exe");
  command = {};
  FileManagerCommand(u"E:", &command);
  EXPECT_EQ(LineOf(command), u"explorer.exe /e, E:");
  command = {};
  FileManagerCommand(u"E:\\Best of", &command);
  EXPECT_EQ(LineOf(command), u"explorer.exe /e, \"E:\\Best of\"");
  command = {};
  SystemRestoreCommand(&command);
  EXPECT_EQ(LineOf(command), u"control.exe sysdm.cpl ,4");
}

}  // namespace
