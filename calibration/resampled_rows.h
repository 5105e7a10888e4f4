// Key-data rows resampled from the reference grid onto a measurement's pixel
// grid over one band. Such a row depends on the key-data set, the
// measurement's spectral set and the band alone, so a run computes each once
// and every later measurement with the same three reads it back.
#pragma once

#include <cstdint>
#include <deque>
#include <new>

#include "calibration/detector_rows.h"

enum class ResampledKind : int8_t { Eta, RadianceResponse };

struct ResampledRow {
  ResampledKind kind;
  int keyData;
  int spectralSet;
  int band;
  DetectorRow row;
};

// At most this many rows are kept (4 KiB each, 1 MiB in all): twelve
// combinations of key-data set and spectral set with both rows of all ten
// bands. A run whose measurements name more computes the others each time.
constexpr size_t ResampledRows_capacity = 256;

// A deque, so that the rows handed out stay where they are as more come.
struct ResampledRows {
  std::deque<ResampledRow> rows;
};

// The row of the key: the kept one, or make(row) fills one (zero where make
// writes nothing), kept while there is room and memory, else made into
// scratch. Without a cache, always scratch.
template <typename Make>
ConstRowSpan ResampledRows__get(ResampledRows* cache, ResampledKind kind, int keyData,
                                int spectralSet, int band, DetectorRow& scratch, Make make) {
  if (cache != nullptr)
    for (const ResampledRow& r : cache->rows)
      if (r.kind == kind && r.keyData == keyData && r.spectralSet == spectralSet && r.band == band)
        return r.row;
  scratch.fill(0.0f);
  make(RowSpan(scratch));
  if (cache != nullptr && cache->rows.size() < ResampledRows_capacity) {
    try {
      cache->rows.push_back({kind, keyData, spectralSet, band, scratch});
      return cache->rows.back().row;
    } catch (const std::bad_alloc&) {
      // Not kept: made again next time.
    }
  }
  return scratch;
}
