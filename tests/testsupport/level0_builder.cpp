/*
 * Turns descriptions of Level 0 records into bytes, appending the fields in file order to a buffer
 * that starts empty. The writer's position therefore equals the offset within the record, and the
 * position checks between fields compare it with the format's offset. encodeFileRec joins the
 * separately encoded headers and record number with the caller's science data.
 */
#include "tests/testsupport/level0_builder.h"

#include <stdexcept>

namespace skarv_test {

namespace L0 = layout0;

namespace {
// Each record is written in file order; reaching a field at another offset
// than the format gives is a fault of the builder itself.
void at(size_t pos, size_t expected, const char* what) {
  // Wrong input sizes throw std::invalid_argument instead, which derives from std::logic_error, so
  // a handler for the latter catches both.
  if (pos != expected) throw std::logic_error(std::string("level 0 builder: misplaced ") + what);
}
}  // namespace

Bytes encodeMph(const MphDesc& d) {
  Bytes out;
  LeWriter w(out);
  w.fill(L0::MPH_PRODUCT_TIME, d.fill);
  w.chars(d.productTime, L0::TIME_TEXT_SIZE);
  // The gap is worked out from the position: 19 + 24 = 43, so one fill byte leads to 44. The
  // subtraction is unsigned, so the fields before a gap must not run past its end. Texts cannot
  // cause that, since chars cuts or pads them to a fixed length.
  w.fill(L0::MPH_FIELD_6 - w.pos(), d.fill);
  w.chars(d.field6, 2);
  at(w.pos(), L0::MPH_FIELD_7, "MPH field 7");
  w.chars(d.field7, 24);
  w.fill(L0::MPH_CORRELATION_TIME - w.pos(), d.fill);
  w.chars(d.correlationTime, L0::TIME_TEXT_SIZE);
  at(w.pos(), L0::MPH_SBT, "SBT");
  w.u32(d.sbt);
  w.u32(d.sbtPeriod);
  at(w.pos(), L0::MPH_FIELD_16, "MPH field 16");
  w.chars(d.field16, 8);
  w.fill(L0::MPH_STATE_VECTOR_TIME - w.pos(), d.fill);
  w.chars(d.stateVectorTime, L0::TIME_TEXT_SIZE);
  at(w.pos(), L0::MPH_POSITION, "position");
  for (int32_t v : d.position) w.i32(v);
  at(w.pos(), L0::MPH_VELOCITY, "velocity");
  for (int32_t v : d.velocity) w.i32(v);
  at(w.pos(), L0::MPH_SIZE, "end of MPH");
  return out;
}

Bytes encodeSph(const SphDesc& d) {
  Bytes out;
  LeWriter w(out);
  w.fill(L0::SPH_FIELD_5, d.fill);
  w.u8(static_cast<uint8_t>(d.field5));
  at(w.pos(), L0::SPH_FIELD_6, "SPH field 6");
  w.chars(d.field6, 20);
  // Field 6 ends at 283 + 20 = 303, which leaves one fill byte.
  w.fill(L0::SPH_SIZE - w.pos(), d.fill);
  return out;
}

Bytes encodeDsrRecNo(int32_t number) {
  Bytes out;
  LeWriter(out).i32(number);
  return out;
}

Bytes encodeFileRec(const MphDesc& mph, const SphDesc& sph, int32_t number,
                    const Bytes& scienceData) {
  // Checked first because chars-style padding does not apply to raw bytes: the record must come to
  // 176 + 304 + 4 + 8000 = 8484 bytes.
  if (scienceData.size() != L0::SCIENCE_DATA_SIZE)
    throw std::invalid_argument("level 0 builder: the science data record is 8000 bytes");
  Bytes out;
  LeWriter w(out);
  w.bytes(encodeMph(mph));
  w.bytes(encodeSph(sph));
  w.bytes(encodeDsrRecNo(number));
  w.bytes(scienceData);
  at(w.pos(), L0::FILE_REC_SIZE, "end of the file record");
  return out;
}

Bytes encodePckHeader(const PckHeaderDesc& d) {
  Bytes out;
  LeWriter w(out);
  w.chars(d.mphPart, 34);
  at(w.pos(), L0::PCK_SPH_PART, "SPH part");
  w.chars(d.sphPart, 21);
  at(w.pos(), L0::PCK_SPARE, "spare byte");
  w.u8(static_cast<uint8_t>(d.spare));
  at(w.pos(), L0::PCK_DAYS, "package time");
  w.u32(d.days);
  w.u32(d.milliseconds);
  at(w.pos(), L0::PCK_HEADER_SIZE, "end of the package header");
  return out;
}

Bytes encodeSdh(const SdhDesc& d) {
  Bytes out;
  BeWriter w(out);
  w.chars(d.dataSetType, 5);
  at(w.pos(), L0::SDH_NREF, "Nref");
  // The count follows from the list, so the two agree; nraw below is written as the caller gives
  // it.
  w.i16(static_cast<int16_t>(d.references.size()));
  for (const std::string& r : d.references) w.chars(r, 38);
  w.chars(d.softwareVersion, 5);
  writeTimeCor(w, d.timeCor);
  writeStateVector(w, d.stateVector);
  w.i16(d.nraw);
  // Each reference adds 38 bytes, so two give 70 + 76 = 146. The check also covers the time
  // correlation and state vector, which must take 56 bytes together.
  at(w.pos(), L0::SDH_FIXED_SIZE + 38 * d.references.size(), "end of SDH");
  return out;
}

Bytes encodeSunReference(const std::vector<float>& values) {
  if (values.size() != 4096)
    throw std::invalid_argument("level 0 builder: 4096 sun reference values");
  Bytes out;
  BeWriter(out).f32s(values);
  at(out.size(), L0::SUN_REFERENCE_SIZE, "end of the sun reference");
  return out;
}

}  // namespace skarv_test
