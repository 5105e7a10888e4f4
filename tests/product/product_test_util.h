// Shared helpers of the product tests: reading a built product into a fresh
// in-memory product that frees itself.
#pragma once

#include <memory>

#include "product/level_1_product.h"
#include "tests/testsupport/product_builder.h"

namespace skarv_test {

struct ProductDeleter {
  void operator()(Level_1_Product* p) const {
    Level_1_Product__deleteArrays(p);
    Level_1_Product__delete(p);
  }
};
using ProductPtr = std::unique_ptr<Level_1_Product, ProductDeleter>;

inline ProductPtr newProduct() { return ProductPtr(Level_1_Product__new()); }

inline FunctionStatus readStatic(const BuiltProduct& built, Level_1_Product* product) {
  FILE* stream = built.openStream();
  if (stream == nullptr) return FATAL;
  FunctionStatus status = Level_1_Product__readStatic(product, stream, 1);
  fclose(stream);
  return status;
}

}  // namespace skarv_test
