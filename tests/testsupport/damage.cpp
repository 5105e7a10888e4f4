/*
 * Overwrites bytes of a built product or cuts it short, drawing its random choices from the
 * caller's Dice. Places come partly from the product's recorded positions, which favours fields
 * that steer reading. A cut can leave such a position past the end, so the target is compared with
 * the current size before a byte is written.
 */
#include "tests/testsupport/damage.h"

#include <algorithm>
#include <iterator>

#include "tests/testsupport/measurement_builder.h"
#include "tests/testsupport/product_layout.h"

namespace skarv_test {

void damageStaticPart(BuiltProduct& built, Dice& dice) {
  const ProductPositions& a = built.at;
  const size_t counts[] = {a.sph1, a.nleak, a.nhot, a.nspec, a.spectralIndex, a.nang};
  const int changes = dice.between(1, 4);
  for (int k = 0; k < changes; ++k) {
    size_t at;
    // Rolls 2 and 3 both reach the default: half the changes can land anywhere, a quarter go to
    // the head and a quarter to the counts.
    switch (dice.below(4)) {
      case 0:
        at = dice.below(a.fcd + layout::FCD_KEY_DATA_ERROR);
        break;  // up to the end of the BCR
      case 1: at = counts[dice.below(std::size(counts))] + dice.below(2); break;
      default: at = dice.below(built.bytes.size()); break;
    }
    const auto value = static_cast<uint8_t>(dice.next());
    if (at < built.bytes.size()) built.bytes[at] = value;
  }
  if (dice.below(2) == 0) built.truncate(dice.below(built.bytes.size()));
}

void damageMeasurements(Bytes& bytes, const ProductPositions& at, size_t earthRecords, Dice& dice) {
  const size_t spans[3][2] = {{0, at.sph1}, {at.pcd, at.bands[0]}, {0, bytes.size()}};
  static const uint32_t extremes[] = {0u,      0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u,
                                      0x7FFFu, 0x8000u,     0xFFFFu};
  const int n = dice.between(1, 6);
  for (int k = 0; k < n && !bytes.empty(); ++k) {
    if (dice.below(3) == 0) {
      // A field of one earthshine record that the selection reads: its time,
      // its centre coordinate or a band index.
      static const size_t fields[] = {0, 4, PCD_CORNER_COORD + 32, PCD_CORNER_COORD + 36,
                                      PCD_TAIL + TAIL_SCIENCE_INDEX + 6};
      const size_t at0 =
          at.pcd + PCD_RECORD_SIZE * dice.below(earthRecords) + fields[dice.below(5)];
      // The write is four bytes wide, so at the band index, a 16-bit entry, it also replaces the
      // entry after it.
      if (at0 + 4 <= bytes.size())
        putU32(&bytes[at0], dice.below(2) ? extremes[dice.below(7)] : dice.next());
      continue;
    }
    const size_t* span = spans[dice.below(3)];
    const size_t hi = std::min(span[1], bytes.size());
    // Leaves room for a four-byte write and keeps the unsigned subtraction below from wrapping:
    // for a span from 100 to 110, at0 runs from 100 to 105.
    if (hi <= span[0] + 4) continue;
    const size_t at0 = span[0] + dice.below(hi - span[0] - 4);
    switch (dice.below(4)) {
      case 0: bytes[at0] = static_cast<uint8_t>(dice.next()); break;
      case 1: putU16(&bytes[at0], static_cast<uint16_t>(extremes[dice.below(7)])); break;
      case 2: putU32(&bytes[at0], extremes[dice.below(7)]); break;
      default:
        if (dice.below(4) == 0) bytes.resize(at0);
        break;
    }
  }
}

}  // namespace skarv_test
