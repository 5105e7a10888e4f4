// Shared helpers of the product tests: reading a built product into a fresh
// in-memory product that frees itself, the text a writer wrote, and the
// chain of log lines.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "product/level_1_product.h"
#include "tests/common/log_capture.h"
#include "tests/common/written_text.h"
#include "tests/testsupport/product_builder.h"

namespace skarv_test {

inline Level_1_ProductPtr newProduct() { return Level_1_ProductPtr(Level_1_Product__new()); }

inline FunctionStatus readStatic(const BuiltProduct& built, Level_1_Product* product) {
  FILE* stream = built.openStream();
  if (stream == nullptr) return FATAL;
  FunctionStatus status = Level_1_Product__readStatic(product, stream, 1);
  fclose(stream);
  return status;
}

// Band names as the dumps print them, spelled out here rather than taken
// from the library's table.
inline const char* const BAND_NAMES[10] = {
    "BAND_1A", "BAND_1B",  "BAND_2A",       "BAND_2B",       "BAND_3",
    "BAND_4",  "BLIND_1A", "STRAYLIGHT_1A", "STRAYLIGHT_1B", "STRAYLIGHT_2A"};

// "messageId description" of every log line, for comparing whole chains.
inline std::vector<std::string> linesOf(const LogCapture& log) {
  return joinedFields(log.lines(), {LogField::messageId, LogField::description});
}

}  // namespace skarv_test
