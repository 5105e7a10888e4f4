// Little-endian field encoding for the records of the Level 0 product.
#pragma once

#include "tests/testsupport/be_encoder.h"

namespace skarv_test {

using LeWriter = FieldWriter<false>;

}  // namespace skarv_test
