// Damaged products for the robustness tests (and a fuzz corpus): a small
// deterministic generator and the ways a built product is damaged.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tests/testsupport/be_encoder.h"
#include "tests/testsupport/product_builder.h"

namespace skarv_test {

// A 64-bit linear congruential generator giving its high bits: the same
// sequence on every platform, which the standard distributions do not
// promise.
struct Dice {
  uint64_t state;
  uint32_t next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  }
  // 0 to n - 1; 0 when n is 0.
  size_t below(size_t n) { return n == 0 ? 0 : next() % n; }
  // lo to hi, both included.
  int between(int lo, int hi) {
    return lo + static_cast<int>(below(static_cast<size_t>(hi - lo + 1)));
  }
};

// One to four single bytes changed, biased to the head up to the end of the
// band configuration and to the counts of the fixed calibration data; then,
// every other time, a cut at a random length.
void damageStaticPart(BuiltProduct& built, Dice& dice);

// One to six changes, mostly inside the identification and file structure
// and the measurement regions, where counts, sizes, indices, times and
// coordinates come from: random bytes, extreme 16- and 32-bit values, a cut;
// or a time, centre coordinate or band index of one of the earthRecords
// earthshine records.
void damageMeasurements(Bytes& bytes, const ProductPositions& at, size_t earthRecords, Dice& dice);

}  // namespace skarv_test
