// A run configuration on a builder product, ready for the selection and the
// listings: the product stream open, the option defaults of earthshine and
// the region positions taken from what the builder wrote; and the log chain
// both are checked against.
#pragma once

#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "extract/config.h"
#include "extract/selection.h"
#include "product/measurement.h"
#include "tests/common/log_capture.h"
#include "tests/testsupport/measurement_builder.h"

struct SelectionFixture {
  skarv_test::ProductDesc desc;
  skarv_test::BuiltProduct built;
  Config* c = nullptr;

  explicit SelectionFixture(const skarv_test::ProductDesc& d)
      : desc(d), built(skarv_test::buildProduct(d)) {
    c = Config__new();
    Filter__setDefaultValues(c, 0);
    c->pixelFlag = 1;
    c->Level_1_ProductStream = built.openStream();
  }
  ~SelectionFixture() {
    if (c->Level_1_ProductStream) fclose(c->Level_1_ProductStream);
    Config__delete(c);
  }
  SelectionFixture(const SelectionFixture&) = delete;
  SelectionFixture& operator=(const SelectionFixture&) = delete;

  const skarv_test::RegionDesc& region(int type) const {
    return type == 0 ? desc.pcd : type == 1 ? desc.scd : desc.mcd;
  }
  off_t start(int type) const {
    return static_cast<off_t>(type == 0 ? built.at.pcd : type == 1 ? built.at.scd : built.at.mcd);
  }
  FunctionStatus init(int type = 0, ReadTimeCallback readTime = nullptr, int count = -2) {
    int16_t counts[10];
    int32_t sizes[10];
    for (int b = 0; b < 10; ++b) {
      counts[b] = static_cast<int16_t>(desc.bands[b].records.size());
      sizes[b] = desc.bands[b].recordSize;
    }
    if (!readTime) readTime = type == 0 ? PCD__ReadTime : SMCD__ReadTime;
    const int n = count == -2 ? static_cast<int>(region(type).records.size()) : count;
    const int32_t size = type == 0 ? skarv_test::PCD_RECORD_SIZE : skarv_test::SMCD_RECORD_SIZE;
    return Config__init(c, type, readTime, start(type), static_cast<int16_t>(n), size,
                        static_cast<off_t>(built.at.bands[0]), counts, sizes, 1);
  }
};

// Earthshine time of record m in the sample.
inline UTC sampleEarthTime(uint32_t msFromStart) {
  return UTC{skarv_test::SAMPLE_DAY, skarv_test::SAMPLE_EARTH_START_MS + msFromStart};
}

// "messageId status description" of every log line, for comparing whole
// chains.
inline std::vector<std::string> chain(const LogCapture& log) {
  using skarv_test::LogField;
  return skarv_test::joinedFields(log.lines(),
                                  {LogField::messageId, LogField::status, LogField::description});
}
