// Many runs of the program at once in one folder, as a user running many
// products does: each run writes its own output names, all share the log
// file of the folder, and every line of each run arrives there whole and in
// the run's own order.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <map>

#include <gtest/gtest.h>

#include "run_program.h"
#include "tests/testsupport/measurement_builder.h"
#include "tests/testsupport/sample_product.h"

namespace fs = std::filesystem;

namespace {

// The raw lines of a log, each cut into its fields after the date and host:
// process id first. A line is whole when it has the nine fields with their
// separators and ends with " ~".
struct SplitLine {
  bool whole;
  std::string pid, rest;
};

std::vector<SplitLine> splitLog(const fs::path& log) {
  std::vector<SplitLine> out;
  for (const std::string& line : skarv_test::logFileLines(log.string())) {
    size_t separators = 0;
    for (size_t p = 0; (p = line.find(" ~ ", p)) != std::string::npos; p += 3) ++separators;
    const bool whole =
        separators == 8 && line.size() >= 2 && line.compare(line.size() - 2, 2, " ~") == 0;
    const size_t afterHost = line.find(" ~ ", line.find(" ~ ") + 3);
    const size_t afterPid =
        afterHost == std::string::npos ? afterHost : line.find(" ~ ", afterHost + 3);
    if (!whole || afterPid == std::string::npos) {
      out.push_back({false, "", line});
      continue;
    }
    out.push_back(
        {true, line.substr(afterHost + 3, afterPid - afterHost - 3), line.substr(afterPid)});
  }
  return out;
}

// What one run alone in a folder of its own gives: its exit code, its
// output file (empty when it made none) and its log lines without date,
// host and process id.
struct LoneRun {
  int exitCode;
  std::string output;
  std::vector<std::string> lines;
};

LoneRun runAlone(const fs::path& product) {
  TempDir alone;
  const ProgramRun run = runProgram(alone.path(), {"skarv", product.string(), "out.txt"});
  LoneRun result{run.exitCode, readFile(alone / "out.txt"), {}};
  for (const SplitLine& l : splitLog(alone / "skarv.err"))
    result.lines.push_back(l.whole ? l.rest : "broken: " + l.rest);
  return result;
}

TEST(ConcurrentRuns, ShareTheFoldersLogLineByLine) {
  TempDir products;
  const skarv_test::BuiltProduct intact =
      skarv_test::buildProduct(skarv_test::sampleProduct(16, 4, 2));
  skarv_test::BuiltProduct cut = intact;
  // Cut inside the measurement data, so that the run fails after reading
  // the product's header records.
  cut.truncate(intact.bytes.size() - intact.bytes.size() / 8);
  const fs::path kinds[2] = {products / "intact.l1", products / "cut.l1"};
  ASSERT_TRUE(intact.writeFile(kinds[0].string()));
  ASSERT_TRUE(cut.writeFile(kinds[1].string()));

  const LoneRun lone[2] = {runAlone(kinds[0]), runAlone(kinds[1])};
  ASSERT_FALSE(lone[1].lines.empty())
      << "the failing run logs nothing, so the test would show nothing";

  // Every run starts before the first ends.
  constexpr int runs = 16;
  TempDir shared;
  std::map<std::string, int> kindOfPid;
  std::vector<pid_t> pids;
  for (int i = 0; i < runs; ++i) {
    const pid_t pid = startProgram(
        shared.path(), {"skarv", kinds[i % 2].string(), "out" + std::to_string(i) + ".txt"}, -1,
        "/dev/null", "/dev/null");
    ASSERT_GT(pid, 0);
    pids.push_back(pid);
    kindOfPid[std::to_string(pid)] = i % 2;
  }
  for (int i = 0; i < runs; ++i) {
    EXPECT_EQ(waitProgram(pids[i]), lone[i % 2].exitCode) << "run " << i;
    EXPECT_TRUE(readFile(shared / ("out" + std::to_string(i) + ".txt")) == lone[i % 2].output)
        << "output of run " << i;
  }

  std::map<std::string, std::vector<std::string>> linesOfPid;
  size_t broken = 0;
  for (const SplitLine& l : splitLog(shared / "skarv.err")) {
    if (!l.whole) {
      ADD_FAILURE() << "broken log line: " << l.rest;
      ++broken;
      continue;
    }
    ASSERT_TRUE(kindOfPid.count(l.pid)) << "a line of no run of the test: " << l.pid;
    linesOfPid[l.pid].push_back(l.rest);
  }
  EXPECT_EQ(broken, 0u);
  for (const auto& [pid, kind] : kindOfPid)
    EXPECT_EQ(linesOfPid[pid], lone[kind].lines) << "run " << pid;
}

}  // namespace
