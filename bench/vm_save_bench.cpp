// The save on the kernel's own vfat and exfat drivers, in the test VM (one
// boot; a second one with a throttled disk): trees of 1,048, 9,956 and 50,042
// entries (artists of ten albums of twelve empty tracks) loaded, batch sorted
// by name and quick saved, against the plain program vm-renames doing the
// same moves (every entry out into a work folder and back in a new order,
// one sync at the end) on the same tree in the same run, runs alternating.
// Prints the ratio (median of the runs, with their count), the cost per
// entry at each size, the flushes per save (counted at the file port and
// by strace -c) and the system calls of a save per entry.
//
// Run inside the VM as "vm-save-bench --guest ROOT", it does one load, sort
// and save of ROOT in process and prints one "qelvo" record.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "frontends/script/script_runner.h"
#include "platform/fs.h"
#include "support/in_process.h"
#include "tests/support/kernel_vm.h"
#include "frontends/script/script_state.h"

#ifndef QELVO_VM_RENAMES_PATH
#error "QELVO_VM_RENAMES_PATH must name the plain program"
#endif

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// ===== inside the VM: one load, sort and save, in process

// The file port, counted: each operation's calls and time during the save,
// flushes (syncfs, and the fsync of each new file written on its own; one
// written before a settle is left to the syncfs on the VM's kernel drivers,
// as strace shows) among them, and the time
// of the save's last change.
enum OpIndex {
  kFindFirst, kFindNext, kGetAttributes, kCreateFolder, kRemoveFolder, kDeleteOneFile, kMoveOneFile,
  kMoveIntoOwnFolder, kMoveFileReplace, kWriteNewFile, kWriteNewFileFromBeforeSettle, kFlushToDisk, kSettleEntries, kReadEntryInfo, kApplyEntryInfo,
  kKeepsWriteOrder, kListsWriteOrder, kDescribeDirectory, kQueryFreeSpace, kClusterSize, kOpCount
};
const char* const kOpNames[kOpCount] = {
    "FindFirst", "FindNext", "GetAttributes", "CreateFolder", "RemoveFolder", "DeleteOneFile", "MoveOneFile",
    "MoveIntoOwnFolder", "MoveFileReplace", "WriteNewFile", "WriteNewFileFromBeforeSettle", "FlushToDisk", "SettleEntries", "ReadEntryInfo", "ApplyEntryInfo",
    "KeepsWriteOrder", "ListsWriteOrder", "DescribeDirectory", "QueryFreeSpace", "ClusterSize"};
std::atomic<long> opCalls[kOpCount];
std::atomic<int64_t> opNanoseconds[kOpCount];
const FileServices* inner = nullptr;
FileServices counted;
Clock::time_point lastChange;

void ResetCounts() {
  for (int k = 0; k < kOpCount; ++k) opCalls[k] = 0, opNanoseconds[k] = 0;
}

// Counts one call from its start to its end; a change also moves lastChange.
struct Tick {
  Tick(int op, bool change) : op(op), change(change), start(Clock::now()) {}
  ~Tick() {
    const auto end = Clock::now();
    ++opCalls[op];
    opNanoseconds[op] += std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count();
    if (change) lastChange = end;
  }
  int op;
  bool change;
  Clock::time_point start;
};

#define COUNTED(field, change, params, args) \
  counted.field = [] params { Tick tick(k##field, change); return inner->field args; }

void InstallCounter() {
  inner = fileServices;
  counted = *fileServices;
  COUNTED(FindFirst, false, (const char16_t* p, FindData* d), (p, d));
  COUNTED(FindNext, false, (FindHandle h, FindData* d), (h, d));
  COUNTED(GetAttributes, false, (const char16_t* p), (p));
  COUNTED(CreateFolder, true, (const char16_t* p), (p));
  COUNTED(RemoveFolder, true, (const char16_t* p), (p));
  COUNTED(DeleteOneFile, true, (const char16_t* p), (p));
  COUNTED(MoveOneFile, true, (const char16_t* a, const char16_t* b), (a, b));
  COUNTED(MoveIntoOwnFolder, true, (const char16_t* a, const char16_t* b), (a, b));
  COUNTED(MoveFileReplace, true, (const char16_t* a, const char16_t* b), (a, b));
  COUNTED(WriteNewFile, true, (const char16_t* p, const void* d, uint32_t n), (p, d, n));
  // A write from a source is the same write to the counts.
  counted.WriteNewFileFrom = [](const char16_t* p, const ByteSource* s) {
    Tick tick(kWriteNewFile, true);
    return inner->WriteNewFileFrom(p, s);
  };
  counted.WriteNewFileFromBeforeSettle = [](const char16_t* p, const ByteSource* s) {
    Tick tick(kWriteNewFileFromBeforeSettle, true);
    return inner->WriteNewFileFromBeforeSettle(p, s);
  };
  COUNTED(FlushToDisk, true, (const char16_t* p), (p));
  COUNTED(SettleEntries, true, (const char16_t* p), (p));
  COUNTED(ReadEntryInfo, false, (const char16_t* p, EntryInfo* i), (p, i));
  COUNTED(ApplyEntryInfo, true, (const char16_t* p, const EntryInfo* i), (p, i));
  COUNTED(KeepsWriteOrder, false, (const char16_t* p), (p));
  COUNTED(ListsWriteOrder, false, (const char16_t* p), (p));
  COUNTED(DescribeDirectory, false, (const char16_t* p, DirectoryGeometry* g), (p, g));
  COUNTED(QueryFreeSpace, false, (const char16_t* p, uint64_t* a, uint64_t* t), (p, a, t));
  COUNTED(ClusterSize, false, (const char16_t* p, uint32_t* b), (p, b));
  fileServices = &counted;
}

// A script read one line at a time, noting when each line is asked for: the
// line before it, and the wait it ends with, are done then.
class TimedLines : public std::streambuf {
 public:
  explicit TimedLines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  std::vector<Clock::time_point> asked;  // asked[k]: line k asked for; the last: the end

 protected:
  int_type underflow() override {
    if (next_ == 4) ResetCounts();  // "command 101": from here on the save's calls
    asked.push_back(Clock::now());
    if (next_ >= lines_.size()) return traits_type::eof();
    current_ = lines_[next_++] + "\n";
    setg(current_.data(), current_.data(), current_.data() + current_.size());
    return traits_type::to_int_type(current_[0]);
  }

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
  std::string current_;
};

int Guest(const std::string& root) {
  InstallScriptWidgets();
  RunScriptInProcess("");  // the collator and the first program start, before the clock
  InstallCounter();
  // 110: batch sort by name of the selected folder (the root); 101: quick save.
  TimedLines lines({"launch " + root, "wait", "command 110", "wait", "command 101", "wait", "status"});
  std::istream input(&lines);
  std::ostringstream output, errors;
  RunScript(input, output, errors);
  // asked: 0 launch, 1 wait, 2 command 110, 3 wait, 4 command 101, 5 wait, 6 status, 7 end.
  if (lines.asked.size() < 7) {
    std::printf("qelvo-failed script ended early: %s\n", errors.str().c_str());
    return 1;
  }
  const std::vector<Clock::time_point>& t = lines.asked;
  const std::string text = output.str();
  std::string status;
  bool messages = false;
  std::istringstream records(text);
  for (std::string line; std::getline(records, line);) {
    if (line.rfind("status\t0\t", 0) == 0) status = line.substr(9);
    if (line.rfind("message\t", 0) == 0) messages = true;
  }
  // Verified: the outcome tells of the order read back.
  const bool verified = status.find("読み戻して確かめました") != std::string::npos ||
                        status.find("read back") != std::string::npos;
  if (messages || !verified) {
    std::printf("qelvo-failed %s\n", text.c_str());
    return 1;
  }
  const long syncfs = opCalls[kFlushToDisk] + opCalls[kSettleEntries], fsync = opCalls[kWriteNewFile];
  const double flushSeconds =
      (opNanoseconds[kFlushToDisk] + opNanoseconds[kSettleEntries] + opNanoseconds[kWriteNewFile]) / 1e9;
  std::printf("qelvo %.6f %.6f %.6f %.6f %ld %ld %ld %.6f\n", Seconds(t[0], t[2]), Seconds(t[2], t[4]),
              Seconds(t[4], lastChange), Seconds(t[4], t[6]), syncfs, fsync,
              opCalls[kMoveOneFile] + opCalls[kMoveIntoOwnFolder] + opCalls[kMoveFileReplace], flushSeconds);
  for (int k = 0; k < kOpCount; ++k)
    if (opCalls[k] > 0) std::printf("qelvo-op %s %ld %.6f\n", kOpNames[k], opCalls[k].load(), opNanoseconds[k] / 1e9);
  return 0;
}

// ===== on the host: the VM runs and the figures

struct Size {
  const char* folder;
  int artists;
  int runs;
  int entries() const { return artists * (1 + 10 * (1 + 12)); }
};
const Size kSizes[] = {{"s1000", 8, 3}, {"s10000", 76, 3}, {"s50000", 382, 1}};

struct Driver {
  const char* name;
  const char* device;
  const char* mount;
  const char* mkfs;
  const char* fsck;
};
const Driver kDrivers[] = {{"vfat", "/dev/vda", "vfat -o utf8", "mkfs.fat -F 32", "fsck.fat -n"},
                           {"exfat", "/dev/vdb", "exfat", "mkfs.exfat", "fsck.exfat -n"}};

std::string SelfPath() {
  return std::filesystem::read_symlink("/proc/self/exe").string();
}

// The system calls of one load and sort, then of one load, sort and save,
// under strace -c -f: their difference is the save's.
std::string StraceLines(const Driver& d, const std::string& root, const std::string& label) {
  std::string s;
  for (const char* part : {"sort", "save"}) {
    s += std::string("printf 'launch ") + root + "\\nwait\\ncommand 110\\nwait\\n" +
         (std::string(part) == "save" ? "command 101\\nwait\\n" : "") + "' >/mnt/script.txt\n";
    s += "strace -f -c -o /mnt/strace.txt " QELVO_SCRIPT_PATH " /mnt/script.txt >/dev/null\n";
    s += std::string("sed 's|^|strace ") + d.name + " " + label + " " + part + " |' /mnt/strace.txt\n";
  }
  return s;
}

// One boot: per driver, the trees made, then runs alternating the save and
// the plain program; the system calls at the smallest size; fsck after.
std::string Script(const std::vector<Size>& sizes, bool strace) {
  const std::string self = SelfPath();
  std::string s = "set -e\nmkdir -p /mnt/t\n";
  for (const Driver& d : kDrivers) {
    s += std::string("mount -t ") + d.mount + " " + d.device + " /mnt/t\n";
    for (const Size& z : sizes)
      s += std::string(QELVO_VM_RENAMES_PATH " fill /mnt/t/") + z.folder + " " + std::to_string(z.artists) + " 10 12\n";
    s += "sync\n";
    for (const Size& z : sizes) {
      const std::string root = std::string("/mnt/t/") + z.folder;
      const std::string label = std::string(d.name) + " " + std::to_string(z.entries());
      for (int run = 0; run < z.runs; ++run) {
        s += self + " --guest " + root + " | sed 's|^|" + label + " |'\n";
        s += QELVO_VM_RENAMES_PATH " reverse " + root + " | sed 's|^|" + label + " |'\n";
      }
    }
    if (strace) s += "if command -v strace >/dev/null; then\n" + StraceLines(d, std::string("/mnt/t/") + sizes[0].folder, std::to_string(sizes[0].entries())) + "fi\n";
    s += "umount /mnt/t\n";
  }
  return s;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Runs {
  std::vector<double> load, sort, save, command, renames, flushSeconds;
  std::vector<int> syncfs, fsync, moves, renamed;
  std::map<std::string, std::pair<long, double>> ops;  // the save's port calls, the last run's
};
// key: driver and entries
using Results = std::map<std::pair<std::string, int>, Runs>;
// driver, part ("sort"/"save") -> syscall -> calls
using Calls = std::map<std::pair<std::string, std::string>, std::map<std::string, long>>;

bool Parse(const std::string& output, Results* results, Calls* calls, std::string* failure) {
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::string first;
    in >> first;
    if (first == "strace") {
      std::string driver, label, part;
      in >> driver >> label >> part;
      std::vector<std::string> words;
      for (std::string w; in >> w;) words.push_back(w);
      // % time, seconds, usecs/call, calls, [errors,] syscall
      if (words.size() >= 5 && std::isdigit(static_cast<unsigned char>(words[3][0])) &&
          words.back().find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == std::string::npos)
        (*calls)[{driver, part}][words.back()] = std::stol(words[3]);
      continue;
    }
    int entries = 0;
    std::string kind;
    if (!(in >> entries >> kind)) continue;
    Runs& r = (*results)[{first, entries}];
    if (kind == "qelvo") {
      double load, sort, save, command, flush;
      int syncfs, fsync, moves;
      in >> load >> sort >> save >> command >> syncfs >> fsync >> moves >> flush;
      r.load.push_back(load), r.sort.push_back(sort), r.save.push_back(save), r.command.push_back(command);
      r.syncfs.push_back(syncfs), r.fsync.push_back(fsync), r.moves.push_back(moves), r.flushSeconds.push_back(flush);
    } else if (kind == "renames") {
      double seconds;
      int count;
      in >> seconds >> count;
      r.renames.push_back(seconds);
      r.renamed.push_back(count);
    } else if (kind == "qelvo-op") {
      std::string name;
      long n;
      double seconds;
      in >> name >> n >> seconds;
      r.ops[name] = {n, seconds};
    } else if (kind == "qelvo-failed") {
      *failure = line;
      return false;
    }
  }
  return true;
}

std::string Range(const std::vector<int>& v) {
  if (v.empty()) return "-";
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  return *lo == *hi ? std::to_string(*lo) : std::to_string(*lo) + "-" + std::to_string(*hi);
}

bool MakeImages(const std::string& dir, std::vector<std::string>* images) {
  for (const Driver& d : kDrivers) {
    const std::string image = dir + "/" + d.name + ".img";
    int status = -1;
    qelvo::test::CaptureCommand("truncate -s 1G " + image + " && " + d.mkfs + " " + image + " >/dev/null 2>&1", &status);
    if (status != 0) return false;
    images->push_back(image);
  }
  return true;
}

bool FsckClean(const std::vector<std::string>& images) {
  bool clean = true;
  for (std::size_t i = 0; i < images.size(); ++i) {
    int status = -1;
    const std::string said = qelvo::test::CaptureCommand(std::string(kDrivers[i].fsck) + " " + images[i] + " 2>&1", &status);
    if (status != 0) {
      std::printf("%s after the runs: %s\n", kDrivers[i].fsck, said.c_str());
      clean = false;
    }
  }
  return clean;
}

void PrintCalls(const Calls& calls, int entries) {
  const char* const kShown[] = {"rename", "renameat2", "mkdir", "rmdir", "newfstatat", "lstat", "statx", "statfs",
                                "openat", "ioctl", "utimensat", "getdents64", "pread64", "read", "write",
                                "fsync", "fdatasync", "syncfs", "sync"};
  for (const Driver& d : kDrivers) {
    const auto sort = calls.find({d.name, "sort"}), save = calls.find({d.name, "save"});
    if (sort == calls.end() || save == calls.end()) continue;
    std::string line;
    long flushes = 0;
    for (const char* name : kShown) {
      const long before = sort->second.count(name) ? sort->second.at(name) : 0;
      const long all = save->second.count(name) ? save->second.at(name) : 0;
      if (all - before == 0) continue;
      char item[96];
      std::snprintf(item, sizeof item, "%s%s %ld (%.2f)", line.empty() ? "" : ", ", name, all - before,
                    static_cast<double>(all - before) / entries);
      line += item;
      if (std::string(name) == "fsync" || std::string(name) == "fdatasync" || std::string(name) == "syncfs") flushes += all - before;
    }
    std::printf("vm save calls on %s at %d entries (strace -c -f, save minus load and sort; per entry): %s\n", d.name,
                entries, line.c_str());
    std::printf("vm flushes per quick save on %s (strace: fsync + fdatasync + syncfs): %ld\n", d.name, flushes);
  }
}

// The smallest tree again, on fresh images behind a throttled disk, as a
// slow stick or card is: what a flush costs there.
constexpr int kThrottledIops = 100;

bool SlowDisk(const std::string& dir, Size size) {
  const std::string slow = dir + "/slow";
  std::vector<std::string> images;
  if (!std::filesystem::create_directory(slow) || !MakeImages(slow, &images)) return false;
  size.runs = 1;
  setenv("QELVO_VM_DRIVE_OPTIONS", ("throttling.iops-total=" + std::to_string(kThrottledIops)).c_str(), 1);
  const qelvo::test::KernelVmResult run = qelvo::test::RunInKernelVm(images, Script({size}, false), 600);
  unsetenv("QELVO_VM_DRIVE_OPTIONS");
  Results results;
  Calls calls;
  std::string failure;
  if (!run.ok() || !Parse(run.output, &results, &calls, &failure) || !FsckClean(images)) {
    std::printf("vm save bench on a throttled disk failed: %s\n%s\n", failure.c_str(), run.output.c_str());
    return false;
  }
  for (const Driver& d : kDrivers) {
    const Runs& r = results[{d.name, size.entries()}];
    if (r.save.empty() || r.renames.empty()) return false;
    const int flushes = r.syncfs[0] + r.fsync[0];
    std::printf("vm on a disk of %d I/O a second, %s %d entries: quick save %.2f s, of which %d flushes %.2f s "
                "(%.0f ms a flush); renames and one syncfs %.2f s; ratio %.2f (goal: at most one flush per phase of "
                "the journal)\n",
                kThrottledIops, d.name, size.entries(), r.save[0], flushes, r.flushSeconds[0],
                r.flushSeconds[0] / flushes * 1000, r.renames[0], r.save[0] / r.renames[0]);
  }
  return true;
}

int Host() {
  std::string why;
  if (!qelvo::test::KernelVmAvailable(&why)) {
    std::printf("vm save bench skipped: the test VM cannot run here (%s)\n", why.c_str());
    return 0;
  }
  char pattern[] = "/tmp/qelvo-vmbench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  std::vector<std::string> images;
  if (!MakeImages(dir, &images)) {
    std::printf("vm save bench: cannot make the images (ERROR OCCURRED)\n");
    return 1;
  }
  const std::vector<Size> sizes(std::begin(kSizes), std::end(kSizes));
  const auto begun = Clock::now();
  const qelvo::test::KernelVmResult run = qelvo::test::RunInKernelVm(images, Script(sizes, true), 900);
  std::printf("vm save bench: the VM ran %.0f s\n", Seconds(begun, Clock::now()));
  Results results;
  Calls calls;
  std::string failure;
  if (!run.ok() || !Parse(run.output, &results, &calls, &failure) || !FsckClean(images)) {
    std::printf("vm save bench failed (ERROR OCCURRED): %s\n%s\n", failure.c_str(), run.output.c_str());
    std::filesystem::remove_all(dir);
    return 1;
  }
  bool complete = true;
  for (const Driver& d : kDrivers) {
    double firstPerEntry = 0;
    for (const Size& z : sizes) {
      const int n = z.entries();
      const Runs& r = results[{d.name, n}];
      if (r.save.empty() || r.renames.empty()) {
        complete = false;
        continue;
      }
      const double save = Median(r.save), renames = Median(r.renames);
      const double perEntry = save / n * 1000;
      if (firstPerEntry == 0) firstPerEntry = perEntry;
      std::printf("vm %s %d entries: load %.2f s, batch sort %.2f s, quick save %.2f s (to its last change; the whole "
                  "command with the read-back and reload %.2f s), renames and one sync %.2f s; %s moves a save, %s the "
                  "plain program\n",
                  d.name, n, Median(r.load), Median(r.sort), save, Median(r.command), renames, Range(r.moves).c_str(),
                  Range(r.renamed).c_str());
      std::printf("vm quick save / renames on %s, %d entries: %.2f (goal: at most 1.3; median of %zu runs)\n", d.name, n,
                  save / renames, r.save.size());
      std::printf("vm quick save per entry on %s, %d entries: %.3f ms, %.2f times that at %d (goal: linear, about 1)\n",
                  d.name, n, perEntry, perEntry / firstPerEntry, sizes[0].entries());
      std::string ops;
      for (const auto& [name, op] : r.ops) {
        char item[128];
        std::snprintf(item, sizeof item, "%s%s %ld %.2f s", ops.empty() ? "" : ", ", name.c_str(), op.first, op.second);
        ops += item;
      }
      std::printf("vm the save's file port calls on %s, %d entries (last run; calls, time): %s\n", d.name, n,
                  ops.c_str());
      std::printf("vm flushes per quick save on %s, %d entries: %s (syncfs %s, fsync %s), %.2f s of the save "
                  "(goal: at most one per phase of the journal, 4)\n",
                  d.name, n, Range([&] {
                    std::vector<int> all;
                    for (std::size_t k = 0; k < r.syncfs.size(); ++k) all.push_back(r.syncfs[k] + r.fsync[k]);
                    return all;
                  }()).c_str(),
                  Range(r.syncfs).c_str(), Range(r.fsync).c_str(), Median(r.flushSeconds));
    }
  }
  PrintCalls(calls, sizes[0].entries());
  if (complete) complete = SlowDisk(dir, sizes[0]);
  std::filesystem::remove_all(dir);
  if (!complete) {
    std::printf("vm save bench: some runs gave no figures (ERROR OCCURRED)\n%s\n", run.output.c_str());
    return 1;
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--guest") return Guest(argv[2]);
  return Host();
}
