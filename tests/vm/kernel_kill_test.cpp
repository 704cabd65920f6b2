// A quick save on the kernel's own vfat (-o utf8) and exfat drivers, cut
// off at points spread over it: by SIGKILL (the kernel keeps what was
// written), and by powering the VM off (what the kernel still held is
// lost). The next start, told yes, puts it right: every file at its path
// with its bytes, no work folder or journal left, fsck clean, and each
// folder in the old order or the new one.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/kernel_vm.h"

namespace qelvo::test {
namespace {

const std::vector<std::string> kFolders = {".", "Album", "Album/CD2"};
constexpr int kKillPoints = 6;

std::string Quote(const std::string& text) { return "'" + text + "'"; }

// Shell functions shared by the runs: restore (the target from the
// pristine copy on the second disk, then mounted fresh), listing and sums.
std::string Functions(const KernelDriver& c) {
  std::string s = "set -e\nmkdir -p /mnt/t\n";
  s += "restore() { umount /mnt/t 2>/dev/null || true; dd if=/dev/vdb of=/dev/vda bs=1M 2>/dev/null; sync; mount -t " +
       std::string(c.mountType) + " /dev/vda /mnt/t; }\n";
  s += "listing() { for f in";
  for (const std::string& f : kFolders) s += " " + Quote(f);
  s += "; do ls -f \"/mnt/t/$f\" | sed \"s|^|$1 $f\t|\"; done; }\n";
  s += "sums() { (cd /mnt/t && find . -type f | LC_ALL=C sort | while read -r f; do echo \"SUM $1 $(md5sum <\"$f\" | cut -c1-32) $f\"; done); }\n";
  s += "remount() { umount /mnt/t; mount -t " + std::string(c.mountType) + " /dev/vda /mnt/t; }\n";
  s += "save() { printf 'launch /mnt/t\\nwait\\nselect Album\\ncommand 108\\nwait\\nselect Album/CD2\\ncommand 108\\nwait\\n"
       "select Album\\ncommand 101\\nwait\\n' | env LD_PRELOAD=" QELVO_KILL_SHIM
       " ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 \"$@\" " QELVO_SCRIPT_PATH " >/dev/null 2>&1; }\n";
  // Puts right what a cut-off save left, and reports what it finds.
  s += "recover() { echo \"LEFTBEFORE $1 $(find /mnt/t -name 'Qelvo_tmp*' | wc -l)\"\n"
       "  printf 'answer yes\\nlaunch /mnt/t\\nwait\\nstatus\\n' | " QELVO_SCRIPT_PATH " | sed \"s|^|REC $1 |\"\n"
       "  umount /mnt/t\n  if " + std::string(c.fsck) + " /dev/vda >/mnt/fsck 2>&1; then echo \"FSCK $1 ok\"; else echo \"FSCK $1 bad\"; fi\n"
       "  sed \"s|^|FSCKOUT $1 |\" /mnt/fsck\n"
       "  mount -t " + std::string(c.mountType) + " /dev/vda /mnt/t\n  listing \"L$1\"\n  sums \"S$1\"\n"
       "  find /mnt/t -name 'Qelvo_tmp*' | sed \"s|^|LEFT $1 |\"\n  find /mnt/t -name 'QLVP*' | sed \"s|^|LEFT $1 |\"; }\n";
  return s;
}

// Fills the target in a shuffled order and keeps it on the second disk.
std::string FillScript(const KernelDriver& c) {
  std::string s = Functions(c) + "mount -t " + std::string(c.mountType) + " /dev/vda /mnt/t\ncd /mnt/t\n";
  s += "echo b >'b root.txt'\nmkdir Album Album/CD2\n";
  s += "for n in 7 3 'zz 最後の曲' 11 1 9 'a とても長い名前の曲' 5 2 10 8 4 6 0; do echo \"track $n\" >\"Album/track $n.mp3\"; done\n";
  s += "for n in 3 1 '二枚目の長い名前' 2; do echo \"part $n\" >\"Album/CD2/part $n.mp3\"; done\n";
  s += "head -c 300000 /dev/urandom >'Album/track 12.mp3'\necho a >'a root.txt'\ncd /\numount /mnt/t\n";
  s += "dd if=/dev/vda of=/dev/vdb bs=1M 2>/dev/null\nsync\nrestore\nlisting OLD\nsums BEFORE\n";
  return s;
}

// Saves once whole (counting its changes) and at the kill points.
std::string KillScript(const KernelDriver& c) {
  std::string s = FillScript(c);
  s += "save QELVO_KILL_COUNT=/mnt/count\nremount\nlisting NEW\ntotal=$(cat /mnt/count)\necho \"TOTAL $total\"\n";
  s += "for j in $(seq 0 " + std::to_string(kKillPoints - 1) + "); do k=$((1 + (total - 1) * j / " +
       std::to_string(kKillPoints - 1) + "))\n  restore\n  save QELVO_KILL_AT=$k || true\n  recover $k\ndone\numount /mnt/t\n";
  return s;
}

// Saves once whole, listing its flushes: "FLUSH <changes before it> <call> <path>".
std::string FlushesScript(const KernelDriver& c) {
  return FillScript(c) + "save QELVO_KILL_TRACE=/mnt/trace QELVO_KILL_COUNT=/mnt/count\nremount\nlisting NEW\n"
                         "echo \"TOTAL $(cat /mnt/count)\"\n"
                         "grep -E '^[0-9]+ (syncfs|fsync|fdatasync) ' /mnt/trace | sed 's|^|FLUSH |'\numount /mnt/t\n";
}

// The save powered off at change k; what reached the disk stays on vda.
std::string PowerOffScript(const KernelDriver& c, long k) {
  return Functions(c) + "restore\nsave QELVO_KILL_AT=" + std::to_string(k) + " QELVO_KILL_HOW=poweroff\necho NOT CUT\n";
}

std::string RecoverScript(const KernelDriver& c, const std::string& label) {
  return Functions(c) + "mount -t " + std::string(c.mountType) + " /dev/vda /mnt/t\nrecover " + label + "\numount /mnt/t\n";
}

using Listing = std::map<std::string, std::vector<std::string>>;  // folder -> names in listed order

struct Parsed {
  std::map<std::string, Listing> listings;                          // "OLD", "NEW", "L<k>"
  std::map<std::string, std::map<std::string, std::string>> sums;  // "BEFORE", "S<k>": path -> md5
  std::map<std::string, std::string> fsck;                         // k -> ok | bad
  std::map<std::string, std::string> fsckOutput;                   // k -> what it said
  std::map<std::string, std::vector<std::string>> left, warnings, statuses;
  std::map<std::string, int> leftBefore;
  long total = 0;
  std::vector<std::pair<long, std::string>> flushes;  // changes before each flush, and the flush
};

Parsed Parse(const std::string& output) {
  Parsed p;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::string word, k;
    in >> word;
    const size_t tab = line.find('\t');
    if (tab != std::string::npos && word.find_first_of("\t") == std::string::npos &&
        (word == "OLD" || word == "NEW" || (word.size() > 1 && word[0] == 'L' && isdigit(word[1])))) {
      const std::string folder = line.substr(word.size() + 1, tab - word.size() - 1);
      const std::string name = line.substr(tab + 1);
      if (name != "." && name != "..") p.listings[word][folder].push_back(name);
    } else if (word == "SUM") {
      std::string where, md5, path;
      in >> where >> md5;
      std::getline(in, path);
      p.sums[where][path.substr(1)] = md5;
    } else if (word == "FSCK") {
      std::string verdict;
      in >> k >> verdict;
      p.fsck[k] = verdict;
    } else if (word == "FSCKOUT") {
      in >> k;
      std::string rest;
      std::getline(in, rest);
      p.fsckOutput[k] += rest.substr(rest.empty() ? 0 : 1) + "\n";
    } else if (word == "LEFT") {
      in >> k;
      p.left[k].push_back(line);
    } else if (word == "LEFTBEFORE") {
      int count = 0;
      in >> k >> count;
      p.leftBefore[k] = count;
    } else if (word == "FLUSH") {
      long before = 0;
      std::string rest;
      in >> before;
      std::getline(in, rest);
      p.flushes.emplace_back(before, rest);
    } else if (word == "TOTAL") {
      in >> p.total;
    } else if (word == "REC") {
      in >> k;
      const std::string record = line.substr(line.find(' ', 4) + 1);
      if (record.rfind("message\t", 0) == 0 && record.rfind("message\tquestion", 0) != 0) p.warnings[k].push_back(record);
      if (record.rfind("status\t0\t", 0) == 0) p.statuses[k].push_back(record.substr(9));
    }
  }
  return p;
}

// After a power cut vfat keeps its volume marked dirty (the dirty bit, and
// the state byte at offset 65 of the boot sector that its backup lacks)
// until a check clears it: fsck's only complaint then. Anything else is a fault.
bool OnlyTheDirtyMark(const std::string& output) {
  std::istringstream lines(output);
  bool dirty = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Dirty bit is set.", 0) == 0) {
      dirty = true;
    } else if (!(line.empty() || line.rfind("fsck.fat ", 0) == 0 ||
                 line == "There are differences between boot sector and its backup." ||
                 line.rfind("This is mostly harmless.", 0) == 0 || line == "  65:01/00" ||
                 line == "  Not automatically fixing this." || line == " Automatically removing dirty bit." ||
                 line == "Leaving filesystem unchanged." || line.find(" files, ") != std::string::npos)) {
      return false;
    }
  }
  return dirty;
}

// What every put-right run must show.
void ExpectPutRight(const Parsed& p, const std::string& k, const Listing& oldOrder, const Listing& newOrder,
                    const std::map<std::string, std::string>& before, bool powerCut = false) {
  SCOPED_TRACE("cut off before change " + k);
  const std::string said = p.fsckOutput.count(k) ? p.fsckOutput.at(k) : "";
  const bool clean = p.fsck.count(k) && (p.fsck.at(k) == "ok" || (powerCut && OnlyTheDirtyMark(said)));
  EXPECT_TRUE(clean) << said;
  EXPECT_EQ(p.left.count(k), 0u) << p.left.at(k).front();
  EXPECT_EQ(p.warnings.count(k), 0u) << p.warnings.at(k).front();
  ASSERT_EQ(p.sums.count("S" + k), 1u);
  EXPECT_EQ(p.sums.at("S" + k), before);
  ASSERT_EQ(p.listings.count("L" + k), 1u);
  const Listing& listed = p.listings.at("L" + k);
  for (const std::string& f : kFolders) {
    const std::vector<std::string>& names = listed.count(f) ? listed.at(f) : std::vector<std::string>{};
    EXPECT_TRUE(names == oldOrder.at(f) || names == newOrder.at(f)) << "folder " << f << " is in neither order";
  }
}

class KernelKillTest : public ::testing::TestWithParam<KernelDriver> {};

// A target image the driver made and an empty pristine one beside it, in a new folder.
struct KillImages {
  std::string dir, target, pristine;
};

void MakeKillImages(const KernelDriver& c, const std::string& pattern, KillImages* images) {
  std::string dir = pattern;
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  *images = {dir, dir + "/target.img", dir + "/pristine.img"};
  int status = -1;
  CaptureCommand("truncate -s 40M " + images->target + " " + images->pristine + " && " + c.mkfs + " " +
                     images->target + " >/dev/null 2>&1",
                 &status);
  ASSERT_EQ(status, 0) << c.mkfs;
}

// The first run's listings and sums: a save of the whole fixture that changed its order.
void CheckFirstRun(const KernelVmResult& run, const Parsed& p) {
  ASSERT_EQ(run.exitCode, 0) << run.output;
  ASSERT_GT(p.total, 30) << run.output;
  ASSERT_NE(p.listings.at("OLD").at("Album"), p.listings.at("NEW").at("Album")) << "the sort changed nothing";
  ASSERT_EQ(p.sums.at("BEFORE").size(), 21u) << run.output;
}

// Cuts the power before change k of the first run's save, starts again and
// checks that the next load put it right.
void CutPowerBeforeChange(const KernelDriver& c, const KillImages& images, const Parsed& p, long k,
                          const std::string& what) {
  const std::string label = std::to_string(k);
  const KernelVmResult cut = RunInKernelVm({images.target, images.pristine}, PowerOffScript(c, k), 300);
  EXPECT_EQ(cut.output.find("NOT CUT"), std::string::npos) << "the power cut did not come before change " << k;
  const KernelVmResult again = RunInKernelVm({images.target, images.pristine}, RecoverScript(c, label), 300);
  ASSERT_EQ(again.exitCode, 0) << again.output;
  const Parsed q = Parse(again.output);
  std::cout << c.name << " " << what << " " << k << " of " << p.total << ": "
            << (q.leftBefore.count(label) ? q.leftBefore.at(label) : -1) << " traces of the save left; "
            << (q.statuses.count(label) ? q.statuses.at(label).back() : "") << "\n";
  ExpectPutRight(q, label, p.listings.at("OLD"), p.listings.at("NEW"), p.sums.at("BEFORE"), true);
}

TEST_P(KernelKillTest, ACutOffQuickSaveIsPutRightOnTheNextStart) {
  REQUIRE_KERNEL_VM();
  const KernelDriver& c = GetParam();
  KillImages images;
  ASSERT_NO_FATAL_FAILURE(MakeKillImages(c, "/tmp/qelvo-kill-XXXXXX", &images));

  const KernelVmResult run = RunInKernelVm({images.target, images.pristine}, KillScript(c), 600);
  const Parsed p = Parse(run.output);
  ASSERT_NO_FATAL_FAILURE(CheckFirstRun(run, p));
  int cutMidway = 0;
  for (const auto& [k, count] : p.leftBefore) {
    ExpectPutRight(p, k, p.listings.at("OLD"), p.listings.at("NEW"), p.sums.at("BEFORE"));
    if (count > 0) ++cutMidway;
  }
  EXPECT_EQ(p.leftBefore.size(), static_cast<size_t>(kKillPoints)) << run.output;
  EXPECT_GE(cutMidway, kKillPoints - 2) << "most kills must land inside the save";

  // Power cuts at two points: what the kernel had not written is lost.
  for (const long k : {p.total * 2 / 5, p.total * 3 / 4})
    CutPowerBeforeChange(c, images, p, k, "power cut before change");
  std::filesystem::remove_all(images.dir);
}

// The power cut right after each flush of the save, before its next
// change: the state on disk is what that flush made durable, and the next
// start puts each of them right.
TEST_P(KernelKillTest, APowerCutAfterEachFlushIsPutRight) {
  REQUIRE_KERNEL_VM();
  const KernelDriver& c = GetParam();
  KillImages images;
  ASSERT_NO_FATAL_FAILURE(MakeKillImages(c, "/tmp/qelvo-flushcut-XXXXXX", &images));

  const KernelVmResult run = RunInKernelVm({images.target, images.pristine}, FlushesScript(c), 300);
  const Parsed p = Parse(run.output);
  ASSERT_NO_FATAL_FAILURE(CheckFirstRun(run, p));
  // The journal flushed before the first move, the clean-up before the journal goes.
  ASSERT_GE(p.flushes.size(), 4u) << run.output;
  std::set<long> cuts;
  for (const auto& [changes, flush] : p.flushes)
    if (changes < p.total) cuts.insert(changes + 1);
  EXPECT_GE(cuts.size(), 3u) << run.output;
  for (const long k : cuts)
    CutPowerBeforeChange(c, images, p, k, "power cut after a flush, before change");
  std::filesystem::remove_all(images.dir);
}

INSTANTIATE_TEST_SUITE_P(Drivers, KernelKillTest, ::testing::Values(kKernelVfat, kKernelExfat),
                         [](const ::testing::TestParamInfo<KernelDriver>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qelvo::test
