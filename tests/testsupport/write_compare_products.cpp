// Writes the products that scripts/compare runs an old and a new program on:
// sample products of three sizes, the calibration preset, and small sample
// products damaged in their static part or their measurement records by
// fixed seeds, and one cut short.
//
//   skarv_compare_products FOLDER
#include <cstdio>
#include <string>

#include "tests/testsupport/calibration_preset.h"
#include "tests/testsupport/damage.h"
#include "tests/testsupport/measurement_builder.h"
#include "tests/testsupport/product_builder.h"
#include "tests/testsupport/sample_product.h"

using namespace skarv_test;

namespace {

bool put(const BuiltProduct& p, const std::string& dir, const std::string& name) {
  if (p.writeFile(dir + "/" + name)) return true;
  std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), name.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argc > 0 ? argv[0] : "skarv_compare_products");
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = true;
  ok &= put(buildProduct(sampleProduct(16, 4, 2)), dir, "sample.l1");
  ok &= put(buildProduct(sampleProduct(64, 4, 2)), dir, "sample64.l1");
  ok &= put(buildProduct(sampleProduct(5, 0, 0)), dir, "earth_only.l1");
  {
    ProductDesc d = calibrationProduct();
    MeasurementSet set = calibrationMeasurements(d, 12, 4, 2);
    addMeasurements(d, set);
    ok &= put(buildProduct(d), dir, "preset.l1");
  }
  for (int seed = 1; seed <= 12; ++seed) {
    BuiltProduct p = buildProduct(sampleProduct(8, 2, 1));
    Dice dice{static_cast<uint64_t>(seed)};
    if (seed % 2)
      damageStaticPart(p, dice);
    else
      damageMeasurements(p.bytes, p.at, 8, dice);
    ok &= put(p, dir, "damaged" + std::to_string(seed) + ".l1");
  }
  {
    BuiltProduct p = buildProduct(sampleProduct(8, 2, 1));
    p.truncate(p.bytes.size() - 1000);
    ok &= put(p, dir, "truncated.l1");
  }
  return ok ? 0 : 1;
}
