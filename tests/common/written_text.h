// Test helper: everything a writer puts into a stream, as text. The stream
// lives in memory, so no file is left behind and none is needed.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace skarv_test {

template <typename F>
std::string textOf(F write) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&buffer, &size);
  if (stream == nullptr) throw std::runtime_error("no memory stream");
  write(stream);
  std::fclose(stream);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

}  // namespace skarv_test

using skarv_test::textOf;
