// The options of the programs' command lines, read before anything starts.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

enum CommandOption : int32_t {
  kOptionNone,     // no option: the arguments are the path (or the script file)
  kOptionEnd,      // "--": what follows is taken as it is, even when it starts with '-'
  kOptionHelp,     // --help, -h
  kOptionVersion,  // --version
  kOptionUnknown,  // any other word that starts with '-' (a lone "-" is none)
};

CommandOption ReadCommandOption(std::string_view argument);

enum CommandProgram : int32_t { kProgramDesktop, kProgramScript };

constexpr int32_t kProgramGoesOn = -1;

// Reads the first argument. Returns kProgramGoesOn with *firstArgument the
// index of the first argument that is not an option; otherwise the exit
// status (0 for the usage text or the version, 2 for an unknown option) and
// in *text what to print (UTF-8, to standard output for 0, to standard
// error for 2).
int32_t TakeCommandOptions(CommandProgram program, int argc, const char* const* argv, int* firstArgument,
                           std::string* text);
