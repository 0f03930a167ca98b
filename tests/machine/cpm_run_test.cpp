// Tests the cpm-run tool as a program: our own fixture (assembled by pasmo at
// build time) checks the BDOS calls, the exit through address 0 and the
// t-state total; the standard CP/M instruction exercisers run when the
// environment names their .com files (they are not shipped with the project):
//   VANTOR_ZEXDOC=/path/zexdoc.com VANTOR_ZEXALL=/path/zexall.com
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct RunResult {
  int exit_code;
  std::string output;
};

std::string quoted(const std::string &s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs cpm-run with a time limit; `merge_stderr` folds its messages into the
// output.
RunResult run_cpm(const std::string &com, int seconds, bool merge_stderr = false) {
  const std::string cmd = "timeout " + std::to_string(seconds) + " " +
                          quoted(std::string(VANTOR_BIN_DIR) + "/cpm-run") + " " + quoted(com) +
                          (merge_stderr ? " 2>&1" : "");
  RunResult r{-1, {}};
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  int status = pclose(p);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string fixture(const char *name) { return std::string(VANTOR_FIXTURE_DIR) + "/" + name; }

TEST(CpmRun, PrintsBdosOutputThenTheTStates) {
  const std::string com = fixture("cpm_hello.com");
  if (!std::filesystem::exists(com)) GTEST_SKIP() << com << " was not built (is pasmo installed?)";
  const RunResult r = run_cpm(com, 60);
  EXPECT_EQ(r.exit_code, 0);
  // BDOS 9 stops before the '$'; the t-state line comes last, on a line of
  // its own even though the program's output did not end one.
  EXPECT_EQ(r.output, "hello, cp/m\r\nOK\n268 t-states\n");
}

TEST(CpmRun, SelfCheckingProgramPassesEveryGroup) {
  const std::string com = fixture("cpm_selfcheck.com");
  if (!std::filesystem::exists(com)) GTEST_SKIP() << com << " was not built (is pasmo installed?)";
  const RunResult r = run_cpm(com, 60);
  EXPECT_EQ(r.exit_code, 0);
  // Everything before the last line (the t-state count) is the program's.
  const size_t last_line = r.output.rfind('\n', r.output.size() >= 2 ? r.output.size() - 2 : 0);
  const std::string program_output = last_line == std::string::npos ? "" : r.output.substr(0, last_line + 1);
  EXPECT_EQ(program_output, "crc32 OK\r\nmul16 OK\r\nbcd OK\r\nblock OK\r\n") << r.output;
}

// Files cpm-run must refuse with a message naming the problem.
TEST(CpmRun, BadFilesAreReportedAndFail) {
  const std::string dir = ::testing::TempDir();
  auto make = [&](const char *name, size_t size) {
    const std::string path = dir + name;
    FILE *f = fopen(path.c_str(), "wb");
    if (f) {
      std::string zeros(size, '\0');
      fwrite(zeros.data(), 1, zeros.size(), f);
      fclose(f);
    }
    return path;
  };
  struct Case {
    std::string path;
    const char *message;
  };
  const Case cases[] = {
      {"/nonexistent/nothing.com", "cannot open /nonexistent/nothing.com"},
      {make("cpm_run_empty.com", 0), "is empty"},
      {make("cpm_run_too_big.com", 0x10000), "does not fit"},
  };
  for (const Case &c : cases) {
    const RunResult r = run_cpm(c.path, 10, true);
    EXPECT_EQ(r.exit_code, 1) << c.path;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.path << ": " << r.output;
    if (c.path.rfind(dir, 0) == 0) std::remove(c.path.c_str());
  }
}

// The exercisers print one line per instruction group ending in "OK" or an
// "ERROR" line with the CRCs; every group must pass.
void run_exerciser(const char *env) {
  const char *path = std::getenv(env);
  if (!path || !*path) GTEST_SKIP() << "set " << env << " to the exerciser's .com file to run it";
  ASSERT_TRUE(std::filesystem::exists(path)) << env << " names a missing file: " << path;
  const RunResult r = run_cpm(path, 1800);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("OK"), std::string::npos) << r.output;
  std::printf("%s", r.output.c_str());
}

TEST(CpmRunExercisers, DocumentedFlagsAllGroupsOk) { run_exerciser("VANTOR_ZEXDOC"); }
TEST(CpmRunExercisers, AllFlagsAllGroupsOk) { run_exerciser("VANTOR_ZEXALL"); }

}  // namespace
