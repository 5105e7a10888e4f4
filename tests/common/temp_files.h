// Test helper: every temporary file and directory of the tests lies below
// the directory TMPDIR names (or the system's default), so that parallel or
// sandboxed runs can move them; tmpfile() would ignore TMPDIR.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace skarv_test {

// A new empty file whose name begins with prefix; the caller removes it.
inline std::string tempPath(const std::string& prefix) {
  std::string name = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  const int fd = mkstemp(name.data());
  if (fd < 0) throw std::runtime_error("no temporary file " + name);
  close(fd);
  return name;
}

// A stream on a new file that is gone once the stream is closed, holding
// size bytes from data and positioned at its start; none when the file
// cannot be made.
inline FILE* tempStream(const void* data, size_t size) {
  std::string name = (std::filesystem::temp_directory_path() / "skarv_streamXXXXXX").string();
  const int fd = mkstemp(name.data());
  if (fd < 0) return nullptr;
  unlink(name.c_str());
  FILE* stream = fdopen(fd, "w+b");
  if (stream == nullptr) {
    close(fd);
    return nullptr;
  }
  if (size > 0 && std::fwrite(data, 1, size, stream) != size) {
    std::fclose(stream);
    return nullptr;
  }
  std::rewind(stream);
  return stream;
}

inline FILE* tempStream(const std::string& text = {}) {
  return tempStream(text.data(), text.size());
}

// A fresh directory that is removed with everything in it with the object.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "skarv_testXXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace skarv_test

using skarv_test::TempDir;
