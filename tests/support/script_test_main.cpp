// The main of the tests that run the core on the script front end's window
// in memory: its widgets installed, as qelvo-script installs them.
#include <gtest/gtest.h>

#include "frontends/script/script_state.h"

int main(int argc, char** argv) {
  InstallScriptWidgets();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
