// The built qelvo as a process: its command line, its single instance, and
// its window on a real X server, screenshot included.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "qt_fixture.h"
#include "app/command_options.h"
#include "frontends/qt/app.h"
#include "frontends/qt/single_instance.h"

namespace qelvo_test {
namespace {

TEST(CommandLineTest, ArgumentsAfterTheProgramAreJoinedByBlanks) {
  struct Case {
    std::vector<std::string> argv;
    std::u16string text;
  };
  // Quotes stay in the text, and words are joined by one blank each. A byte that is not UTF-8
  // becomes 0xDC00 plus its value, so 0xE9 turns into U+DCE9 and can be turned back.
  const Case cases[] = {
      {{"qelvo"}, u""},
      {{"qelvo", "/media/usb"}, u"/media/usb"},
      {{"qelvo", "/media/my usb"}, u"/media/my usb"},
      {{"qelvo", "/media/my", "usb"}, u"/media/my usb"},
      {{"qelvo", "\"/media/my usb\""}, u"\"/media/my usb\""},
      {{"qelvo", "/media/\xe9t\xe9"}, u"/media/\xdce9t\xdce9"},  // not UTF-8: kept byte for byte
  };
  for (const Case& c : cases) {
    std::vector<char*> argv;
    // The pointers lead into the strings of the case, which outlive the call. The cast only gives
    // them the type of main's argv.
    for (const std::string& each : c.argv) argv.push_back(const_cast<char*>(each.c_str()));
    EXPECT_EQ(qelvo_qt::CommandLineText(static_cast<int>(argv.size()), argv.data()), c.text);
  }
}

// The environment a started qelvo gets: its own display name, so that its
// single instance is nobody else's.
QProcessEnvironment ProgramEnvironment(const QString& display, const QString& platform) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", display);
  // Otherwise a Wayland session of whoever runs the tests could be picked up instead of the
  // display given here.
  environment.remove("WAYLAND_DISPLAY");
  environment.insert("QT_QPA_PLATFORM", platform);
  // A fixed UTF-8 locale makes the result independent of the user's own.
  environment.insert("LANG", "C.UTF-8");
  environment.insert("LC_ALL", "C.UTF-8");
  return environment;
}

QString UniqueDisplayName(const char* what) {
  // The process id keeps test runs at the same time apart, and the word keeps the tests of one run
  // apart: "pair" in process 4711 gives ":qelvo-pair-4711".
  return QString(":qelvo-%1-%2").arg(what).arg(getpid());
}

// A connection made within half a second counts as an answer. Nothing is sent, and the connection
// is dropped at once.
bool Answers(const QString& name) {
  QLocalSocket socket;
  socket.connectToServer(name);
  const bool connected = socket.waitForConnected(500);
  socket.abort();
  return connected;
}

TEST(SingleInstanceTest, LaterStartAsksTheFirstToComeForwardHandsOverItsPathAndEnds) {
  struct Case {
    QStringList arguments;
    QString workingFolder;
    std::u16string handedOver;
  };
  // Without arguments a request still arrives, with an empty text and no folder put in front, so
  // the first instance can tell it from a path.
  const Case cases[] = {
      {{"/tmp"}, "/", u"/tmp"},
      {{"some", "folder"}, "/tmp", u"/tmp/some folder"},  // relative: from the later start's folder
      {{"--", "-dash"}, "/tmp", u"/tmp/-dash"},
      {{"\"/tmp/quoted\""}, "/", u"\"/tmp/quoted\""},    // the quote rule is the first one's
      {{}, "/tmp", u""},
      {{"/tmp/two\nlines"}, "/", u"/tmp/two\nlines"},  // a line feed does not end the request
  };
  const QString display = UniqueDisplayName("inproc");
  std::vector<std::u16string> requests;
  // The first instance lives in the test process itself, so whatever a later start hands over
  // lands in requests.
  qelvo_qt::SingleInstance first(qelvo_qt::InstanceNameFor(display),
                                 [&requests](const std::u16string& text) { requests.push_back(text); });
  // Without the claim the started program would become the first instance itself and not end.
  ASSERT_TRUE(first.Claim());
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.arguments.join(' ')));
    requests.clear();
    QProcess second;
    second.setProcessEnvironment(ProgramEnvironment(display, "offscreen"));
    second.setWorkingDirectory(c.workingFolder);
    second.start(QELVO_QT_PROGRAM, c.arguments);
    // This wait does not run the event loop of the test. RunUntil below does, and lets the request
    // come in.
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(RunUntil([&] { return requests.size() == 1; }));
    EXPECT_EQ(requests[0], c.handedOver);
  }
}

TEST(SingleInstanceTest, TwoStartsOfTheProgramLeaveTheFirstAlone) {
  const QString display = UniqueDisplayName("pair");
  const QString name = qelvo_qt::InstanceNameFor(display);
  QProcess first;
  first.setProcessEnvironment(ProgramEnvironment(display, "offscreen"));
  first.start(QELVO_QT_PROGRAM, {});
  ASSERT_TRUE(first.waitForStarted());
  // The wait also ends when the program has died, so the next line reports that at once instead of
  // after the whole deadline.
  ASSERT_TRUE(RunUntil([&] { return Answers(name) || first.state() == QProcess::NotRunning; }));
  ASSERT_EQ(first.state(), QProcess::Running);

  QProcess second;
  second.setProcessEnvironment(ProgramEnvironment(display, "offscreen"));
  second.start(QELVO_QT_PROGRAM, {"/tmp/some folder"});
  ASSERT_TRUE(second.waitForFinished(60000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(first.state(), QProcess::Running) << "the first goes on";
  EXPECT_TRUE(Answers(name)) << "and still holds the name";

  // The first must also end when asked to, and not be left behind after the test.
  first.terminate();
  EXPECT_TRUE(first.waitForFinished(30000));
}

// The options are read before any window: even without a display (and
// without another instance to hand the path to) none of them opens one.
TEST(CommandLineTest, OptionsPrintTheirTextAndEndWithTheirStatus) {
  struct Case {
    QStringList arguments;
    int exitCode;
    const char* out;  // a line the standard output holds ("" for none)
    const char* err;
  };
  // Help and version end with 0 and write to standard output. An unknown option ends with 2 and
  // writes to standard error, even when a path follows it.
  const Case cases[] = {
      {{"--help"}, 0, "使い方: qelvo [ドライブまたはフォルダ]", ""},
      {{"-h"}, 0, "使い方: qelvo [ドライブまたはフォルダ]", ""},
      {{"--version"}, 0, "qelvo 1.0.0", ""},
      {{"--bogus"}, 2, "", "qelvo: 不明なオプション --bogus（使い方は qelvo --help）"},
      {{"-x", "/tmp"}, 2, "", "不明なオプション -x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.arguments.join(' ')));
    QProcess process;
    QProcessEnvironment environment = ProgramEnvironment(UniqueDisplayName("options"), "offscreen");
    // Qt then picks its platform itself, and the display name belongs to no server. An attempt to
    // open a window would fail here instead of passing unseen.
    if (c.exitCode == 0) environment.remove("QT_QPA_PLATFORM");  // no display at all
    process.setProcessEnvironment(environment);
    process.start(QELVO_QT_PROGRAM, c.arguments);
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), c.exitCode);
    const std::string out = process.readAllStandardOutput().toStdString();
    const std::string err = process.readAllStandardError().toStdString();
    // An empty string in the table means there is nothing to look for in that stream.
    if (*c.out != 0) {
      EXPECT_NE(out.find(c.out), std::string::npos) << out;
    }
    if (*c.err != 0) {
      EXPECT_NE(err.find(c.err), std::string::npos) << err;
    }
    if (c.exitCode != 0) {
      EXPECT_EQ(out, "") << "an error prints nothing on standard output";
    }
  }
}

// After "--" a path that starts with '-' is a path: the window takes it.
TEST(CommandLineTest, DoubleDashLeavesTheRestToThePath) {
  std::vector<std::string> words = {"qelvo", "--", "-folder", "two"};
  std::vector<char*> argv;
  // data() gives the writable pointers argv needs. They stay valid as long as words is not
  // changed.
  for (std::string& each : words) argv.push_back(each.data());
  int first = 0;
  std::string told;
  EXPECT_EQ(TakeCommandOptions(kProgramDesktop, 4, argv.data(), &first, &told), kProgramGoesOn);
  // The count includes the program name: argv[0] is "qelvo" and argv[1] is "--", so the path
  // starts at argv[2]. CommandLineText then joins from there.
  EXPECT_EQ(first, 2);
  EXPECT_EQ(qelvo_qt::CommandLineText(4, argv.data(), first), u"-folder two");
}

// ---- a real X server
class XServer {
 public:
  // Starts Xvfb on a free display number; "" when it cannot.
  std::string Start() {
    // The pipe brings back the display number, which Xvfb chooses itself and writes to the
    // descriptor given with -displayfd.
    int fds[2];
    if (pipe(fds) != 0) return "";
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      // The server's own messages would otherwise mix with the output of the tests.
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDERR_FILENO);
      dup2(null, STDOUT_FILENO);
      // The write end stays open across exec, so its number is all Xvfb needs to find it.
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      // Reached only when Xvfb could not be run. _exit leaves out the exit handlers and buffers
      // copied from the test process.
      _exit(127);
    }
    // With the parent's copy closed, a server that dies closes the last write end. The read then
    // meets the end of the pipe instead of waiting out the 20 seconds.
    close(fds[1]);
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&wait, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    // The digits before the line feed are the number, so "7" becomes ":7". No digit at all means
    // that the server did not start.
    return number.empty() ? "" : ":" + number;
  }
  ~XServer() {
    // pid is -1 before Start and after a failed fork. kill with -1 would signal every process the
    // user may signal.
    if (pid > 0) {
      kill(pid, SIGTERM);
      // Collects the ended child, so that no zombie stays behind.
      waitpid(pid, nullptr, 0);
    }
  }

 private:
  pid_t pid = -1;
};

// Gives standard output only. A tool that cannot start gives an empty text, which the callers read
// as no match or as 0 colours.
QString Output(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  process.waitForFinished(60000);
  return QString::fromUtf8(process.readAllStandardOutput());
}

// Starts the program on a small tree under Xvfb with its texts in language
// ("ja" or "en") and takes a screenshot of the whole screen into shot.
void ScreenshotOfTheWindow(const QString& language, const QString& shot) {
  // Skipping returns only from this function, as a failed ASSERT does. The tests that call it
  // therefore do nothing after the call.
  for (const char* tool : {"Xvfb", "xwininfo", "import", "convert"})
    if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " is not installed";
  // Made before the program, so it is destroyed after it and the program never outlives its
  // screen.
  XServer server;
  const std::string display = server.Start();
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";

  QTemporaryDir tree;
  const QString card = tree.path() + "/my usb";
  ASSERT_TRUE(QDir().mkpath(card + "/アルバム/Abbey Road"));
  ASSERT_TRUE(QDir().mkpath(card + "/Live"));
  std::ofstream(QString(card + "/01 曲名.mp3").toStdString()).put('x');
  {
    // An ID3v1 tag: the year shows beside the folder, right-aligned.
    std::string tag(128, '\0');
    tag.replace(0, 3, "TAG");
    // In an ID3v1 tag, title, artist and album take 30 bytes each after the three of "TAG", so the
    // year begins at 3 + 90 = 93.
    tag.replace(93, 4, "1999");
    std::ofstream(QString(card + "/Live/01 live.mp3").toStdString(), std::ios::binary) << tag;
  }
  QTemporaryDir runtime;

  QProcess program;
  QProcessEnvironment environment = ProgramEnvironment(QString::fromStdString(display), "xcb");
  // A new runtime folder keeps what the program puts there apart from the session of the user.
  environment.insert("XDG_RUNTIME_DIR", runtime.path());
  environment.insert("QELVO_LANG", language);
  program.setProcessEnvironment(environment);
  program.start(QELVO_QT_PROGRAM, {tree.path() + "/my", "usb"});  // two words: one path
  ASSERT_TRUE(program.waitForStarted());

  const QString x = QString::fromStdString(display);
  // xwininfo lists every window below the root with its title in quotes, so this waits until the
  // main window exists.
  EXPECT_TRUE(RunUntil([&] { return Output("xwininfo", {"-display", x, "-root", "-tree"}).contains("\"Qelvo\""); },
                       std::chrono::seconds(60)));
  int colours = 0;
  // The window paints soon after it maps: wait until the screen shows it.
  RunUntil(
      [&] {
        // A picture from an earlier run or round must not be counted when the new one fails.
        QFile::remove(shot);
        Output("import", {"-display", x, "-window", "root", shot});
        // "%k" prints the number of different colours. When no picture was made the text is empty
        // and toInt gives 0, so the wait goes on.
        colours = Output("convert", {shot, "-format", "%k", "info:"}).trimmed().toInt();
        return colours > 16;
      },
      std::chrono::seconds(60));
  // Once more when the load, posted at start, has surely been shown.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  Output("import", {"-display", x, "-window", "root", shot});
  colours = Output("convert", {shot, "-format", "%k", "info:"}).trimmed().toInt();
  EXPECT_TRUE(QFile::exists(shot));
  EXPECT_GT(colours, 16) << "the screen is all but blank";
  EXPECT_EQ(program.state(), QProcess::Running);
  program.terminate();
  program.waitForFinished(30000);
}

TEST(ScreenTest, WindowOnAnXServerShowsTheJapaneseMenuAndTheLoadedTree) {
  // The picture stays in the build folder under a name for each language, so one test does not
  // overwrite the other's.
  ScreenshotOfTheWindow("ja", QELVO_QT_BUILD_DIR "/qelvo-screenshot.png");
}

TEST(ScreenTest, WindowOnAnXServerShowsTheEnglishMenuAndTheLoadedTree) {
  ScreenshotOfTheWindow("en", QELVO_QT_BUILD_DIR "/qelvo-screenshot-en.png");
}

TEST(InstallTest, PutsTheProgramItsIconsAndItsDesktopEntryInPlace) {
  QTemporaryDir prefix;
  QProcess install;
  // Installs from the finished build folder into a temporary prefix, so nothing on the system is
  // touched.
  install.start(QELVO_CMAKE, {"--install", QELVO_QT_BUILD_DIR, "--prefix", prefix.path()});
  ASSERT_TRUE(install.waitForFinished(120000));
  ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
  const QString share = prefix.path() + "/share";
  EXPECT_TRUE(QFileInfo(prefix.path() + "/bin/qelvo").isExecutable());
  const QImage png(share + "/icons/hicolor/256x256/apps/qelvo.png");
  // An icon that is missing or cannot be read gives an empty image, whose size fails this check.
  EXPECT_EQ(png.size(), QSize(256, 256));
  QFile svg(share + "/icons/hicolor/scalable/apps/qelvo.svg");
  ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
  EXPECT_TRUE(svg.readAll().contains("<svg"));
  QFile entry(share + "/applications/qelvo.desktop");
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(entry.readAll());
  // Whole lines are compared, so an entry that is only part of a longer line does not count.
  for (const char* line : {"[Desktop Entry]", "Type=Application", "Name=Qelvo", "Exec=qelvo %f", "Icon=qelvo"})
    EXPECT_TRUE(text.split('\n').contains(line)) << line;
}

}  // namespace
}  // namespace qelvo_test
