#include "frontends/qt/app.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

#include "app/command_options.h"
#include "platform/name_codec.h"
#include "app/main_window.h"
#include "app/texts.h"
#include "frontends/qt/gui_thread.h"
#include "frontends/qt/single_instance.h"
#include "frontends/qt/window.h"

namespace qelvo_qt {
namespace {
int TellAndEnd(int32_t status, const std::string& text) {
  std::fputs(text.c_str(), status == 0 ? stdout : stderr);
  return status;
}
}  // namespace

std::u16string CommandLineText(int argc, char** argv, int first) {
  std::string text;
  for (int i = first; i < argc; ++i) {
    if (i > first) text += ' ';
    text += argv[i];
  }
  return DecodeName(text);
}

std::u16string WholePathText(const std::u16string& commandLine) {
  if (commandLine.empty() || commandLine[0] == u'"') return commandLine;
  const QString path(reinterpret_cast<const QChar*>(commandLine.data()), static_cast<qsizetype>(commandLine.size()));
  if (!QDir::isRelativePath(path)) return commandLine;
  // Bytes that are not UTF-8 stay as the name codec keeps them.
  const std::u16string folder = DecodeName(QDir::currentPath().toLocal8Bit().toStdString());
  return folder + u"/" + commandLine;
}

void TakeLaterStart(const std::u16string& commandLine) {
  MainWindow* window = Window();
  if (window == nullptr) return;
  window->raise();
  window->activateWindow();
  RunPostedCalls();
  OnSecondStart(commandLine.c_str());
}

QTranslator* InstallJapaneseTranslator(QCoreApplication& app) {
  // Qt's own dialogs and buttons speak the language of the program's texts.
  if (CurrentLanguage() != kJapanese) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    return nullptr;
  }
  const QLocale japanese(QLocale::Japanese, QLocale::Japan);
  QLocale::setDefault(japanese);
  auto* translator = new QTranslator(&app);
  if (!translator->load(japanese, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return nullptr;
  }
  if (!QCoreApplication::installTranslator(translator)) {
    delete translator;
    return nullptr;
  }
  return translator;
}

int RunQelvo(int argc, char** argv) {
  // The usage text and the version need no display: told before Qt starts.
  std::string told;
  int first = 1;
  if (argc > 1 && ReadCommandOption(argv[1]) != kOptionUnknown) {
    const int32_t status = TakeCommandOptions(kProgramDesktop, argc, argv, &first, &told);
    if (status != kProgramGoesOn) return TellAndEnd(status, told);
  }
  QApplication app(argc, argv);  // takes Qt's own options out of argv
  // What is left that starts with '-' is no option of Qt's either.
  const int32_t status = TakeCommandOptions(kProgramDesktop, argc, argv, &first, &told);
  if (status != kProgramGoesOn) return TellAndEnd(status, told);
  QApplication::setApplicationName("qelvo");
  QApplication::setDesktopFileName("qelvo");
  QApplication::setQuitOnLastWindowClosed(false);  // the window ends the loop itself

  SingleInstance instance(InstanceName(), TakeLaterStart);
  const std::u16string commandLine = CommandLineText(argc, argv, first);
  // The first one comes forward and loads this start's path.
  if (!instance.Claim(WholePathText(commandLine))) return 0;

  InstallJapaneseTranslator(app);
  CreateMainWindow();
  ShowMainWindow();
  TakeCommandLine(commandLine.c_str());
  QApplication::exec();
  WaitForAllWorkers();
  DestroyMainWindow();
  return 0;
}

}  // namespace qelvo_qt
