// qelvo-script killed with SIGKILL at random points of quick saves on exFAT:
// afterwards the file system must be clean and every file must exist exactly
// once, at its own path or under "Qelvo_tmp", with its bytes unchanged; the
// next start, told yes, puts everything back at its own path.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fat_image.h"
#include "tests/support/script_run.h"

namespace qelvo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(SaveCrashTest, KilledQuickSaveLosesNoFile) {
  std::string why;
  if (!canMountImages(&why)) GTEST_SKIP() << why;

  // Two folders of small files, created in a shuffled order so the sort has work.
  std::mt19937 random(20240611);
  std::vector<FillEntry> entries = {{"Album/"}, {"Album/CD2/"}};
  std::map<std::string, std::string> files;  // relative to Album
  std::vector<std::string> names;
  for (int i = 0; i < 200; ++i) names.push_back("track " + std::to_string(i) + ".mp3");
  for (int i = 0; i < 40; ++i) names.push_back("CD2/part " + std::to_string(i) + ".mp3");
  std::shuffle(names.begin(), names.end(), random);
  for (const std::string& name : names) {
    files[name] = name + std::string(random() % 700, '#');
    entries.push_back({"Album/" + name, files[name]});
  }

  FatImage img = FatImage::makeExfat(64);
  img.mount();
  img.fill(entries);
  img.unmount();
  img.mount();
  const fs::path album = img.mountPoint() / "Album";
  const fs::path work = album / "Qelvo_tmp";
  const fs::path scriptFile = img.folder() / "save.script";
  std::ofstream(scriptFile) << "launch " << img.mountPoint().string()
                            << "\nwait\nselect Album\ncommand 108\nwait\ncommand 101\nwait\n";

  // Starts a save and kills it killAfter into its work (the temporary folder
  // has appeared); without killAfter lets it end. Returns how long the save
  // worked before it ended or was killed.
  auto runSave = [&](std::optional<std::chrono::milliseconds> killAfter) {
    ProcessRequest request;
    request.argv = {scriptPath(), scriptFile.string()};
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull < 0) throw std::runtime_error("cannot open /dev/null");
    const pid_t pid = startProcess(request, devNull, devNull, devNull);
    ::close(devNull);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    struct stat info;
    while (::stat(work.c_str(), &info) != 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(200us);
    const auto began = std::chrono::steady_clock::now();
    auto worked = began;
    if (killAfter) {
      std::this_thread::sleep_for(*killAfter);
      ::kill(-pid, SIGKILL);
      worked = std::chrono::steady_clock::now();
    } else {
      // The disk work ends when the temporary folder goes; the reload after
      // it is not part of the window the kills aim at.
      while (::stat(work.c_str(), &info) == 0 && std::chrono::steady_clock::now() < deadline + 20s)
        std::this_thread::sleep_for(200us);
      worked = std::chrono::steady_clock::now();
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (began >= deadline) throw std::runtime_error("the save never began");
    return std::chrono::duration_cast<std::chrono::milliseconds>(worked - began);
  };

  // After every round: a clean file system, every file once with its bytes,
  // nothing else anywhere. Returns whether the save had been cut off.
  auto checkDisk = [&](bool workAllowed) {
    img.unmount();
    const CheckResult check = img.check();
    EXPECT_TRUE(check.clean) << check.output;
    img.mount();
    std::map<std::string, int> copies;
    for (const auto& e : fs::recursive_directory_iterator(img.mountPoint())) {
      if (e.is_directory()) continue;
      std::string rel = e.path().lexically_relative(album).string();
      if (workAllowed && rel.rfind("Qelvo_tmp/", 0) == 0) rel = rel.substr(10);
      EXPECT_TRUE(files.count(rel)) << "unexpected file " << e.path();
      EXPECT_EQ(ReadBytes(e.path()), files[rel]) << e.path();
      ++copies[rel];
    }
    for (const auto& [rel, bytes] : files) EXPECT_EQ(copies[rel], 1) << rel;
    EXPECT_TRUE(fs::is_directory(album / "CD2") || (workAllowed && fs::is_directory(work / "CD2")));
  };
  auto verify = [&]() {
    checkDisk(true);
    if (!fs::exists(work)) return false;
    // The next start finds the work folder and, told yes, puts it right.
    const ScriptResult again = runScript("answer yes\nlaunch " + img.mountPoint().string() + "\nwait\nstatus\n");
    const auto asked = again.records("message");
    EXPECT_EQ(asked.size(), 1u) << again.describe();
    if (!asked.empty()) {
      EXPECT_EQ(asked[0][1], "question");
    }
    EXPECT_EQ(statusText(again, 0).value_or(""),
              "前回の保存で止まっていた項目を元の場所に戻しました　並び順を確かめて、もう一度保存してください");
    EXPECT_FALSE(fs::exists(work));
    checkDisk(false);
    return true;
  };

  // A save left to end shows how long the work takes on this machine; the
  // kills then come at random points inside it, at most 300 ms in.
  const auto whole = runSave(std::nullopt);
  EXPECT_FALSE(verify()) << "a save left alone did not finish";
  // A kill that comes after the save has ended proves nothing, so the window
  // the kills aim at shrinks after each such miss (a loaded machine makes
  // one save slower than another); rounds go on until enough kills landed.
  int window = static_cast<int>(std::min<int64_t>(300, whole.count()));
  int interrupted = 0;
  const int wanted = 4;
  const int maxRounds = 20;
  for (int round = 0; round < maxRounds && interrupted < wanted; ++round) {
    const int delay = std::uniform_int_distribution<int>(0, window)(random);
    SCOPED_TRACE("round " + std::to_string(round) + ", killed " + std::to_string(delay) + " ms into the save");
    runSave(std::chrono::milliseconds(delay));
    if (verify()) {
      ++interrupted;
    } else {
      window = std::max(1, window * 2 / 3);
    }
  }
  // The kills did land inside saves, or the test proved nothing.
  EXPECT_GE(interrupted, wanted);
}

}  // namespace
}  // namespace qelvo::test
