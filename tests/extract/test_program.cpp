// The base name of the program path, from which the log file is named.
#include <gtest/gtest.h>

#include "extract/program.h"

namespace {

TEST(Program, BaseName) {
  const struct {
    const char* path;
    const char* base;
  } cases[] = {
      {"/opt/bin/tool", "tool"}, {"./tool.exe", "tool"}, {"tool.a.b", "tool.a"}, {"tool", "tool"},
      {"/opt/bin/", ""},         {".hidden", ""},        {"dir.d/tool", "tool"}, {"", ""},
      {"a/b.c/.d.e", ".d"},
  };
  for (const auto& c : cases) EXPECT_EQ(getBaseName(c.path), c.base) << c.path;
}

}  // namespace
