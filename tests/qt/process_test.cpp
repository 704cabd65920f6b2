// The built qelvo as a process: its command line, its single instance, and
// its window on a real X server, screenshot included.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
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
#include <cstring>
#include <optional>
#include <filesystem>
#include <fstream>
#include <iostream>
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
  // In the last case 0xE9 is no valid UTF-8 before "t", so that byte becomes the lone surrogate
  // 0xDC00 + 0xE9 = 0xDCE9, from which it can be had back. Quotes are kept here, and words are
  // joined by one blank, so a path typed without quotes still comes out whole.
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
    // The pointers borrow from c.argv, which outlives them. No null pointer ends this argv, so the
    // count passed below is what bounds it.
    for (const std::string& each : c.argv) argv.push_back(const_cast<char*>(each.c_str()));
    EXPECT_EQ(qelvo_qt::CommandLineText(static_cast<int>(argv.size()), argv.data()), c.text);
  }
}

// The environment a started qelvo gets: its own display name, so that its
// single instance is nobody else's.
QProcessEnvironment ProgramEnvironment(const QString& display, const QString& platform) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", display);
  // This would be inherited from the desktop the tests run under. Without it DISPLAY is the one
  // display named.
  environment.remove("WAYLAND_DISPLAY");
  environment.insert("QT_QPA_PLATFORM", platform);
  environment.insert("LANG", "C.UTF-8");
  // LC_ALL overrides LANG and the other LC_ variables, so an inherited one cannot take the program
  // out of UTF-8, which the Japanese text and paths need.
  environment.insert("LC_ALL", "C.UTF-8");
  return environment;
}

// The process id keeps test runs side by side apart, and what keeps the tests of one run apart, as
// in ":qelvo-pair-1234". No display has such a name, so it suits starts that need no real one.
QString UniqueDisplayName(const char* what) {
  return QString(":qelvo-%1-%2").arg(what).arg(getpid());
}

// True when something listens on name. It makes a real connection and drops it without sending
// anything, so the instance that is asked must put up with an empty visit. Qt takes a name that
// starts with '/' as the socket's path and looks for a bare one in the temporary folder.
bool Answers(const QString& name) {
  QLocalSocket socket;
  socket.connectToServer(name);
  const bool connected = socket.waitForConnected(500);
  socket.abort();
  return connected;
}

// The first instance lives in this test process and the later ones are real programs.
// waitForFinished does not run this thread's event loop, so a later start must be able to end
// before the test handles events again in RunUntil.
TEST(SingleInstanceTest, LaterStartAsksTheFirstToComeForwardHandsOverItsPathAndEnds) {
  struct Case {
    QStringList arguments;
    QString workingFolder;
    std::u16string handedOver;
  };
  // Without an argument the text handed over is empty, not the working folder. A "--" is dropped
  // before the folder is put in front, so "--", "-dash" from /tmp gives "/tmp/-dash".
  const Case cases[] = {
      {{"/tmp"}, "/", u"/tmp"},
      {{"some", "folder"}, "/tmp", u"/tmp/some folder"},  // relative: from the later start's folder
      {{"--", "-dash"}, "/tmp", u"/tmp/-dash"},
      {{"\"/tmp/quoted\""}, "/", u"\"/tmp/quoted\""},    // the quote rule is the first one's
      {{}, "/tmp", u""},
      {{"/tmp/two\nlines"}, "/", u"/tmp/two\nlines"},  // a line feed does not end the request
  };
  const QString display = UniqueDisplayName("inproc");
  // Declared before first, whose callback holds a reference to it: first is destroyed earlier and
  // cannot call into a vector that is gone.
  std::vector<std::u16string> requests;
  qelvo_qt::SingleInstance first(qelvo_qt::InstanceNameFor(display),
                                 [&requests](const std::u16string& text) { requests.push_back(text); });
  ASSERT_TRUE(first.Claim());
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.arguments.join(' ')));
    requests.clear();
    QProcess second;
    second.setProcessEnvironment(ProgramEnvironment(display, "offscreen"));
    second.setWorkingDirectory(c.workingFolder);
    second.start(QELVO_QT_PROGRAM, c.arguments);
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // Exactly one request is wanted. An empty path counts too, since the callback stores its text
    // whatever it is.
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
  // The wait also ends when the program does, so an early exit fails at the next line at once
  // instead of after the whole deadline.
  ASSERT_TRUE(RunUntil([&] { return Answers(name) || first.state() == QProcess::NotRunning; }));
  ASSERT_EQ(first.state(), QProcess::Running);

  QProcess second;
  second.setProcessEnvironment(ProgramEnvironment(display, "offscreen"));
  second.start(QELVO_QT_PROGRAM, {"/tmp/some folder"});
  ASSERT_TRUE(second.waitForFinished(60000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  // The second start must neither end the first one nor take its socket, so the process and the
  // name are checked apart.
  EXPECT_EQ(first.state(), QProcess::Running) << "the first goes on";
  EXPECT_TRUE(Answers(name)) << "and still holds the name";

  // On Unix this sends SIGTERM. The test asks just that the program ends in time, whatever its
  // exit status.
  first.terminate();
  EXPECT_TRUE(first.waitForFinished(30000));
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedVariable {
 public:
  // A null value removes the variable, while an empty one sets it to "". The value is needed
  // during this call alone, but name is kept as a pointer.
  ScopedVariable(const char* name, const QByteArray* value) : name(name), had(qEnvironmentVariableIsSet(name)) {
    old = qgetenv(name);
    if (value != nullptr) qputenv(name, *value);
    else qunsetenv(name);
  }
  ~ScopedVariable() {
    if (had) qputenv(name, old);
    else qunsetenv(name);
  }

 private:
  // Not copied: the string must outlive the object, as the literals passed here do.
  const char* name;
  // qgetenv gives an empty array for an unset variable and for an empty one, so this flag tells
  // the destructor which of the two to restore.
  bool had;
  QByteArray old;
};

// A folder that is absolute, present and short enough takes the socket. In the other cases the
// name has no folder at all. The trailing slash case makes sure the path does not get a double
// slash.
TEST(SingleInstanceTest, SocketLivesInTheRuntimeFolderWhenThereIsOneOfOurs) {
  QTemporaryDir runtime;
  ASSERT_TRUE(runtime.isValid());
  const QString deep = runtime.path() + "/" + QString(120, 'x');  // a socket path over sun_path's 108 bytes
  // The folder is really made, so its length is the one reason left to refuse it. 120 letters are
  // still a legal folder name.
  ASSERT_TRUE(QDir().mkpath(deep));
  // The display ":0" shows up as "_0", so user 1000 gets "qelvo-1000-_0".
  const QString bare = QString("qelvo-%1-_0").arg(getuid());
  struct Case {
    const char* what;
    // nullopt means the variable is not set, which is a case of its own beside the empty value.
    std::optional<QByteArray> value;
    QString name;
  };
  const Case cases[] = {
      {"set", runtime.path().toUtf8(), runtime.path() + "/" + bare},
      {"set with a trailing slash", (runtime.path() + "/").toUtf8(), runtime.path() + "/" + bare},
      {"not set", std::nullopt, bare},
      {"empty", QByteArray(""), bare},
      {"relative", QByteArray("run/user"), bare},
      {"missing folder", (runtime.path() + "/gone").toUtf8(), bare},
      {"too long for a socket", deep.toUtf8(), bare},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Lives for one turn of the loop, so the old value is back before the next case sets its own.
    ScopedVariable variable("XDG_RUNTIME_DIR", c.value ? &*c.value : nullptr);
    EXPECT_EQ(qelvo_qt::InstanceNameFor(":0"), c.name);
  }
}

// A leftover socket file that nothing listens on, as a killed program leaves it.
void LeaveSocketWithoutListener(const QString& path) {
  // bind creates the socket file and close does not delete it, so the file outlives the
  // descriptor. A failed assertion leaves just this helper, so the caller checks for the file
  // itself.
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray bytes = QFile::encodeName(path);
  // Strictly less, so that at least one zero byte of the cleared structure remains after the path
  // and ends it.
  ASSERT_LT(static_cast<size_t>(bytes.size()), sizeof(address.sun_path));
  memcpy(address.sun_path, bytes.constData(), bytes.size());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0) << strerror(errno);
  close(fd);  // bound, never listened on: a connect is refused
}

// Leaves what a real program leaves when it cannot clean up. It waits for the name to answer
// before killing, since an earlier kill could come before the socket file exists.
void KillARunningFirstStart(const QProcessEnvironment& environment, const QString& name) {
  QProcess first;
  first.setProcessEnvironment(environment);
  first.start(QELVO_QT_PROGRAM, {});
  ASSERT_TRUE(first.waitForStarted());
  ASSERT_TRUE(RunUntil([&] { return Answers(name) || first.state() == QProcess::NotRunning; }));
  ASSERT_EQ(first.state(), QProcess::Running);
  // SIGKILL cannot be caught, so no cleanup of the program runs. Once waitForFinished returns, the
  // process is gone and its listening socket is closed, while the file stays.
  kill(static_cast<pid_t>(first.processId()), SIGKILL);
  ASSERT_TRUE(first.waitForFinished(30000));
}

TEST(SingleInstanceTest, StartTakesOverALeftoverSocketNothingListensOn) {
  struct Case {
    const char* what;
    bool killRealProgram;
  };
  const Case cases[] = {{"a bound socket file, closed", false}, {"a first start killed with SIGKILL", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QString display = UniqueDisplayName(c.killRealProgram ? "killed" : "stale");
    QProcessEnvironment environment = ProgramEnvironment(display, "offscreen");
    // The child gets the runtime folder through its own environment, and the block below sets it
    // for this process too. Both must agree, or the test would watch another socket than the
    // program uses.
    environment.insert("XDG_RUNTIME_DIR", runtime.path());
    QString name;
    {
      const QByteArray folder = runtime.path().toUtf8();
      // InstanceNameFor reads the variable from this process. The block puts the old value back as
      // soon as the name is known.
      ScopedVariable inRuntime("XDG_RUNTIME_DIR", &folder);
      name = qelvo_qt::InstanceNameFor(display);
    }
    // A refused runtime folder would give a bare name, and the file checks below would then look
    // in the wrong place.
    ASSERT_TRUE(name.startsWith(runtime.path() + "/")) << Utf8(name);
    if (c.killRealProgram) {
      KillARunningFirstStart(environment, name);
    } else {
      LeaveSocketWithoutListener(name);
    }
    // Both conditions must hold before the start. Without the file there is nothing to take over,
    // and with a listener the new program would hand over and end.
    ASSERT_TRUE(QFileInfo::exists(name)) << "the leftover socket is there";
    ASSERT_FALSE(Answers(name)) << "and nothing listens on it";

    QProcess next;
    next.setProcessEnvironment(environment);
    next.start(QELVO_QT_PROGRAM, {});
    ASSERT_TRUE(next.waitForStarted());
    // A start that took the leftover for a live instance would end instead of answering. The wait
    // notices either outcome, and the assertion after it tells them apart.
    EXPECT_TRUE(RunUntil([&] { return Answers(name) || next.state() == QProcess::NotRunning; }));
    ASSERT_EQ(next.state(), QProcess::Running) << "the new start became the first instance";
    EXPECT_TRUE(Answers(name));

    // It is the first one indeed: a later start hands over to it and ends.
    QProcess later;
    later.setProcessEnvironment(environment);
    later.start(QELVO_QT_PROGRAM, {"/tmp"});
    // If the later start had become an instance of its own, it would keep running and this wait
    // would fail.
    ASSERT_TRUE(later.waitForFinished(60000));
    EXPECT_EQ(later.exitCode(), 0);
    EXPECT_EQ(next.state(), QProcess::Running);

    next.terminate();
    EXPECT_TRUE(next.waitForFinished(30000));
  }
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
  // Qt's options differ in what they take along: "-platform" and "--display" use up the next word,
  // "-style=fusion" carries its value and "-reverse" has none. So in "-style=fusion -reverse
  // --bogus" the first word left to judge is "--bogus", and the status is 2.
  const Case cases[] = {
      {{"--help"}, 0, "使い方: qelvo [ドライブまたはフォルダ]", ""},
      {{"-h"}, 0, "使い方: qelvo [ドライブまたはフォルダ]", ""},
      {{"--version"}, 0, "qelvo " QELVO_VERSION "\n", ""},  // the project's version
      // The environment it reads, its single-instance socket's folder and display too.
      {{"--help"}, 0, "  XDG_RUNTIME_DIR  ", ""},
      {{"--help"}, 0, "  DISPLAY, WAYLAND_DISPLAY  ", ""},
      {{"--help"}, 0, "  QELVO_CONFIG     ", ""},
      {{"--help"}, 0, "  QELVO_LANG       ", ""},
      {{"--bogus"}, 2, "", "qelvo: 不明なオプション --bogus（使い方は qelvo --help）"},
      {{"-x", "/tmp"}, 2, "", "不明なオプション -x"},
      {{"--unknown-option"}, 2, "", "qelvo: 不明なオプション --unknown-option"},
      // Qt's own options, which Qt takes out, are passed over wherever they stand.
      {{"-platform", "xcb", "--version"}, 0, "qelvo " QELVO_VERSION, ""},
      {{"-style=fusion", "-reverse", "--bogus"}, 2, "", "不明なオプション --bogus"},
      {{"--display", ":9", "-h"}, 0, "使い方: qelvo [ドライブまたはフォルダ]", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.arguments.join(' ')));
    QProcess process;
    // No display at all: a display it cannot reach and no platform named.
    QProcessEnvironment environment = ProgramEnvironment(UniqueDisplayName("options"), "offscreen");
    // ProgramEnvironment insists on a platform, so it is taken out again here. Left at
    // "offscreen", a program that went on to its window could open one without any display, and
    // the test would lose its point.
    environment.remove("QT_QPA_PLATFORM");
    process.setProcessEnvironment(environment);
    process.start(QELVO_QT_PROGRAM, c.arguments);
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), c.exitCode);
    const std::string out = process.readAllStandardOutput().toStdString();
    const std::string err = process.readAllStandardError().toStdString();
    // An empty expectation leaves the stream unchecked here, so a warning on standard error does
    // not fail a case that names no error text.
    if (*c.out != 0) {
      EXPECT_NE(out.find(c.out), std::string::npos) << out;
    }
    if (*c.err != 0) {
      EXPECT_NE(err.find(c.err), std::string::npos) << err;
    }
    // Scripts read standard output, so for a failing status it must be fully empty, not merely
    // without the expected line.
    if (c.exitCode != 0) {
      EXPECT_EQ(out, "") << "an error prints nothing on standard output";
    }
  }
}

// After "--" a path that starts with '-' is a path: the window takes it.
TEST(CommandLineTest, DoubleDashLeavesTheRestToThePath) {
  std::vector<std::string> words = {"qelvo", "--", "-folder", "two"};
  std::vector<char*> argv;
  for (std::string& each : words) argv.push_back(each.data());
  int first = 0;
  std::string told;
  EXPECT_EQ(TakeCommandOptions(kProgramDesktop, 4, argv.data(), &first, &told), kProgramGoesOn);
  // Word 0 is the program and word 1 is "--", so the path begins at 2. CommandLineText then joins
  // words 2 and 3 to "-folder two".
  EXPECT_EQ(first, 2);
  EXPECT_EQ(qelvo_qt::CommandLineText(4, argv.data(), first), u"-folder two");
}

// ---- a real X server
class XServer {
 public:
  // Starts Xvfb on a free display number; "" when it cannot.
  std::string Start() {
    // Xvfb picks the display number itself and writes it, with a line feed, to the descriptor
    // given by -displayfd. Here that is the write end of a pipe, which the child inherits and the
    // parent reads. The number arrives when the server is ready, so no guess at a free number and
    // no waiting loop is needed.
    int fds[2];
    if (pipe(fds) != 0) return "";
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      // The server's messages would otherwise mix with the test's own output.
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDERR_FILENO);
      dup2(null, STDOUT_FILENO);
      // pipe sets no close-on-exec flag, so the descriptor is still open under the same number in
      // Xvfb.
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      // Reached when Xvfb cannot be run. _exit skips the exit handlers and the buffered output
      // copied from the test process, which exit would run and print a second time.
      _exit(127);
    }
    // The parent must give up its write end. If it stayed open, a server that died would not end
    // the pipe, and the read below would wait out its 20 seconds instead of seeing the end.
    close(fds[1]);
    std::string number;
    // The limit counts for each byte, not for the whole number. "99\n" gives ":99", and a timeout
    // or a closed pipe before any digit gives "".
    pollfd wait{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&wait, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    return number.empty() ? "" : ":" + number;
  }
  ~XServer() {
    // Guards the case that no child exists: kill with -1 would signal every process the user may
    // signal. waitpid then collects the server, so no zombie stays behind.
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }

 private:
  pid_t pid = -1;
};

// Gives what the tool wrote to standard output and reports no failure. A tool that cannot start
// gives "", which the callers read as no window or, through toInt, as 0 colours.
QString Output(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  process.waitForFinished(60000);
  return QString::fromUtf8(process.readAllStandardOutput());
}

// Starts the program on a small tree under Xvfb with its texts in language
// ("ja" or "en") and takes a screenshot of the whole screen into shot.
void ScreenshotOfTheWindow(const QString& language, const QString& shot) {
  // The skip returns from this function, which is the whole body of the tests that call it, so
  // nothing runs after it there.
  for (const char* tool : {"Xvfb", "xwininfo", "import", "convert"})
    if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " is not installed";
  // Declared before program, so it is destroyed after it: the server outlives its client even when
  // an assertion leaves early.
  XServer server;
  const std::string display = server.Start();
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";

  QTemporaryDir tree;
  // The blank in the name is on purpose, since the start below passes the path as two words.
  const QString card = tree.path() + "/my usb";
  ASSERT_TRUE(QDir().mkpath(card + "/アルバム/Abbey Road"));
  ASSERT_TRUE(QDir().mkpath(card + "/Live"));
  std::ofstream(QString(card + "/01 曲名.mp3").toStdString()).put('x');
  {
    // An ID3v1 tag: the year shows beside the folder, right-aligned.
    std::string tag(128, '\0');
    // An ID3v1 tag is the last 128 bytes of a file and begins with "TAG". The file is nothing but
    // the tag, so it needs no audio before it.
    tag.replace(0, 3, "TAG");
    // Title, artist and album take 30 bytes each after the 3 of "TAG", so the year starts at 3 +
    // 90 = 93.
    tag.replace(93, 4, "1999");
    std::ofstream(QString(card + "/Live/01 live.mp3").toStdString(), std::ios::binary) << tag;
  }
  QTemporaryDir runtime;

  QProcess program;
  QProcessEnvironment environment = ProgramEnvironment(QString::fromStdString(display), "xcb");
  // A fresh folder holds no socket, so the program cannot meet another instance on the same
  // display number, hand its path over and end without a window.
  environment.insert("XDG_RUNTIME_DIR", runtime.path());
  environment.insert("QELVO_LANG", language);
  program.setProcessEnvironment(environment);
  const QString x = QString::fromStdString(display);
  // Runs xwininfo anew at each call and looks for the title in its quotes anywhere in the window
  // tree.
  const auto windowShown = [&] { return Output("xwininfo", {"-display", x, "-root", "-tree"}).contains("\"Qelvo\""); };
  // Once, on a machine loaded by the whole suite, the program ended before
  // its window showed: a second start is given, and the first one's output
  // is kept for the record.
  bool shown = false;
  for (int start = 0; start < 2 && !shown; ++start) {
    program.start(QELVO_QT_PROGRAM, {tree.path() + "/my", "usb"});  // two words: one path
    ASSERT_TRUE(program.waitForStarted());
    // Ends for either reason, a window or a program that is gone, so the next line asks again
    // which it was.
    RunUntil([&] { return windowShown() || program.state() != QProcess::Running; }, std::chrono::seconds(60));
    shown = windowShown();
    // Only a program that has ended gets the second start. One that still runs without a window
    // has used up the wait, and start cannot be called on a running process.
    if (shown || program.state() == QProcess::Running) break;
    std::cerr << "the program ended before its window showed (exit " << program.exitCode() << "):\n"
              << program.readAllStandardError().toStdString() << "\n";
  }
  EXPECT_TRUE(shown);
  int colours = 0;
  // The window paints soon after it maps: wait until the screen shows it.
  RunUntil(
      [&] {
        // The old picture goes first. Otherwise a failed capture would leave the one of an earlier
        // try or run to be counted.
        QFile::remove(shot);
        Output("import", {"-display", x, "-window", "root", shot});
        // "%k" makes convert print the number of different colours in the picture.
        colours = Output("convert", {shot, "-format", "%k", "info:"}).trimmed().toInt();
        return colours > 16;
      },
      std::chrono::seconds(60));
  // Once more when the load, posted at start, has surely been shown.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // Replaces the picture the wait ended with. The checks below judge this last one, which is also
  // the one that stays.
  Output("import", {"-display", x, "-window", "root", shot});
  colours = Output("convert", {shot, "-format", "%k", "info:"}).trimmed().toInt();
  EXPECT_TRUE(QFile::exists(shot));
  EXPECT_GT(colours, 16) << "the screen is all but blank";
  // A program that crashed after painting could still have left a good picture.
  EXPECT_EQ(program.state(), QProcess::Running);
  program.terminate();
  program.waitForFinished(30000);
}

// The picture lies in the build folder, outside the temporary ones, so it is still there after the
// test. Each language has its own file and does not overwrite the other.
TEST(ScreenTest, WindowOnAnXServerShowsTheJapaneseMenuAndTheLoadedTree) {
  ScreenshotOfTheWindow("ja", QELVO_QT_BUILD_DIR "/qelvo-screenshot.png");
}

TEST(ScreenTest, WindowOnAnXServerShowsTheEnglishMenuAndTheLoadedTree) {
  ScreenshotOfTheWindow("en", QELVO_QT_BUILD_DIR "/qelvo-screenshot-en.png");
}

TEST(InstallTest, PutsTheProgramsIconsMetadataAndManPagesInPlace) {
  QTemporaryDir prefix;
  QProcess install;
  // Installs from the finished build folder into a throwaway prefix, so the programs must be built
  // before this test runs and the system's own folders are left alone.
  install.start(QELVO_CMAKE, {"--install", QELVO_QT_BUILD_DIR, "--prefix", prefix.path()});
  ASSERT_TRUE(install.waitForFinished(120000));
  ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
  const QString share = prefix.path() + "/share";
  const QString id = "io.github.qelvo.Qelvo";
  for (const char* program : {"qelvo", "qelvo-script"}) {
    EXPECT_TRUE(QFileInfo(prefix.path() + "/bin/" + program).isExecutable()) << program;
    // The size of a missing file is 0, so this covers both a page that is absent and one that is
    // empty.
    EXPECT_GT(QFileInfo(share + "/man/man1/" + program + ".1.gz").size(), 0) << program;
  }
  // Every size of the icon theme's list, each of its own size.
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    // One arg call fills both places of %1, so 16 gives "16x16". A picture that cannot be read has
    // the size 0x0 and fails the check below as well.
    const QImage png(share + QString("/icons/hicolor/%1x%1/apps/").arg(size) + id + ".png");
    EXPECT_EQ(png.size(), QSize(size, size)) << size;
  }
  QFile svg(share + "/icons/hicolor/scalable/apps/" + id + ".svg");
  ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
  EXPECT_TRUE(svg.readAll().contains("<svg"));
  QFile entry(share + "/applications/" + id + ".desktop");
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
  // Split into lines so that whole lines are compared: "Name=Qelvo" is not satisfied by a longer
  // name that starts the same way.
  const QStringList lines = QString::fromUtf8(entry.readAll()).split('\n');
  for (const QString& line : {QString("[Desktop Entry]"), QString("Type=Application"), QString("Name=Qelvo"),
                              QString("Exec=qelvo %f"), "Icon=" + id, QString("MimeType=inode/directory;")})
    EXPECT_TRUE(lines.contains(line)) << Utf8(line);
  QFile metainfo(share + "/metainfo/" + id + ".metainfo.xml");
  ASSERT_TRUE(metainfo.open(QIODevice::ReadOnly));
  const QByteArray xml = metainfo.readAll();
  EXPECT_TRUE(xml.contains("<id>" + id.toUtf8() + "</id>"));
  // The closing quote belongs to the text searched for, so a longer version that begins with the
  // same digits does not match. A raised version needs its own release entry for this to pass.
  EXPECT_TRUE(xml.contains("<release version=\"" QELVO_VERSION "\"")) << "the metainfo names this release";
  QFile copyright(share + "/doc/qelvo/copyright");
  ASSERT_TRUE(copyright.open(QIODevice::ReadOnly));
  EXPECT_TRUE(copyright.readAll().contains("Copyright: 2025-2027 the Qelvo authors"));
}

}  // namespace
}  // namespace qelvo_test
