// Test helper: runs the built program in a directory of its own and hands
// back its exit code and what it wrote on standard output and error.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef SKARV_PROGRAM
#error "SKARV_PROGRAM must name the built program"
#endif

#include "tests/common/log_capture.h"
#include "tests/common/temp_files.h"

// Seconds a run may take before it is ended, so that a hang fails the test
// at once (a run of the tests' small products takes well under a second).
constexpr unsigned PROGRAM_TIME_LIMIT_SECONDS = 20;

struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writeFile(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// How a run's standard output is given: a file written from its start (a
// device such as /dev/full too), a file appended to, or a closed descriptor.
enum class Stdout { TRUNCATE, APPEND, CLOSED };

// Starts the program in dir with the words args (args[0] is the program path
// as typed, which the program reports; the built program is what runs) and
// returns its process id. Standard input is the descriptor stdinFd (a pipe's
// read end opened close-on-exec, say), or /dev/null when it is -1; standard
// output goes to the file outPath as stdoutMode says (outPath is not used
// when it is closed), standard error to the file errPath; the program gets
// no other descriptor of the test. A run still going after
// PROGRAM_TIME_LIMIT_SECONDS is ended by SIGALRM. The tests are one thread,
// so the child may do what it does between fork and exec.
inline pid_t startProgram(const std::filesystem::path& dir, const std::vector<std::string>& args,
                          int stdinFd, const std::string& outPath, const std::string& errPath,
                          Stdout stdoutMode = Stdout::TRUNCATE) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const bool closed = stdoutMode == Stdout::CLOSED;
    const int in = stdinFd >= 0 ? stdinFd : open("/dev/null", O_RDONLY);
    const int out =
        closed
            ? -1
            : open(outPath.c_str(),
                   O_WRONLY | O_CREAT | (stdoutMode == Stdout::APPEND ? O_APPEND : O_TRUNC), 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || (out < 0 && !closed) || err < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(in, 0);
    if (closed)
      close(1);
    else
      dup2(out, 1);
    dup2(err, 2);
    for (const int fd : {in, out, err})
      if (fd > 2) close(fd);
    unsetenv("POSIXLY_CORRECT");
    // The alarm stays pending across execv; its signal must end the run even
    // when the test had it blocked or ignored.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGALRM, SIG_DFL);
    alarm(PROGRAM_TIME_LIMIT_SECONDS);
    execv(SKARV_PROGRAM, argv.data());
    _exit(127);
  }
  return pid;
}

// Waits for a started run; its exit code, or 128 + the signal that ended it.
inline int waitProgram(pid_t pid, bool* timedOut = nullptr) {
  int status = 0;
  waitpid(pid, &status, 0);
  if (timedOut) *timedOut = WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs the program in dir with the words args and waits for it. Standard
// input comes from stdinPath, or from an empty pipe when it is null.
// Standard output and error are caught outside dir so that dir holds only
// what the run made. stdoutPath, when given, replaces the captured standard
// output (written from its start or appended to as stdoutMode says); with
// stdoutMode CLOSED the run starts with standard output closed. A run ended
// by the time limit says so at the end of its standard error.
inline ProgramRun runProgram(const std::filesystem::path& dir, const std::vector<std::string>& args,
                             const char* stdinPath = "/dev/null", const char* stdoutPath = nullptr,
                             Stdout stdoutMode = Stdout::TRUNCATE) {
  TempDir capture;
  const std::string outPath = stdoutPath ? std::string(stdoutPath) : (capture / "out").string();
  const std::string errPath = (capture / "err").string();

  int in = -1;
  int pipeEnds[2] = {-1, -1};
  if (stdinPath == nullptr) {
    // Close-on-exec: the child keeps only the read end it takes as input.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) std::abort();
    in = pipeEnds[0];
  } else {
    in = open(stdinPath, O_RDONLY | O_CLOEXEC);
    if (in < 0) std::abort();
  }
  const pid_t pid = startProgram(dir, args, in, outPath, errPath, stdoutMode);
  close(in);
  if (pipeEnds[1] >= 0) close(pipeEnds[1]);

  ProgramRun run;
  bool timedOut = false;
  run.exitCode = waitProgram(pid, &timedOut);
  if (!stdoutPath && stdoutMode != Stdout::CLOSED) run.out = readFile(outPath);
  run.err = readFile(errPath);
  if (timedOut)
    run.err += "[run_program: ended after the time limit of " +
               std::to_string(PROGRAM_TIME_LIMIT_SECONDS) + " s]\n";
  return run;
}

// "module id status description" of every line of a log file.
inline std::vector<std::string> logSummary(const std::filesystem::path& log) {
  using skarv_test::LogField;
  return skarv_test::joinedFields(
      skarv_test::readLog(log.string()),
      {LogField::module, LogField::messageId, LogField::status, LogField::description});
}
