// Folders and runs of the built program for the benchmarks that time or
// measure whole runs.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace skarv_bench {

// A new folder under the temporary folder, removed with the object unless
// kept for a look after a failed run.
struct TempFolder {
  std::filesystem::path dir;
  bool keep = false;
  explicit TempFolder(const char* prefix) {
    std::string name = (std::filesystem::temp_directory_path() / prefix).string() + "XXXXXX";
    if (!mkdtemp(name.data())) std::abort();
    dir = name;
  }
  ~TempFolder() {
    if (keep) return;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
};

struct Run {
  int exitCode;  // 128 + the signal of a run ended by one, -1 when it did not start
  long peakKiB;
};

// Runs program with args (args[0] is the name it is given) in dir, standard
// input and output on /dev/null, standard error into dir/stderr.txt.
inline Run runProgram(const char* program, const std::filesystem::path& dir,
                      const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (null < 0 || chdir(dir.c_str()) != 0) _exit(127);
    const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err < 0) _exit(127);
    dup2(null, 0);
    dup2(null, 1);
    dup2(err, 2);
    execv(program, argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return {-1, 0};
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), usage.ru_maxrss};
}

}  // namespace skarv_bench
