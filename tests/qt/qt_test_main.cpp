// The Qt tests run on GoogleTest with a QApplication for the whole process.
#include <QApplication>

#include <gtest/gtest.h>

#include "frontends/qt/widgets.h"

int main(int argc, char** argv) {
  qelvo_qt::InstallQtWidgets();
  // Without a screen unless told otherwise (also when CTest lists the tests).
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  return RUN_ALL_TESTS();
}
