// Numbering for index-addressed players (commands 133 and 134) on real exFAT
// and FAT32 drives through qelvo-script: names by place with their bytes
// kept and their order on disk read back by a reader that is not ours, a
// clash refused, and a numbering killed at several points put right at the
// next load.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fat_image.h"
#include "tests/support/require_images.h"
#include "tests/support/script_run.h"
#include "tests/support/tree_read.h"

namespace qelvo::test {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using Files = std::map<std::string, std::string>;  // path below the root -> bytes

Files ReadFiles(const fs::path& root) {
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = ReadBytes(entry.path());
  return files;
}

std::string Padded(int number) {
  std::string text = std::to_string(number);
  while (text.size() < 3) text = "0" + text;
  return text;
}

// The folder's files on disk, folders left out, in their order there.
Names FilesOnDisk(const DiskOrder& order, const std::string& folder) {
  Names files;
  for (const std::string& name : order.at(folder))
    if (!order.count(folder + name + "/")) files.push_back(name);
  return files;
}

class NumberingTest : public ::testing::TestWithParam<FsKind> {
 protected:
  void SetUp() override {
    REQUIRE_IMAGES();
  }

  // The names and the rest each takes its bytes from: the name after the
  // number, and what the bytes are.
  struct Named {
    std::string name, rest;
  };
  std::vector<Named> Album() const {
    std::vector<Named> album = {{"b.mp3", "b.mp3"},        {"03 - a.mp3", "a.mp3"},
                                {"007_c.mp3", "c.mp3"},    {"12. d.mp3", "d.mp3"},
                                {"001.mp3", ".mp3"},       {"1999 Live.mp3", "1999 Live.mp3"}};
    if (GetParam() == FsKind::exfat) album.push_back({"曲 名.mp3", "曲 名.mp3"});  // fusefat: ASCII names only
    return album;
  }

  void Fill() {
    image_.emplace(FatImage::make(GetParam(), GetParam() == FsKind::exfat ? 16 : 0));
    std::vector<FillEntry> entries = {{"F/"}, {"F/Sub/"}, {"F/Sub/keep.mp3", "keep"}};
    for (const Named& each : Album()) entries.push_back({"F/" + each.name, "bytes of " + each.rest});
    image_->mount();
    image_->fill(entries);
    image_->unmount();
  }

  // before: lines ahead of the load (answers to what the load asks).
  ScriptResult Run(const std::string& script, const std::vector<std::string>& env = {}, const std::string& before = "") {
    image_->mount();
    std::vector<std::string> all = {"QELVO_LANG=en"};
    all.insert(all.end(), env.begin(), env.end());
    ScriptResult run =
        runScript(before + "launch " + image_->mountPoint().string() + "\nwait\n" + script, ScriptOptions{{}, all});
    files_ = ReadFiles(image_->mountPoint());
    image_->unmount();
    const CheckResult check = image_->check();
    EXPECT_TRUE(check.clean) << check.output;
    return run;
  }

  // Every file's bytes, once, under the names expected from its rest.
  void ExpectNamesAndBytes(bool numbered) {
    const Names onDisk = FilesOnDisk(image_->readOrder(), "/F/");
    ASSERT_EQ(onDisk.size(), Album().size()) << ::testing::PrintToString(onDisk);
    std::set<std::string> rests;
    for (size_t place = 0; place < onDisk.size(); ++place) {
      const std::string& name = onDisk[place];
      // A name that is only a number keeps its number when they come off.
      const bool onlyNumber = name.size() == 7 && name.substr(3) == ".mp3";
      std::string rest = onlyNumber ? ".mp3" : name;
      if (numbered) {
        ASSERT_EQ(name.substr(0, 3), Padded(static_cast<int>(place) + 1)) << name << " at place " << place + 1;
        rest = name.substr(onlyNumber ? 3 : 4);
      }
      EXPECT_EQ(files_.at("F/" + name), "bytes of " + rest) << name;
      rests.insert(rest);
    }
    std::set<std::string> wanted;
    for (const Named& each : Album()) wanted.insert(each.rest);
    EXPECT_EQ(rests, wanted);
    EXPECT_EQ(files_.at("F/Sub/keep.mp3"), "keep") << "a subfolder's file is not the selected folder's";
    EXPECT_EQ(files_.size(), Album().size() + 1) << "nothing more, nothing less";
  }

  std::optional<FatImage> image_;
  Files files_;
};

TEST_P(NumberingTest, NumbersGoOnByPlaceAndComeOffKeepingBytesAndOrder) {
  Fill();
  const ScriptResult numbered = Run("select F\nanswer yes\ncommand 133\nwait\nstatus\n");
  const auto questions = numbered.records("message");
  ASSERT_EQ(questions.size(), 1u) << numbered.describe();
  EXPECT_EQ(unescapeText(questions[0][2]).rfind("Rename these " + std::to_string(Album().size()) + " entries", 0), 0u)
      << questions[0][2];
  EXPECT_EQ(statusText(numbered, 0).value_or("").rfind("Saved", 0), 0u) << numbered.describe();
  ExpectNamesAndBytes(true);

  // Again: every name already starts with its number; nothing to do.
  const ScriptResult again = Run("select F\ncommand 133\nwait\n");
  ASSERT_EQ(again.records("message").size(), 1u) << again.describe();
  EXPECT_EQ(unescapeText(again.records("message")[0][2]), "No name needs to change.");

  const ScriptResult removed = Run("select F\nanswer yes\ncommand 134\nwait\n");
  ASSERT_EQ(removed.records("message").size(), 1u) << removed.describe();
  ExpectNamesAndBytes(false);
}

TEST_P(NumberingTest, NoChangesNothing) {
  Fill();
  const DiskOrder before = image_->readOrder();
  const ScriptResult run = Run("select F\nanswer no\ncommand 133\nwait\n");
  ASSERT_EQ(run.records("message").size(), 1u) << run.describe();
  EXPECT_EQ(image_->readOrder(), before);
}

TEST_P(NumberingTest, ANameThatExistsIsRefusedAndNothingChanges) {
  image_.emplace(FatImage::make(GetParam(), GetParam() == FsKind::exfat ? 16 : 0));
  image_->mount();
  image_->fill({{"F/"}, {"F/001 x.mp3", "numbered"}, {"F/x.mp3", "plain"}});
  image_->unmount();
  const DiskOrder before = image_->readOrder();
  const ScriptResult run = Run("select F\nanswer yes\ncommand 134\nwait\n");
  const auto messages = run.records("message");
  ASSERT_EQ(messages.size(), 1u) << run.describe();
  EXPECT_EQ(messages[0][1], "warning");
  EXPECT_EQ(unescapeText(messages[0][2]), "The name x.mp3 exists already, so nothing was renamed.");
  EXPECT_EQ(image_->readOrder(), before);
  EXPECT_EQ(files_, (Files{{"F/001 x.mp3", "numbered"}, {"F/x.mp3", "plain"}}));
}

// Under the index rules, from the root: the root's folders are numbered too.
// exfat-fuse renames a folder whole; fusefat would leave it empty, so there
// the numbering is refused before anything is renamed.
TEST_P(NumberingTest, TheWholeTreeWithItsFoldersOrRefusedWhereFoldersCannotBeRenamed) {
  image_.emplace(FatImage::make(GetParam(), GetParam() == FsKind::exfat ? 16 : 0));
  image_->mount();
  image_->fill({{"B/"}, {"B/y.mp3", "by"}, {"B/x.mp3", "bx"}, {"A/"}, {"A/z.mp3", "az"}});
  image_->unmount();
  const DiskOrder before = image_->readOrder();
  const ScriptResult run = Run("set player index\nselect .\nanswer yes\ncommand 133\nwait\nstatus\n");
  const auto messages = run.records("message");
  ASSERT_EQ(messages.size(), 1u) << run.describe();
  if (GetParam() == FsKind::fat32) {
    EXPECT_EQ(messages[0][1], "warning");
    EXPECT_EQ(unescapeText(messages[0][2]), "The driver of this drive loses what a folder holds when the folder in " +
                                                image_->mountPoint().string() + " is renamed, so nothing was renamed.");
    EXPECT_EQ(image_->readOrder(), before);
    EXPECT_EQ(files_, (Files{{"B/y.mp3", "by"}, {"B/x.mp3", "bx"}, {"A/z.mp3", "az"}}));
    return;
  }
  EXPECT_EQ(statusText(run, 0).value_or("").rfind("Saved", 0), 0u) << run.describe();
  const DiskOrder after = image_->readOrder();
  EXPECT_EQ(after.at("/"), (Names{"01 B", "02 A"}));
  EXPECT_EQ(after.at("/01 B/"), (Names{"001 y.mp3", "002 x.mp3"}));
  EXPECT_EQ(after.at("/02 A/"), (Names{"001 z.mp3"}));
  EXPECT_EQ(files_, (Files{{"01 B/001 y.mp3", "by"}, {"01 B/002 x.mp3", "bx"}, {"02 A/001 z.mp3", "az"}}));
}

// Killed before the journal, in the first pass, between the passes, in the
// second pass and in the save after them: the next load finishes the
// numbering (and the save), every file is there once with its bytes.
TEST_P(NumberingTest, ANumberingKilledIsFinishedAtTheNextLoad) {
  Fill();
  const fs::path pristine = image_->folder() / "pristine.img";
  fs::copy_file(image_->image(), pristine);
  const fs::path trace = image_->folder() / "trace";
  const std::string script = "select F\nanswer yes\ncommand 133\nwait\n";
  const std::vector<std::string> shim = {"LD_PRELOAD=" + std::string(QELVO_KILL_SHIM),
                                         "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
  std::vector<std::string> traced = shim;
  traced.push_back("QELVO_KILL_TRACE=" + trace.string());
  Run(script, traced);
  // The names in F before and after a whole numbering.
  const auto albumNames = [this] {
    std::set<std::string> names;
    for (const auto& [path, content] : files_)
      if (path.rfind("F/", 0) == 0 && path.find('/', 2) == std::string::npos) names.insert(path.substr(2));
    return names;
  };
  const std::set<std::string> numberedNames = albumNames();
  std::set<std::string> plainNames;
  for (const Named& each : Album()) plainNames.insert(each.name);
  ASSERT_NE(numberedNames, plainNames);
  std::vector<long> toTemp, fromTemp, journal;
  std::set<std::string> seen;
  bool saveBegun = false;
  long last = 0;
  {
    std::istringstream lines(ReadBytes(trace));
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      long number = 0;
      std::string call, path;
      fields >> number >> call;
      std::getline(fields, path);
      last = number;
      // A move may be tried twice (exfat-fuse refuses renameat2): its first call counts.
      const bool firstTry = !seen.count(path);
      seen.insert(path);
      if (path.find("Qelvo_tmp") != std::string::npos) saveBegun = true;
      if (call.rfind("rename", 0) == 0 && firstTry && path.find("/F/") != std::string::npos && !saveBegun)
        (path.find("Qelvo_n") != std::string::npos ? toTemp : fromTemp).push_back(number);
      if (path.find("Qelvo_number.journal") != std::string::npos) journal.push_back(number);
    }
  }
  ASSERT_EQ(toTemp.size(), Album().size()) << ReadBytes(trace);
  ASSERT_EQ(fromTemp.size(), Album().size()) << ReadBytes(trace);
  ASSERT_FALSE(journal.empty());
  // Before the journal, in the first pass, at the journal's rewrite between
  // the passes, in the second pass, and late in the save after them.
  const std::vector<long> points = {journal.front(), toTemp[0], toTemp[2], toTemp.back() + 1,
                                    fromTemp[0], fromTemp[3], last - 2};
  int cutInTheRenames = 0;
  for (long k : points) {
    SCOPED_TRACE("killed before change " + std::to_string(k) + " of " + std::to_string(last));
    fs::copy_file(pristine, image_->image(), fs::copy_options::overwrite_existing);
    std::vector<std::string> cut = shim;
    cut.push_back("QELVO_KILL_AT=" + std::to_string(k));
    const ScriptResult killed = Run(script, cut);
    EXPECT_NE(killed.exitCode(), 0) << "not cut off";
    bool tempNamesLeft = false;
    for (const auto& [path, content] : files_) tempNamesLeft = tempNamesLeft || path.find("Qelvo_n") != std::string::npos;
    // The load offers to put it right; yes to each question it asks.
    const ScriptResult next = Run("status\n", {}, "answer yes\nanswer yes\n");
    std::multiset<std::string> bytes;
    for (const auto& [path, content] : files_) {
      EXPECT_EQ(path.find("Qelvo_"), std::string::npos) << path << " left: " << next.describe();
      bytes.insert(content);
    }
    std::multiset<std::string> wanted = {"keep"};
    for (const Named& each : Album()) wanted.insert("bytes of " + each.rest);
    EXPECT_EQ(bytes, wanted) << "every file once, whole: " << next.describe();
    // All old, or all new: a numbering cut in its renames is finished.
    const std::set<std::string> names = albumNames();
    EXPECT_TRUE(names == plainNames || names == numberedNames) << ::testing::PrintToString(names);
    if (tempNamesLeft) EXPECT_EQ(names, numberedNames);
    if (tempNamesLeft) {
      ++cutInTheRenames;
      EXPECT_EQ(statusText(next, 0).value_or(""), "The cut-off numbering was finished. Check the order and save it.")
          << next.describe();
    }
    // A numbering now leaves them numbered by place.
    Run(script);
    ExpectNamesAndBytes(true);
  }
  EXPECT_GE(cutInTheRenames, 3) << "the points fell among the renames";
}

INSTANTIATE_TEST_SUITE_P(Drives, NumberingTest, ::testing::Values(FsKind::exfat, FsKind::fat32),
                         [](const auto& info) { return std::string(fsName(info.param)); });

}  // namespace
}  // namespace qelvo::test
