#include "tests/testsupport/measurement_builder.h"

#include <stdexcept>

namespace skarv_test {

namespace {

constexpr size_t AUXILIARY_WORDS = 198;

void setWord(std::vector<uint16_t>& words, long index, uint16_t value) {
  if (index < 0 || static_cast<size_t>(index) >= words.size())
    throw std::out_of_range("measurement builder: entry point outside the auxiliary words");
  words[static_cast<size_t>(index)] = value;
}

std::vector<uint16_t> auxiliaryWords(const AuxiliaryDesc& a, const SpecificHeaderDesc& sph) {
  std::vector<uint16_t> words(AUXILIARY_WORDS, a.fill);
  for (int i = 0; i < 16; ++i) {
    for (int k = 0; k < 3; ++k) setWord(words, sph.pmdEntry + 4 * i + k, a.pmd[k][i]);
    // The unused fourth word of the last group lies past the block for the
    // highest PMD entry point (135); there is nothing to write then.
    const long fourth = sph.pmdEntry + 4 * i + 3;
    if (fourth < static_cast<long>(AUXILIARY_WORDS)) setWord(words, fourth, a.pmdFourth[i]);
  }
  setWord(words, sph.subsetCounterEntry, a.subsetCounter);
  setWord(words, sph.integrationStatusEntry, a.integrationStatus);
  for (int i = 0; i < 4; ++i) setWord(words, sph.peltierEntry + i, a.peltier[i]);
  setWord(words, sph.instrStatus2Entry, a.instrStatus2);
  return words;
}

void writeTail(BeWriter& w, const TailDesc& t, const SpecificHeaderDesc& sph) {
  for (uint8_t b : t.mph) w.u8(b);
  for (uint8_t b : t.sph) w.u8(b);
  for (uint16_t v : auxiliaryWords(t.aux, sph)) w.u16(v);
  for (int16_t v : t.scienceDataIndex) w.i16(v);
}

void writeAngles(BeWriter& w, const float (&set)[3][2]) {
  for (const auto& p : set) {
    w.f32(p[0]);
    w.f32(p[1]);
  }
}

RegionDesc region(std::vector<Bytes> records, int32_t size) {
  RegionDesc r;
  r.recordSize = size;
  r.records = std::move(records);
  return r;
}

// Milliseconds from a day start carried into whole days.
void setTime(uint32_t day, uint64_t ms, uint32_t* days, uint32_t* milliseconds) {
  *days = day + static_cast<uint32_t>(ms / 86400000u);
  *milliseconds = static_cast<uint32_t>(ms % 86400000u);
}

void sampleTail(TailDesc& t, int kind, int16_t index) {
  for (size_t i = 0; i < t.mph.size(); ++i) t.mph[i] = static_cast<uint8_t>(i);
  for (size_t i = 0; i < t.sph.size(); ++i) t.sph[i] = static_cast<uint8_t>(100 + i);
  t.aux.subsetCounter = static_cast<uint16_t>(kind);
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 16; ++i) t.aux.pmd[k][i] = static_cast<uint16_t>(1000 * (k + 1) + 10 * i);
  for (int i = 0; i < 4; ++i) t.aux.peltier[i] = static_cast<uint16_t>(2000 + i);
  t.scienceDataIndex.fill(index);
}

}  // namespace

Bytes encodePcd(const PcdDesc& d, const SpecificHeaderDesc& sph) {
  Bytes out;
  BeWriter w(out);
  const GeolocationDesc& g = d.geo;
  w.u32(g.days);
  w.u32(g.milliseconds);
  writeAngles(w, g.northSun);
  writeAngles(w, g.northLoS);
  writeAngles(w, g.spacecraftSun);
  writeAngles(w, g.spacecraftLoS);
  w.f32(g.satelliteHeight);
  w.f32(g.earthRadius);
  w.u8(g.sunGlint);
  for (const auto& c : g.corner) {
    w.f32(c[0]);
    w.f32(c[1]);
  }
  w.f32(d.factor[0]);
  w.f32(d.factor[1]);
  w.i16(d.spectralIndex);
  w.i16(d.leakageIndex);
  for (float v : d.pol.coefficient) w.f32(v);
  for (float v : d.pol.wavelength) w.f32(v);
  for (float v : d.pol.error) w.f32(v);
  w.f32(d.pol.chi);
  writeTail(w, d.tail, sph);
  return out;
}

Bytes encodeSmcd(const SmcdDesc& d, const SpecificHeaderDesc& sph) {
  Bytes out;
  BeWriter w(out);
  w.u32(d.days);
  w.u32(d.milliseconds);
  w.f32(d.sunZenith);
  w.f32(d.sunAzimuth);
  w.f32(d.secondZenith);
  w.f32(d.secondAzimuth);
  w.f32(d.meanSunReference);
  w.f32(d.factor[0]);
  w.f32(d.factor[1]);
  w.i16(d.spectralIndex);
  w.i16(d.leakageIndex);
  writeTail(w, d.tail, sph);
  return out;
}

Bytes encodeBandRecord(const BandRecordDesc& d, size_t size) {
  Bytes out;
  BeWriter w(out);
  w.i16(d.qualityFlag);
  w.i16(d.keyDataIndex);
  w.i16(d.calibrationIndex);
  w.u16(d.integrationTime);
  for (uint16_t c : d.counts) w.u16(c);
  if (out.size() < size) out.resize(size, 0);
  return out;
}

int bandPixels(const ProductDesc& product, int band) {
  const BandConfDesc& c = product.fcd.bcr[band];
  return c.end - c.start + 1;
}

void addMeasurements(ProductDesc& product, const MeasurementSet& set) {
  std::vector<Bytes> records;
  for (const PcdDesc& d : set.pcd) records.push_back(encodePcd(d, product.sph));
  product.pcd = region(std::move(records), PCD_RECORD_SIZE);
  records.clear();
  for (const SmcdDesc& d : set.scd) records.push_back(encodeSmcd(d, product.sph));
  product.scd = region(std::move(records), SMCD_RECORD_SIZE);
  records.clear();
  for (const SmcdDesc& d : set.mcd) records.push_back(encodeSmcd(d, product.sph));
  product.mcd = region(std::move(records), SMCD_RECORD_SIZE);
  for (int b = 0; b < 10; ++b) {
    const size_t own = BAND_RECORD_HEADER + 2 * static_cast<size_t>(bandPixels(product, b));
    const size_t size =
        set.bandRecordSize[b] > 0 ? static_cast<size_t>(set.bandRecordSize[b]) : own;
    std::vector<Bytes> band;
    for (const BandRecordDesc& d : set.bands[b]) band.push_back(encodeBandRecord(d, size));
    product.bands[b] = region(std::move(band), static_cast<int32_t>(size));
  }
}

// Patterns of earthshine pixel m (kind m % 4, group g = m / 4): centre
// latitude -60 + 0.25 (g % 480), centre longitude 20, 0, -20, 0 by kind;
// corners 1 to 4 at latitude -0.5, -0.5, +0.5, +0.5 and longitude -w, +w, -w,
// +w from the centre, w = 8 (30 for back scan); angle point p of the four
// sets: zenith 30 + p, 40 + p, 50 + p, 60 + p, azimuth 100 + p, 110 + p, 120 +
// p, 130 + p; height 800, radius 6371; sun-glint byte 1 for centre pixels;
// factors 1 and 0.5; polarisation entry k: coefficient 0.125 k, wavelength 300
// + 50 k, error 0.0625, chi 45. Tails: MPH byte i = i, SPH byte i = 100 + i,
// PMD k readout i = 1000 (k + 1) + 10 i, Peltier 2000 + i, integration and
// instrument status 0. Sun measurement s: sun zenith 60 + s, azimuth 30, BSDF
// angles 45 and 10, reference 0 for even s and -1 for odd s. Moon measurement
// n: sun angles 70 + n and 40, moon angles 20 + n and 5, illuminated fraction
// 0.75. Band records: quality 0, key-data and calibration index 0,
// integration time 16 (1.5 s).
MeasurementSet sampleMeasurements(const ProductDesc& product, int nEarth, int nSun, int nMoon) {
  MeasurementSet set;
  static const float centreLon[4] = {20.0f, 0.0f, -20.0f, 0.0f};
  for (int m = 0; m < nEarth; ++m) {
    PcdDesc d;
    const int kind = m % 4;
    setTime(SAMPLE_DAY, SAMPLE_EARTH_START_MS + 1500ull * static_cast<uint64_t>(m), &d.geo.days,
            &d.geo.milliseconds);
    for (int p = 0; p < 3; ++p) {
      d.geo.northSun[p][0] = 30.0f + p;
      d.geo.northSun[p][1] = 100.0f + p;
      d.geo.northLoS[p][0] = 40.0f + p;
      d.geo.northLoS[p][1] = 110.0f + p;
      d.geo.spacecraftSun[p][0] = 50.0f + p;
      d.geo.spacecraftSun[p][1] = 120.0f + p;
      d.geo.spacecraftLoS[p][0] = 60.0f + p;
      d.geo.spacecraftLoS[p][1] = 130.0f + p;
    }
    d.geo.satelliteHeight = 800.0f;
    d.geo.earthRadius = 6371.0f;
    d.geo.sunGlint = kind == 1 ? 1 : 0;
    const float lat = -60.0f + 0.25f * static_cast<float>((m / 4) % 480);
    const float lon = centreLon[kind];
    const float w = kind == 3 ? 30.0f : 8.0f;
    const float dLat[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
    const float dLon[4] = {-w, w, -w, w};
    for (int c = 0; c < 4; ++c) {
      d.geo.corner[c][0] = lat + dLat[c];
      d.geo.corner[c][1] = lon + dLon[c];
    }
    d.geo.corner[4][0] = lat;
    d.geo.corner[4][1] = lon;
    d.factor[0] = 1.0f;
    d.factor[1] = 0.5f;
    for (int k = 0; k < 8; ++k) {
      d.pol.coefficient[k] = 0.125f * k;
      d.pol.wavelength[k] = 300.0f + 50.0f * k;
      d.pol.error[k] = 0.0625f;
    }
    d.pol.chi = 45.0f;
    sampleTail(d.tail, kind, static_cast<int16_t>(m));
    set.pcd.push_back(d);
  }
  for (int s = 0; s < nSun; ++s) {
    SmcdDesc d;
    setTime(SAMPLE_DAY, SAMPLE_SUN_START_MS + 60000ull * static_cast<uint64_t>(s), &d.days,
            &d.milliseconds);
    d.sunZenith = 60.0f + s;
    d.sunAzimuth = 30.0f;
    d.secondZenith = 45.0f;
    d.secondAzimuth = 10.0f;
    d.meanSunReference = s % 2 == 0 ? 0.0f : -1.0f;
    d.factor[0] = 1.0f;
    d.factor[1] = 0.5f;
    sampleTail(d.tail, 0, static_cast<int16_t>(nEarth + s));
    set.scd.push_back(d);
  }
  for (int n = 0; n < nMoon; ++n) {
    SmcdDesc d;
    setTime(SAMPLE_DAY, SAMPLE_MOON_START_MS + 60000ull * static_cast<uint64_t>(n), &d.days,
            &d.milliseconds);
    d.sunZenith = 70.0f + n;
    d.sunAzimuth = 40.0f;
    d.secondZenith = 20.0f + n;
    d.secondAzimuth = 5.0f;
    d.meanSunReference = 0.75f;
    d.factor[0] = 1.0f;
    d.factor[1] = 0.5f;
    sampleTail(d.tail, 0, static_cast<int16_t>(nEarth + nSun + n));
    set.mcd.push_back(d);
  }
  const int total = nEarth + nSun + nMoon;
  for (int b = 0; b < 10; ++b) {
    const int n = bandPixels(product, b);
    for (int r = 0; r < total; ++r) {
      BandRecordDesc d;
      d.integrationTime = 16;
      d.counts.resize(static_cast<size_t>(n));
      for (int p = 0; p < n; ++p) d.counts[static_cast<size_t>(p)] = sampleCount(b, p, r);
      set.bands[b].push_back(std::move(d));
    }
  }
  return set;
}

}  // namespace skarv_test
