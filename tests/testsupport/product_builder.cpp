/*
 * Turns a ProductDesc into the bytes of a Level 1 product, writing the records strictly in file
 * order through one BeWriter. Each step notes in ProductPositions where its records start, so that
 * tests can later aim the BuiltProduct setters at them. The file structure near the head depends
 * on sizes known only at the end, so buildProduct reserves its space and patches it last.
 * smallProduct supplies a ready description with predictable values, to which callers may add
 * measurement records before building.
 */
#include "tests/testsupport/product_builder.h"

#include <stdexcept>

#include "tests/common/temp_files.h"

namespace skarv_test {

namespace L = layout;

// Five 32-bit words, 20 bytes without padding; the order of the calls is the record's layout.
void writeTimeCor(BeWriter& w, const TimeCorDesc& tc) {
  w.u32(tc.orbitNumber);
  w.u32(tc.days);
  w.u32(tc.milliseconds);
  w.u32(tc.sbt);
  w.u32(tc.sbtPeriod);
}

void writeStateVector(BeWriter& w, const StateVectorDesc& sv) {
  w.u32(sv.days);
  w.u32(sv.milliseconds);
  w.u32(sv.orbitNumber);
  for (float v : sv.position) w.f32(v);
  for (float v : sv.velocity) w.f32(v);
}

namespace {

// The size varies with the references: 216 fixed bytes plus 38 for each, so the two references of
// smallProduct give 292. It is measured from the writer's position rather than computed, and
// buildProduct puts it into the file structure.
void writeSpecificHeader(BeWriter& w, const SpecificHeaderDesc& s, ProductPositions& at) {
  at.sph1 = w.pos();
  w.i16(static_cast<int16_t>(s.references.size()));
  at.references = w.pos();
  for (const std::string& r : s.references) w.chars(r, L::REFERENCE_SIZE);
  at.versions = w.pos();
  w.chars(s.softwareVersion, L::VERSION_SIZE);
  w.chars(s.keyDataVersion, L::VERSION_SIZE);
  w.i16(s.productFormatVersion);
  at.timeCor = w.pos();
  writeTimeCor(w, s.timeCor);
  at.entryPoints = w.pos();
  w.i16(s.pmdEntry);
  w.i16(s.subsetCounterEntry);
  w.i16(s.integrationStatusEntry);
  w.i16(s.peltierEntry);
  w.i16(s.instrStatus2Entry);
  at.engConversion = w.pos();
  for (const auto& pmd : s.engConversion) {
    w.f32(pmd[0]);
    w.f32(pmd[1]);
  }
  at.propagator = w.pos();
  const PropagatorStateDesc& p = s.propagator;
  writeStateVector(w, p.stateVector);
  for (double v : p.att) w.f64(v);
  for (double v : p.datt) w.f64(v);
  w.i32(p.iatt);
  w.i32(p.statusInit);
  w.f64(p.rtime);
  for (double v : p.xm) w.f64(v);
  at.sph1Size = w.pos() - at.sph1;
}

// The arrays are plain vectors that a test may resize. A wrong length would shift every record
// behind it while the build still seemed to succeed, so it throws instead.
void requireSize(const std::vector<float>& v, size_t n, const char* what) {
  if (v.size() != n)
    throw std::invalid_argument(std::string("product builder: wrong size of ") + what);
}

// Four arrays in this record have a variable count, each preceded by its 16-bit count: leakage,
// hot pixels, spectral sets and key data. The size is therefore 82828 + 16404 Nleak + 6 Nhot + 192
// Nspec + 8192 Nang, which is 148820 bytes for smallProduct. Everything after the first counted
// array has no fixed offset and must be found through the recorded positions.
void writeFixedCalibration(BeWriter& w, const FixedCalibrationDesc& f, ProductPositions& at) {
  at.fcd = w.pos();
  w.u16(f.detectorConfFlags);
  at.bcr = w.pos();
  for (const BandConfDesc& b : f.bcr) {
    w.i16(b.channel);
    w.i16(b.start);
    w.i16(b.end);
  }
  at.keyDataError = w.pos();
  requireSize(f.keyDataBudget, 56, "keyDataBudget");
  requireSize(f.responseF2SMDep, L::DETECTOR_PIXELS, "responseF2SMDep");
  w.f32s(f.keyDataBudget);
  w.f32s(f.responseF2SMDep);
  at.bsdf = w.pos();
  for (float v : f.bsdfCoefficient) w.f32(v);
  for (float v : f.bsdfPolynomial) w.f32(v);
  at.straylight = w.pos();
  for (float v : f.uniformLevel) w.f32(v);
  for (const auto& channel : f.ghost)
    for (const GhostDesc& g : channel) {
      w.i16(g.symmetry);
      w.i16(g.centre);
      w.f32(g.defocusing);
      w.f32(g.energy);
    }
  w.i16(f.triangleConvolutionWidth);
  at.fpa = w.pos();
  for (float v : f.fpaScaleFactor) w.f32(v);
  w.i16(f.coefficientsUsed);
  requireSize(f.filterCoefficient, 100, "filterCoefficient");
  w.f32s(f.filterCoefficient);
  at.nleak = w.pos();
  w.i16(static_cast<int16_t>(f.leakage.size()));
  for (const LeakageDesc& l : f.leakage) {
    // Noted before the record's first byte is written, so entry i is the start of leakage set i;
    // the other counted arrays do the same.
    at.leakage.push_back(w.pos());
    w.f32(l.arrayNoise);
    for (float v : l.pmdOffset) w.f32(v);
    w.f32(l.pmdNoise);
    requireSize(l.darkCurrent, L::DETECTOR_PIXELS, "darkCurrent");
    w.f32s(l.darkCurrent);
  }
  at.fixedC = w.pos();
  requireSize(f.pixelGain, L::DETECTOR_PIXELS, "pixelGain");
  w.f32s(f.pixelGain);
  at.nhot = w.pos();
  w.i16(static_cast<int16_t>(f.hotPixels.size()));
  for (const HotPixelDesc& h : f.hotPixels) {
    at.hotPixels.push_back(w.pos());
    w.i16(h.record);
    w.i16(h.array);
    w.i16(h.pixel);
  }
  at.nspec = w.pos();
  w.i16(static_cast<int16_t>(f.spectral.size()));
  for (const SpectralDesc& s : f.spectral) {
    at.spectral.push_back(w.pos());
    for (const auto& channel : s.coefficient)
      for (double c : channel) w.f64(c);
    for (double e : s.spectralError) w.f64(e);
  }
  at.spectralIndex = w.pos();
  w.i16(f.spectralCalibrationIndex);
  at.intensity = w.pos();
  requireSize(f.instrumentResponse, L::DETECTOR_PIXELS, "instrumentResponse");
  requireSize(f.sunMeanReference, L::DETECTOR_PIXELS, "sunMeanReference");
  requireSize(f.sunMeanReferenceError, L::DETECTOR_PIXELS, "sunMeanReferenceError");
  w.f32s(f.instrumentResponse);
  w.f32s(f.sunMeanReference);
  w.f32s(f.sunMeanReferenceError);
  for (float v : f.sunMeanPmdValue) w.f32(v);
  for (float v : f.sunMeanPmdWavelength) w.f32(v);
  w.u32(f.sunMeanDateDays);
  w.u32(f.sunMeanDateMilliseconds);
  at.nang = w.pos();
  w.i16(static_cast<int16_t>(f.keyData.size()));
  for (const KeyDataL1Desc& k : f.keyData) {
    at.keyData.push_back(w.pos());
    requireSize(k.etaOmega, L::CHANNEL_PIXELS, "etaOmega");
    requireSize(k.radianceResponse, L::CHANNEL_PIXELS, "radianceResponse");
    w.f32s(k.etaOmega);
    w.f32s(k.radianceResponse);
  }
  at.fcdSize = w.pos() - at.fcd;
}

// A size given in the description wins even if it disagrees with the records, which lets a test
// declare a wrong one. Otherwise the first record speaks for all, and an empty region without a
// given size declares 0.
int32_t recordSizeOf(const RegionDesc& r) {
  if (r.recordSize != 0 || r.records.empty()) return r.recordSize;
  return static_cast<int32_t>(r.records.front().size());
}

// Records go out at their own lengths, neither padded nor cut to the declared size. An empty
// region writes nothing and returns the start of whatever follows it.
size_t writeRegion(BeWriter& w, const RegionDesc& r) {
  size_t start = w.pos();
  for (const Bytes& record : r.records) w.bytes(record);
  return start;
}

// Overwrites bytes already in place, so the head of the file must have been written before. Pair
// 6, the first band, has its count at 38 + 6 * 6 = 74 and its size at 76.
void putPair(Bytes& bytes, size_t pair, int16_t count, int32_t size) {
  putU16(bytes.data() + L::fsr1CountPos(pair), static_cast<uint16_t>(count));
  putU32(bytes.data() + L::fsr1SizePos(pair), static_cast<uint32_t>(size));
}

}  // namespace

// For smallProduct without measurements the parts add up to 134 + 292 + 148820 = 149246 bytes, and
// the starts of all the empty regions equal that end position.
BuiltProduct buildProduct(const ProductDesc& desc) {
  BuiltProduct out;
  BeWriter w(out.bytes);
  w.chars(desc.pir, L::PIR_SIZE);
  // The full 96 bytes have to be taken now, so that the positions noted from here on are final
  // file offsets.
  w.chars("", L::FSR1_SIZE);  // filled in below, from what follows
  writeSpecificHeader(w, desc.sph, out.at);
  writeFixedCalibration(w, desc.fcd, out.at);
  out.at.pcd = writeRegion(w, desc.pcd);
  out.at.scd = writeRegion(w, desc.scd);
  out.at.mcd = writeRegion(w, desc.mcd);
  for (size_t b = 0; b < desc.bands.size(); ++b) out.at.bands[b] = writeRegion(w, desc.bands[b]);
  out.at.end = w.pos();

  putPair(out.bytes, L::FSR1_HEADER, 1, static_cast<int32_t>(out.at.sph1Size));
  putPair(out.bytes, L::FSR1_FCD, 1, static_cast<int32_t>(out.at.fcdSize));
  // Must stay in this order, because the index is added to FSR1_PCD to reach the SCD and MCD
  // pairs.
  const RegionDesc* regions[] = {&desc.pcd, &desc.scd, &desc.mcd};
  for (size_t i = 0; i < 3; ++i)
    putPair(out.bytes, L::FSR1_PCD + i, static_cast<int16_t>(regions[i]->records.size()),
            recordSizeOf(*regions[i]));
  // The spare pair is copied from the description as it stands; no bytes are written for it,
  // whatever it declares.
  putPair(out.bytes, L::FSR1_SPARE, desc.spareCount, desc.spareSize);
  for (size_t b = 0; b < desc.bands.size(); ++b)
    putPair(out.bytes, L::FSR1_BAND0 + b, static_cast<int16_t>(desc.bands[b].records.size()),
            recordSizeOf(desc.bands[b]));
  return out;
}

// ------------------------------------------------------------------ damage

namespace {
// The whole field has to fit: four bytes starting three before the end throw. The size is the
// current one, so after truncate a position from ProductPositions can lie outside.
uint8_t* fieldAt(Bytes& bytes, size_t offset, size_t n) {
  if (offset + n > bytes.size())
    throw std::out_of_range("product builder: field outside the product");
  return bytes.data() + offset;
}
}  // namespace

// Only ever shortens; a length at or beyond the current size changes nothing. The positions and
// the file structure keep describing the uncut product.
void BuiltProduct::truncate(size_t length) {
  if (length < bytes.size()) bytes.resize(length);
}
void BuiltProduct::setI16(size_t offset, int16_t v) {
  putU16(fieldAt(bytes, offset, 2), static_cast<uint16_t>(v));
}
void BuiltProduct::setU16(size_t offset, uint16_t v) { putU16(fieldAt(bytes, offset, 2), v); }
void BuiltProduct::setI32(size_t offset, int32_t v) {
  putU32(fieldAt(bytes, offset, 4), static_cast<uint32_t>(v));
}
void BuiltProduct::setU32(size_t offset, uint32_t v) { putU32(fieldAt(bytes, offset, 4), v); }
void BuiltProduct::setF32(size_t offset, float v) {
  putU32(fieldAt(bytes, offset, 4), std::bit_cast<uint32_t>(v));
}
void BuiltProduct::setF64(size_t offset, double v) {
  putU64(fieldAt(bytes, offset, 8), std::bit_cast<uint64_t>(v));
}
// Replaces exactly as many bytes as the text has, so a shorter text leaves the tail of the old
// field standing.
void BuiltProduct::setText(size_t offset, const std::string& text) {
  uint8_t* p = fieldAt(bytes, offset, text.size());
  for (size_t i = 0; i < text.size(); ++i) p[i] = static_cast<uint8_t>(text[i]);
}

FILE* BuiltProduct::openStream() const { return tempStream(bytes.data(), bytes.size()); }

bool BuiltProduct::writeFile(const std::string& path) const {
  FILE* stream = fopen(path.c_str(), "wb");
  if (stream == nullptr) return false;
  bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
  // fclose comes first in the expression so that the stream is closed even after a failed write.
  // Its result counts too, since buffered data may reach the disk only then.
  return fclose(stream) == 0 && ok;
}

// ----------------------------------------------------------- small product

namespace {
// Each value is computed from its index instead of by repeated addition, so no rounding error
// builds up and a test can predict any element: ramp(4096, 1000, 0.25) ends at 2023.75.
std::vector<float> ramp(size_t n, float base, float step) {
  std::vector<float> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = base + step * static_cast<float>(i);
  return v;
}
}  // namespace

// Patterns (i the index into the array, p the pixel, s the set number):
// budget[i] = 0.5 + i; Response_f2_SMDep[i] = 1000 + i/4; dark current of set
// s = 10000 s + i/2; gain = 1 + i/4096; instrument response = 2000 + i/4; sun
// mean reference = 3000 + i/4; its error = i/128; Eta Omega of set s = s +
// p/512; Radiance Response of set s = 5000 + 1000 s + p/2. Every value is
// exact in single precision and prints exactly with six decimals.
ProductDesc smallProduct() {
  ProductDesc d;
  d.pir = "TYSKV0004200011A12345 L1BCDEFGHIJKLMNO";
  SpecificHeaderDesc& s = d.sph;
  s.references = {"REFERENCE-PRODUCT-NUMBER-ONE-0000001A",
                  "REFERENCE-PRODUCT-NUMBER-TWO-0000002BC"};
  s.references[0] += "X";  // 38 characters each
  s.keyDataVersion = "KD-07";
  s.productFormatVersion = 1;
  s.timeCor = {12345, 18262, 43200000, 987654321, 3906250};
  s.pmdEntry = 10;
  s.subsetCounterEntry = 2;
  s.integrationStatusEntry = 3;
  s.peltierEntry = 100;
  s.instrStatus2Entry = 5;
  float eng[3][2] = {{1.5f, -2.25f}, {3.0f, 0.125f}, {-4.5f, 6.75f}};
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 2; ++j) s.engConversion[k][j] = eng[k][j];
  PropagatorStateDesc& p = s.propagator;
  p.stateVector = {18262, 1000, 12346, {7000.5f, -1200.25f, 3.75f}, {-1.5f, 7.25f, 0.0625f}};
  double att[3] = {0.125, 0.25, 0.375}, datt[3] = {-0.5, -0.75, -1.0};
  for (int i = 0; i < 3; ++i) {
    p.att[i] = att[i];
    p.datt[i] = datt[i];
  }
  p.iatt = -7;
  p.statusInit = 3;
  p.rtime = 12345.625;
  for (int i = 0; i < 6; ++i) p.xm[i] = i + 1.5;

  FixedCalibrationDesc& f = d.fcd;
  f.detectorConfFlags = 0x0106;
  // Channel, first and last pixel, both inclusive. The first six bands cover the four channels
  // except pixels 0 to 4 of channel 0, which the seventh takes; the last three overlap earlier
  // bands, such as pixels 5 to 10 within the first.
  const BandConfDesc bcr[10] = {{0, 5, 399},     {0, 400, 1023}, {1, 0, 71}, {1, 72, 1023},
                                {2, 0, 1023},    {3, 0, 1023},   {0, 0, 4},  {0, 5, 10},
                                {0, 1010, 1023}, {1, 0, 9}};
  for (int b = 0; b < 10; ++b) f.bcr[b] = bcr[b];
  f.keyDataBudget = ramp(56, 0.5f, 1.0f);
  f.responseF2SMDep = ramp(4096, 1000.0f, 0.25f);
  f.bsdfCoefficient[0] = 0.5f;
  f.bsdfCoefficient[1] = -1.25f;
  f.bsdfCoefficient[2] = 2.0f;
  for (int k = 0; k < 8; ++k) f.bsdfPolynomial[k] = 0.125f * (k + 1);
  f.uniformLevel[0] = 0.5f;
  f.uniformLevel[1] = 0.25f;
  f.uniformLevel[2] = 0.0f;
  f.uniformLevel[3] = 1.0f;
  // The digits tell where a value belongs: channel 2, ghost 1 gets symmetry 211, centre 221,
  // defocusing 2.0 and energy 3.75.
  for (int c = 0; c < 4; ++c)
    for (int g = 0; g < 2; ++g)
      f.ghost[c][g] = {static_cast<int16_t>(100 * c + 10 * g + 1),
                       static_cast<int16_t>(200 + 10 * c + g), 0.5f * c + g, 1.25f + c + 0.5f * g};
  f.triangleConvolutionWidth = 7;
  for (int i = 0; i < 5; ++i) f.fpaScaleFactor[i] = 1.5f * (i + 1);
  f.coefficientsUsed = 9;
  f.filterCoefficient = ramp(100, 0.0f, 0.0625f);
  // The set number shows in every field: set 2 has array noise 12, PMD offsets 102, 202 and 302,
  // and dark currents from 20000 to 22047.5.
  for (int set = 0; set < 3; ++set) {
    LeakageDesc l;
    l.arrayNoise = 10.0f + set;
    l.pmdOffset[0] = 100.0f + set;
    l.pmdOffset[1] = 200.0f + set;
    l.pmdOffset[2] = 300.0f + set;
    l.pmdNoise = 0.5f + set;
    l.darkCurrent = ramp(4096, 10000.0f * set, 0.5f);
    f.leakage.push_back(l);
  }
  f.pixelGain = ramp(4096, 1.0f, 1.0f / 4096.0f);
  // The second entry has a negative record number, so a reader that takes the field as unsigned
  // gets a different value.
  f.hotPixels = {{1, 2, 3}, {-4, 5, 1023}};
  SpectralDesc s0, s1;
  for (int c = 0; c < 4; ++c) {
    // Set 0 is a smooth, nearly linear dispersion whose channels start at 240, 400, 560 and 720.
    double c0[5] = {240.0 + 160.0 * c, 0.11, 1e-6, 0.0, 0.0};
    for (int k = 0; k < 5; ++k) s0.coefficient[c][k] = c0[k];
    s0.spectralError[c] = 0.25 * (c + 1);
    s1.spectralError[c] = 0.5 * (c + 1);
  }
  // Channel 1 of set 1 uses all five powers with exact binary fractions, so its polynomial can be
  // checked by hand: pixel 2 gives 1 + 1 + 1 + 1 + 1 = 5.
  double s1c[4][5] = {{400.0, 0.1, 0.0, 0.0, 0.0},
                      {1.0, 0.5, 0.25, 0.125, 0.0625},
                      {250.0, 0.125, 0.0, 0.0, 0.0},
                      {600.0, 0.2, -1e-5, 2e-9, -3e-13}};
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k < 5; ++k) s1.coefficient[c][k] = s1c[c][k];
  f.spectral = {s0, s1};
  // Counts from zero and so selects s0, the set that setRealisticSunReference will use.
  f.spectralCalibrationIndex = 0;
  f.instrumentResponse = ramp(4096, 2000.0f, 0.25f);
  f.sunMeanReference = ramp(4096, 3000.0f, 0.25f);
  f.sunMeanReferenceError = ramp(4096, 0.0f, 1.0f / 128.0f);
  f.sunMeanPmdValue[0] = 11.5f;
  f.sunMeanPmdValue[1] = 12.5f;
  f.sunMeanPmdValue[2] = 13.5f;
  f.sunMeanPmdWavelength[0] = 320.5f;
  f.sunMeanPmdWavelength[1] = 450.25f;
  f.sunMeanPmdWavelength[2] = 800.0f;
  f.sunMeanDateDays = 18262;  // 01-JAN-2000
  f.sunMeanDateMilliseconds = 3600000;
  for (int set = 0; set < 2; ++set) {
    KeyDataL1Desc k;
    k.etaOmega = ramp(1024, static_cast<float>(set), 1.0f / 512.0f);
    k.radianceResponse = ramp(1024, 5000.0f + 1000.0f * set, 0.5f);
    f.keyData.push_back(k);
  }
  return d;
}

}  // namespace skarv_test
