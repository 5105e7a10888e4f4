/*
 * Cuts a path to its bare name: "/opt/skarv.bin" gives "skarv".
 */
#include "extract/program.h"

#include <cstring>

std::string getBaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  std::string out = slash ? slash + 1 : path;
  const size_t dot = out.rfind('.');
  if (dot != std::string::npos) out.resize(dot);
  return out;
}
