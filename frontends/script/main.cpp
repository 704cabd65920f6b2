/*
 * Handles the command-line options first, then runs the script from the one file named, or from
 * standard input when none is.
 */
#include <cerrno>
#include <fstream>
#include <iostream>

#include "app/command_options.h"
#include "frontends/script/script_runner.h"
#include "frontends/script/script_state.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  int first = 1;
  std::string told;
  const int32_t status = TakeCommandOptions(kProgramScript, argc, argv, &first, &told);
  if (status != kProgramGoesOn) {
    std::ostream& out = status == 0 ? std::cout : std::cerr;
    // Cleared so that an old error is not reported as the cause of a failed write; if it stays 0,
    // EIO stands in.
    errno = 0;
    out << told << std::flush;
    if (status == 0 && !out) {
      std::cerr << OutputFailureText(errno != 0 ? errno : EIO) << std::flush;
      return 1;
    }
    return status;
  }
  // With argc 3 and first 1, two arguments remain, one too many.
  if (argc - first > 1) {
    std::cerr << "usage: qelvo-script [FILE]\n";
    return 2;
  }
  InstallScriptWidgets();
  if (argc - first == 1) {
    std::ifstream file(argv[first]);
    if (!file) {
      std::cerr << "qelvo-script: cannot open " << argv[first] << '\n';
      return 2;
    }
    return RunScript(file, std::cout, std::cerr);
  }
  return RunScript(std::cin, std::cout, std::cerr);
}
