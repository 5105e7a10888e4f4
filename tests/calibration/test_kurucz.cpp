// The compiled-in reference solar spectra: ranges, point counts, grids, and
// values taken from the reference data file.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "calibration/kurucz.h"

namespace {

struct Expected {
  const float* table;
  int count;
  int firstNm;
  double lastNm;
};

// Ranges and point counts of the twelve tables, channel by channel.
const Expected kTables[KURUCZ_TABLES] = {
    {kurucz_1_1, 4401, 235, 279.00}, {kurucz_1_2, 3701, 275, 312.00},
    {kurucz_1_3, 1101, 306, 317.00}, {kurucz_2_1, 4501, 310, 355.00},
    {kurucz_2_2, 4501, 345, 390.00}, {kurucz_2_3, 2901, 380, 409.00},
    {kurucz_3_1, 6501, 405, 470.00}, {kurucz_3_2, 7001, 465, 535.00},
    {kurucz_3_3, 8500, 525, 609.99}, {kurucz_4_1, 8201, 578, 660.00},
    {kurucz_4_2, 7001, 650, 720.00}, {kurucz_4_3, 8501, 710, 795.00},
};

// The nearest float to the exact value hundredths / 100, checked against both
// neighbours in long double (no float or double rounding of the target).
bool isNearestFloat(float f, long hundredths) {
  long double exact = static_cast<long double>(hundredths) / 100.0L;
  long double d = std::fabs(static_cast<long double>(f) - exact);
  return d <= std::fabs(static_cast<long double>(std::nextafter(f, INFINITY)) - exact) &&
         d <= std::fabs(static_cast<long double>(std::nextafter(f, -INFINITY)) - exact);
}

// Irradiance rows of the data file by wavelength in hundredths of a nm.
std::map<long, float> readDataFile() {
  std::map<long, float> rows;
  FILE* f = fopen(SKARV_REFERENCE_SOLAR, "r");
  if (f == nullptr) return rows;
  char line[256];
  while (fgets(line, sizeof line, f) != nullptr) {
    if (line[0] == '#') continue;
    int nm = 0, frac = 0;
    char value[64];
    if (sscanf(line, "%d.%d %63s", &nm, &frac, value) == 3)
      rows[nm * 100L + frac] = strtof(value, nullptr);
  }
  fclose(f);
  return rows;
}

}  // namespace

TEST(ReferenceSolarSpectra, RangesCountsAndGrids) {
  for (int t = 0; t < KURUCZ_TABLES; ++t) {
    const Expected& e = kTables[t];
    SCOPED_TRACE(t);
    EXPECT_EQ(n_kurucz[t], e.count);
    EXPECT_EQ(kurucz_table(t / 3, t % 3), e.table);
    EXPECT_FLOAT_EQ(e.table[0], static_cast<float>(e.firstNm));
    EXPECT_FLOAT_EQ(e.table[e.count - 1], static_cast<float>(e.lastNm));
    for (int k = 0; k < e.count; ++k) {
      if (!isNearestFloat(e.table[k], e.firstNm * 100L + k)) {
        ADD_FAILURE() << "wavelength " << k << " = " << e.table[k];
        break;
      }
    }
  }
  // Consecutive segments of a channel overlap.
  for (int c = 0; c < 4; ++c)
    for (int s = 0; s < 2; ++s) {
      const Expected& a = kTables[c * 3 + s];
      EXPECT_LT(kTables[c * 3 + s + 1].table[0], a.table[a.count - 1]);
    }
}

TEST(ReferenceSolarSpectra, ValuesAreTheDataFilesRows) {
  std::map<long, float> rows = readDataFile();
  ASSERT_EQ(rows.size(), 56001u);  // 235.00 .. 795.00 nm
  for (int t = 0; t < KURUCZ_TABLES; ++t) {
    const Expected& e = kTables[t];
    for (int k = 0; k < e.count; ++k) {
      auto row = rows.find(e.firstNm * 100L + k);
      ASSERT_NE(row, rows.end());
      if (e.table[e.count + k] != row->second) {
        ADD_FAILURE() << "table " << t << " value " << k;
        break;
      }
    }
  }
  // The first rows of the reference data file, whose spectrum differs
  // slightly from the Kurucz spectrum the tables are named after.
  EXPECT_EQ(kurucz_1_1[4401], 5.307620e12f);
  EXPECT_NE(kurucz_1_1[4401], 5.9941e12f);
  EXPECT_EQ(kurucz_4_3[2 * 8501 - 1], 4.660570e14f);
}
