// Test helper: a degradation/BSDF parameter file with the given text, removed
// with the object.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>

#include "tests/common/temp_files.h"

namespace skarv_test {

class ParameterFileText {
 public:
  explicit ParameterFileText(const std::string& text) : path_(tempPath("skarv_par")) {
    FILE* f = std::fopen(path_.c_str(), "w");
    if (f == nullptr) throw std::runtime_error("parameter file not written: " + path_);
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  ~ParameterFileText() { std::remove(path_.c_str()); }
  ParameterFileText(const ParameterFileText&) = delete;
  ParameterFileText& operator=(const ParameterFileText&) = delete;

  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

}  // namespace skarv_test

using skarv_test::ParameterFileText;
