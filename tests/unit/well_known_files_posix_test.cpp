// The files the program finds by a well-known path (its settings, its
// collator cache) are read only when they are regular files of a sane size;
// anything else in their place is passed over without waiting.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/posix/regular_file.h"
#include "platform/settings.h"
#include "tests/support/script_run.h"

namespace fs = std::filesystem;

namespace {

using qelvo::test::ScriptOptions;
using qelvo::test::ScriptResult;
using qelvo::test::runScript;

class WellKnownFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qelvo-known-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    fs::create_directories(folder / "music");
    std::ofstream(folder / "music" / "b.mp3") << "b";
    std::ofstream(folder / "music" / "a.mp3") << "a";
  }
  void TearDown() override { fs::remove_all(folder); }

  // A start that loads a folder (its names are compared: the collator is
  // opened) and shows the sort options as read from the settings.
  ScriptResult Start(const fs::path& settings, const fs::path& cacheHome) {
    ScriptOptions options;
    options.env = {"QELVO_CONFIG=" + settings.string(), "XDG_CACHE_HOME=" + cacheHome.string()};
    options.timeout = std::chrono::seconds(30);  // a start that waits fails here, not the suite
    return runScript("launch " + (folder / "music").string() + "\nwait\ncommand 131\nrows\n", options);
  }

  static std::vector<std::string> Dialog(const ScriptResult& result) {
    const auto dialogs = result.records("dialog");
    return dialogs.empty() ? std::vector<std::string>{} : dialogs.front();
  }

  fs::path folder;
};

// What can stand where a file is looked for, made at path.
struct StandIn {
  const char* name;
  std::function<void(const fs::path&)> make;
};

const std::vector<StandIn>& StandIns() {
  static const std::vector<StandIn> standIns = {
      {"fifo", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
      {"sparse 3 GB file",
       [](const fs::path& path) {
         std::ofstream(path) << "[Sort]\nnumbers=true\n";
         fs::resize_file(path, std::uintmax_t{3} << 30);
       }},
      {"link to a fifo",
       [](const fs::path& path) {
         const fs::path fifo = path.string() + ".fifo";
         ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
         fs::create_symlink(fifo, path);
       }},
      {"character device", [](const fs::path& path) { fs::create_symlink("/dev/zero", path); }},
  };
  return standIns;
}

TEST_F(WellKnownFiles, SettingsThatAreNoRegularFileGiveTheDefaultsPromptlyAndStayUntouched) {
  const ScriptResult baseline = Start(folder / "none" / "qelvo.conf", folder / "cache");
  ASSERT_TRUE(baseline.process.ok()) << baseline.describe();
  ASSERT_FALSE(Dialog(baseline).empty()) << baseline.describe();
  for (const StandIn& standIn : StandIns()) {
    SCOPED_TRACE(standIn.name);
    const fs::path settings = folder / (std::string("settings ") + standIn.name);
    standIn.make(settings);
    const auto before = fs::symlink_status(settings).type();
    const ScriptResult result = Start(settings, folder / "cache");
    EXPECT_FALSE(result.process.timedOut) << "the start waited on the settings";
    EXPECT_EQ(result.exitCode(), 0) << result.describe();
    EXPECT_EQ(Dialog(result), Dialog(baseline)) << result.describe();
    EXPECT_EQ(result.records("row").size(), 2u) << result.describe();
    // Nothing is written over what stands there: it is the user's.
    EXPECT_EQ(fs::symlink_status(settings).type(), before);
    setenv("QELVO_CONFIG", settings.c_str(), 1);
    char16_t value[16];
    EXPECT_EQ(ReadSetting(u"Sort/numbers", value, 16), 0);
    EXPECT_EQ(WriteSetting(u"Sort/numbers", u"true"), 0);
    unsetenv("QELVO_CONFIG");
    EXPECT_EQ(fs::symlink_status(settings).type(), before);
  }
}

TEST_F(WellKnownFiles, ACollatorCacheThatIsNoRegularFileIsRebuiltPromptly) {
  // The first start writes the cache: one file, whose name this start chose.
  const fs::path cacheHome = folder / "cache";
  const ScriptResult first = Start(folder / "none.conf", cacheHome);
  ASSERT_TRUE(first.process.ok()) << first.describe();
  std::vector<fs::path> written;
  for (const auto& entry : fs::directory_iterator(cacheHome / "qelvo")) written.push_back(entry.path());
  ASSERT_EQ(written.size(), 1u);
  const fs::path cache = written.front();
  const auto goodSize = fs::file_size(cache);
  for (const StandIn& standIn : StandIns()) {
    SCOPED_TRACE(standIn.name);
    fs::remove(cache);
    standIn.make(cache);
    const ScriptResult result = Start(folder / "none.conf", cacheHome);
    EXPECT_FALSE(result.process.timedOut) << "the start waited on the cache";
    EXPECT_EQ(result.exitCode(), 0) << result.describe();
    const auto rows = result.records("row");
    ASSERT_EQ(rows.size(), 2u) << result.describe();
    // Built anew and written over what stood there.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(cache))) << "not rebuilt";
    EXPECT_EQ(fs::file_size(cache), goodSize);
    fs::remove(cache.string() + ".fifo");
  }
}

TEST(ReadRegularFile, ReadsOnlyARegularFileUpToTheBound) {
  char pattern[] = "/tmp/qelvo-regular-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path folder = pattern;
  std::ofstream(folder / "small") << "four";
  std::ofstream(folder / "large") << "seven b";
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0644), 0);
  // A writer holds the FIFO open with bytes in it: an open that should not
  // happen cannot wait, and a read that should not happen would get them.
  const int writer = ::open((folder / "fifo").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "fifo", 4), 4);
  fs::create_directory(folder / "folder");
  fs::create_symlink(folder / "small", folder / "link to small");
  fs::create_symlink(folder / "fifo", folder / "link to fifo");
  fs::create_symlink(folder / "gone", folder / "dangling");
  struct Case {
    const char* name;
    RegularFileRead read;
    std::string bytes;
  };
  const Case cases[] = {
      {"small", RegularFileRead::Read, "four"},
      {"link to small", RegularFileRead::Read, "four"},
      {"large", RegularFileRead::Refused, ""},  // one byte past the bound
      {"fifo", RegularFileRead::Refused, ""},
      {"link to fifo", RegularFileRead::Refused, ""},
      {"folder", RegularFileRead::Refused, ""},
      {"dangling", RegularFileRead::Refused, ""},
      {"missing", RegularFileRead::Missing, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = {'x'};
    EXPECT_EQ(ReadRegularFile((folder / c.name).string(), 6, &bytes), c.read);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes);
  }
  char left[8];
  EXPECT_EQ(::read(writer, left, sizeof left), 4) << "the FIFO was read";
  ::close(writer);
  fs::remove_all(folder);
}

}  // namespace
