#include <fstream>
#include <iostream>

#include "frontends/script/script_runner.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  if (argc > 2) {
    std::cerr << "usage: qelvo-script [FILE]\n";
    return 2;
  }
  if (argc == 2) {
    std::ifstream file(argv[1]);
    if (!file) {
      std::cerr << "qelvo-script: cannot open " << argv[1] << '\n';
      return 2;
    }
    return RunScript(file, std::cout, std::cerr);
  }
  return RunScript(std::cin, std::cout, std::cerr);
}
