// What every fuzz target shares: a scratch folder of its own for the files an
// input becomes, a sink for the texts the program writes, and the log of one
// input.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/log.h"

namespace fuzz {

// The scratch folder, created on first use and removed when the process
// ends normally (a crash leaves it for inspection).
inline const std::string& scratchDir() {
  // Never destroyed: the handler that removes the folder runs after the
  // static destructors.
  static const std::string* const dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "skarv_fuzz_XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(scratchDir(), ignored);
    });
    return new std::string(pattern);
  }();
  return *dir;
}

inline std::string scratchPath(const char* name) { return scratchDir() + "/" + name; }

// The bytes as the whole content of the file; a target cannot go on
// without it, so a failure stops the process.
inline void writeFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
    std::perror(path.c_str());
    std::abort();
  }
}

// Where listings and headers go: they are not looked at, only written.
inline FILE* sink() {
  static FILE* stream = std::fopen("/dev/null", "w");
  if (!stream) std::abort();
  return stream;
}

// The log of one input, on a scratch file emptied when the input is done,
// so that a long session does not fill the disk with log lines.
struct InputLog {
  std::string path = scratchPath("fuzz.err");
  InputLog() {
    if (!Log__Open(path.c_str(), 1)) std::abort();
  }
  ~InputLog() {
    Log__Close();
    if (truncate(path.c_str(), 0) != 0) std::abort();
  }
  InputLog(const InputLog&) = delete;
  InputLog& operator=(const InputLog&) = delete;
};

}  // namespace fuzz
