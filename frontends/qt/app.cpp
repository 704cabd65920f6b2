#include "frontends/qt/app.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>
#include <string_view>
#include <vector>

#include "app/command_options.h"
#include "platform/name_codec.h"
#include "app/main_window.h"
#include "app/texts.h"
#include "frontends/qt/gui_thread.h"
#include "frontends/qt/single_instance.h"
#include "frontends/qt/widgets.h"
#include "frontends/qt/main_window.h"

namespace qelvo_qt {
namespace {
int TellAndEnd(int32_t status, const std::string& text) {
  std::fputs(text.c_str(), status == 0 ? stdout : stderr);
  std::fflush(status == 0 ? stdout : stderr);
  return status;
}

// Qt's own options (QGuiApplication, QApplication, the xcb platform), which
// QApplication takes out of the command line wherever they stand: how many
// arguments an option takes after it, or -1 for a word that is none of them.
int QtOptionValues(std::string_view argument) {
  if (argument.size() > 2 && argument.substr(0, 2) == "--") argument.remove_prefix(1);  // Qt takes both
  static constexpr std::string_view kWithValue[] = {
      "-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry", "-qwindowicon",
      "-qwindowtitle", "-session", "-display", "-geometry", "-style", "-stylesheet", "-name", "-title",
      "-visual"};
  static constexpr std::string_view kFlags[] = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};
  for (std::string_view option : kWithValue) {
    if (argument == option) return 1;
    if (argument.size() > option.size() && argument.substr(0, option.size()) == option &&
        argument[option.size()] == '=')
      return 0;
  }
  for (std::string_view option : kFlags)
    if (argument == option) return 0;
  if (argument.substr(0, 15) == "-qmljsdebugger=") return 0;
  return -1;
}

// The command line as it will be once Qt has taken its own options out.
std::vector<const char*> WithoutQtOptions(int argc, char** argv) {
  std::vector<const char*> kept = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    const int values = QtOptionValues(argv[i]);
    if (values < 0) kept.push_back(argv[i]);
    else i += values;
  }
  return kept;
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
  // The usage text, the version and the refusal of an unknown option need
  // no display: told before Qt starts, from the line as Qt will leave it.
  std::string told;
  int first = 1;
  const std::vector<const char*> ours = WithoutQtOptions(argc, argv);
  const int32_t early = TakeCommandOptions(kProgramDesktop, static_cast<int>(ours.size()), ours.data(), &first, &told);
  if (early != kProgramGoesOn) return TellAndEnd(early, told);
  QApplication app(argc, argv);  // takes Qt's own options out of argv
  // What is left that starts with '-' is no option of Qt's either.
  const int32_t status = TakeCommandOptions(kProgramDesktop, argc, argv, &first, &told);
  if (status != kProgramGoesOn) return TellAndEnd(status, told);
  QApplication::setApplicationName("qelvo");
  QApplication::setDesktopFileName("io.github.qelvo.Qelvo");  // its desktop entry, icon and metainfo
  QApplication::setQuitOnLastWindowClosed(false);  // the window ends the loop itself

  SingleInstance instance(InstanceName(), TakeLaterStart);
  const std::u16string commandLine = CommandLineText(argc, argv, first);
  // The first one comes forward and loads this start's path.
  if (!instance.Claim(WholePathText(commandLine))) return 0;

  InstallJapaneseTranslator(app);
  InstallQtWidgets();
  CreateMainWindow();
  ShowMainWindow();
  TakeCommandLine(commandLine.c_str());
  QApplication::exec();
  WaitForAllWorkers();
  DestroyMainWindow();
  return 0;
}

}  // namespace qelvo_qt
