#include "extract/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

bool OutputFile__isProduct(const Config* config, int fd) {
  if (!config) return false;
  struct stat product;
  if (config->Level_1_ProductStream) {
    if (fstat(fileno(config->Level_1_ProductStream), &product) != 0) return false;
  } else if (!config->inputFilename || stat(config->inputFilename, &product) != 0) {
    return false;
  }
  struct stat file;
  if (fd < 0 || fstat(fd, &file) != 0) return false;
  return product.st_dev == file.st_dev && product.st_ino == file.st_ino;
}

FILE* OutputFile__open(const Config* config, const char* name, const char* mode) {
  // Opened without truncation first, so that the product is recognised
  // before anything in it is lost.
  const int fd = open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  if (OutputFile__isProduct(config, fd)) {
    close(fd);
    errno = EINVAL;
    return nullptr;
  }
  // Only a file that holds data is emptied. Truncating a file that is
  // empty anyway (one just created) would make the file system write the
  // whole new content back to disk at once when the file is closed.
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && ftruncate(fd, 0) != 0) {
    close(fd);
    return nullptr;
  }
  FILE* f = fdopen(fd, mode);
  if (!f) close(fd);
  return f;
}

FILE* OutputFile__openForUpdate(const Config* config, const char* name) {
  const int fd = open(name, O_RDWR | O_CLOEXEC);
  if (fd < 0) return nullptr;
  if (OutputFile__isProduct(config, fd)) {
    close(fd);
    errno = EINVAL;
    return nullptr;
  }
  FILE* f = fdopen(fd, "r+b");
  if (!f) {
    close(fd);
    return nullptr;
  }
  if (fseeko(f, 0, SEEK_END) != 0) {
    fclose(f);
    return nullptr;
  }
  return f;
}

FunctionStatus OutputFile__close(FILE* stream) {
  // Read before fclose, which ends the stream's life; earlier write errors would be lost.
  const bool failed = ferror(stream) != 0;
  const bool closed = fclose(stream) == 0;
  return !failed && closed ? SUCCESS : FATAL;
}

FunctionStatus OutputFile__flush(FILE* stream) {
  const bool flushed = fflush(stream) == 0;
  return flushed && !ferror(stream) ? SUCCESS : FATAL;
}
