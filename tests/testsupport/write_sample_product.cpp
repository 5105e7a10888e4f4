// Writes a sample Level 1 product: the test builder's small product with
// realistic measurements (earthshine ground pixels of the four kinds 1.5 s
// apart, sun and moon measurements, counts that follow a known pattern).
//
//   skarv_sample_product FILE [GROUND_PIXELS [SUN [MOON]]]
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "tests/testsupport/measurement_builder.h"
#include "tests/testsupport/sample_product.h"

namespace {

// Counts of the file structure are signed 16-bit; every measurement has a
// record in each band block, so the sum is bounded too.
constexpr long MAX_RECORDS = 32767;

bool number(const char* text, long* value) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < 0 || v > MAX_RECORDS) return false;
  *value = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long counts[3] = {64, 4, 2};
  bool ok = argc >= 2 && argc <= 5;
  for (int i = 2; ok && i < argc; ++i) ok = number(argv[i], &counts[i - 2]);
  if (ok && counts[0] + counts[1] + counts[2] > MAX_RECORDS) ok = false;
  if (!ok) {
    std::fprintf(stderr,
                 "usage: %s FILE [GROUND_PIXELS [SUN [MOON]]]\n"
                 "  counts from 0, together at most %ld (defaults 64 4 2)\n",
                 argc > 0 ? argv[0] : "skarv_sample_product", MAX_RECORDS);
    return 2;
  }
  try {
    const skarv_test::BuiltProduct product = skarv_test::buildProduct(skarv_test::sampleProduct(
        static_cast<int>(counts[0]), static_cast<int>(counts[1]), static_cast<int>(counts[2])));
    if (!product.writeFile(argv[1])) {
      std::fprintf(stderr, "%s: cannot write the product file\n", argv[0]);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
