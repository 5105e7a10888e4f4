// The resampled key-data rows a run keeps: one row per kind, key-data set,
// spectral set and band, made once; and a whole calibration that reads them
// back gives every measurement the bits it gets when nothing is kept.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "calibration/resampled_rows.h"
#include "tests/calibration/chain_fixture.h"

using namespace skarv_test;

namespace {

struct Key {
  ResampledKind kind;
  int keyData, spectralSet, band;
};

// A row that tells its key apart: pixel p holds p plus a code of the key.
float codeOf(const Key& k, int p) {
  return static_cast<float>(p) + 10000.0f * static_cast<float>(k.kind == ResampledKind::Eta) +
         1000.0f * static_cast<float>(k.keyData) + 100.0f * static_cast<float>(k.spectralSet) +
         10.0f * static_cast<float>(k.band);
}

ConstRowSpan get(ResampledRows* cache, const Key& k, DetectorRow& scratch, int* made) {
  return ResampledRows__get(cache, k.kind, k.keyData, k.spectralSet, k.band, scratch,
                            [&](RowSpan row) {
                              ++*made;
                              for (int p = 0; p < PIXELS_PER_CHANNEL; ++p) row[p] = codeOf(k, p);
                            });
}

bool holds(ConstRowSpan row, const Key& k) {
  for (int p = 0; p < PIXELS_PER_CHANNEL; ++p)
    if (row[p] != codeOf(k, p)) return false;
  return true;
}

TEST(ResampledRows, EachKeyIsMadeOnceAndReadBack) {
  // Keys differing in one part each.
  const Key keys[] = {{ResampledKind::Eta, 0, 0, 0},
                      {ResampledKind::RadianceResponse, 0, 0, 0},
                      {ResampledKind::Eta, 1, 0, 0},
                      {ResampledKind::Eta, 0, 1, 0},
                      {ResampledKind::Eta, 0, 0, 3}};
  ResampledRows cache;
  DetectorRow scratch;
  int made = 0;
  for (int round = 0; round < 3; ++round)
    for (const Key& k : keys) EXPECT_TRUE(holds(get(&cache, k, scratch, &made), k));
  EXPECT_EQ(made, 5);
  EXPECT_EQ(cache.rows.size(), 5u);
  // A row handed out stays valid while later rows are added.
  const ConstRowSpan first = get(&cache, keys[0], scratch, &made);
  for (int band = 4; band < 10; ++band)
    get(&cache, {ResampledKind::Eta, 2, 2, band}, scratch, &made);
  EXPECT_TRUE(holds(first, keys[0]));
}

TEST(ResampledRows, WithoutCacheOrBeyondItsRoomEveryCallMakesTheRow) {
  DetectorRow scratch;
  int made = 0;
  const Key k{ResampledKind::Eta, 1, 1, 1};
  EXPECT_TRUE(holds(get(nullptr, k, scratch, &made), k));
  EXPECT_TRUE(holds(get(nullptr, k, scratch, &made), k));
  EXPECT_EQ(made, 2);

  ResampledRows cache;
  for (size_t i = 0; i < ResampledRows_capacity; ++i)
    get(&cache, {ResampledKind::Eta, static_cast<int>(i), 0, 0}, scratch, &made);
  made = 0;
  const Key beyond{ResampledKind::RadianceResponse, 7, 7, 7};
  EXPECT_TRUE(holds(get(&cache, beyond, scratch, &made), beyond));
  EXPECT_TRUE(holds(get(&cache, beyond, scratch, &made), beyond));
  EXPECT_EQ(made, 2);
  EXPECT_EQ(cache.rows.size(), ResampledRows_capacity);
}

// Two spectral sets and two key-data sets whose eta and response vary over
// the pixels, taken by the measurements in every combination.
BuiltProduct mixedSetsProduct(int measurements) {
  return chainProduct(
      measurements, 0,
      [](MeasurementSet& set) {
        for (size_t i = 0; i < set.pcd.size(); ++i) {
          set.pcd[i].spectralIndex = static_cast<int16_t>(i % 2);
          for (auto& band : set.bands)
            if (i < band.size()) band[i].keyDataIndex = static_cast<int16_t>(i / 2 % 2);
        }
      },
      [](ProductDesc& d) {
        SpectralDesc shifted = d.fcd.spectral[0];
        for (auto& c : shifted.coefficient) c[0] += 0.3;
        d.fcd.spectral.push_back(shifted);
        KeyDataL1Desc varying;
        for (int p = 0; p < PIXELS_PER_CHANNEL; ++p) {
          varying.etaOmega[p] = 0.5f + static_cast<float>(p % 97) / 200.0f;
          varying.radianceResponse[p] = 3.0f + static_cast<float>(p % 89) / 40.0f;
        }
        d.fcd.keyData = {varying, varying};
        for (int p = 0; p < PIXELS_PER_CHANNEL; ++p) {
          d.fcd.keyData[1].etaOmega[p] = 0.8f - static_cast<float>(p % 61) / 300.0f;
          d.fcd.keyData[1].radianceResponse[p] = 5.0f - static_cast<float>(p % 53) / 30.0f;
        }
      });
}

struct Result {
  DetectorRows signal, error1, error2;
};

Result resultOf(const ChainRun& run) {
  return {run.edr->DR.Signal, run.edr->DR.Error1, run.edr->DR.Error2};
}

bool sameBits(const DetectorRows& a, const DetectorRows& b) {
  return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

TEST(ResampledRows, KeptRowsGiveEachMeasurementWhatAFreshRunGives) {
  constexpr int n = 8;
  const BuiltProduct product = mixedSetsProduct(n);
  ChainRun shared(product, PRODUCT_EARTHSHINE, "LAFSNPIU");
  ASSERT_TRUE(shared.ready());
  std::vector<Result> kept;
  for (int m = 0; m < n; ++m) {
    ASSERT_EQ(shared.process(m), SUCCESS) << m;
    kept.push_back(resultOf(shared));
  }
  // Every combination of the two sets was kept, for eta and the response.
  bool seen[2][2][2] = {};
  for (const ResampledRow& r : shared.state->resampled.rows)
    seen[r.kind == ResampledKind::Eta][r.keyData][r.spectralSet] = true;
  for (int eta = 0; eta < 2; ++eta)
    for (int keyData = 0; keyData < 2; ++keyData)
      for (int set = 0; set < 2; ++set)
        EXPECT_TRUE(seen[eta][keyData][set])
            << "eta " << eta << " key data " << keyData << " set " << set;

  for (int m = 0; m < n; ++m) {
    // A run of its own for measurement m alone: nothing kept from others.
    ChainRun fresh(product, PRODUCT_EARTHSHINE, "LAFSNPIU");
    ASSERT_EQ(fresh.process(m), SUCCESS) << m;
    const Result alone = resultOf(fresh);
    EXPECT_TRUE(sameBits(alone.signal, kept[m].signal)) << "signal of " << m;
    EXPECT_TRUE(sameBits(alone.error1, kept[m].error1)) << "error 1 of " << m;
    EXPECT_TRUE(sameBits(alone.error2, kept[m].error2)) << "error 2 of " << m;
  }
}

}  // namespace
