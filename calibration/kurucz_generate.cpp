// Build-time generator of the reference solar spectrum tables: reads the
// reference spectrum (one "wavelength irradiance" row every 0.01 nm, '#'
// comment lines) and writes a C++ source with the twelve tables.
//
// Usage: kurucz_generate INPUT OUTPUT
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Segment {
  const char* name;
  int firstHundredths;  // first wavelength in 0.01 nm
  int count;
};

// Ranges of the twelve tables; kurucz_3_3 ends one sample short of 610 nm.
constexpr Segment kSegments[] = {
    {"kurucz_1_1", 23500, 4401}, {"kurucz_1_2", 27500, 3701}, {"kurucz_1_3", 30600, 1101},
    {"kurucz_2_1", 31000, 4501}, {"kurucz_2_2", 34500, 4501}, {"kurucz_2_3", 38000, 2901},
    {"kurucz_3_1", 40500, 6501}, {"kurucz_3_2", 46500, 7001}, {"kurucz_3_3", 52500, 8500},
    {"kurucz_4_1", 57800, 8201}, {"kurucz_4_2", 65000, 7001}, {"kurucz_4_3", 71000, 8501},
};

struct Row {
  long hundredths;
  std::string value;  // the irradiance as written in the file
};

int fail(const char* what, long line) {
  fprintf(stderr, "kurucz_generate: %s (line %ld)\n", what, line);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: kurucz_generate INPUT OUTPUT\n");
    return 2;
  }
  FILE* in = fopen(argv[1], "r");
  if (in == nullptr) {
    fprintf(stderr, "kurucz_generate: cannot open %s: %s\n", argv[1], strerror(errno));
    return 1;
  }
  std::vector<Row> rows;
  char line[256];
  long lineNo = 0;
  while (fgets(line, sizeof line, in) != nullptr) {
    ++lineNo;
    if (line[0] == '#' || line[0] == '\n') continue;
    char wavelength[64], value[64];
    if (sscanf(line, "%63s %63s", wavelength, value) != 2) return fail("unreadable row", lineNo);
    // Wavelengths are written with exactly two decimals; take them as whole
    // hundredths so no binary rounding enters the grid.
    const char* dot = strchr(wavelength, '.');
    if (dot == nullptr || strlen(dot) != 3) return fail("wavelength without two decimals", lineNo);
    long hundredths = strtol(wavelength, nullptr, 10) * 100 + strtol(dot + 1, nullptr, 10);
    if (!rows.empty() && hundredths != rows.back().hundredths + 1)
      return fail("rows not 0.01 nm apart", lineNo);
    char* end = nullptr;
    errno = 0;
    strtod(value, &end);
    if (*end != '\0' || errno != 0) return fail("unreadable irradiance", lineNo);
    rows.push_back({hundredths, value});
  }
  fclose(in);
  if (rows.empty()) return fail("no rows", lineNo);

  FILE* out = fopen(argv[2], "w");
  if (out == nullptr) {
    fprintf(stderr, "kurucz_generate: cannot write %s: %s\n", argv[2], strerror(errno));
    return 1;
  }
  fprintf(out, "// Generated from the reference solar spectrum by kurucz_generate; do not edit.\n");
  fprintf(out, "#include \"calibration/kurucz.h\"\n\n");
  fprintf(out, "const int n_kurucz[KURUCZ_TABLES] = {");
  for (const Segment& s : kSegments) fprintf(out, "%d, ", s.count);
  fprintf(out, "};\n");
  for (const Segment& s : kSegments) {
    long first = s.firstHundredths - rows.front().hundredths;
    if (first < 0 || first + s.count > static_cast<long>(rows.size())) {
      fclose(out);
      remove(argv[2]);
      return fail(s.name, 0);
    }
    fprintf(out, "\nconst float %s[%d] = {\n", s.name, 2 * s.count);
    // A decimal literal with an f suffix is the float nearest to its value.
    for (int k = 0; k < s.count; ++k) {
      long h = s.firstHundredths + k;
      fprintf(out, "%ld.%02ldf,%s", h / 100, h % 100, k % 8 == 7 ? "\n" : " ");
    }
    fprintf(out, "\n");
    for (int k = 0; k < s.count; ++k)
      fprintf(out, "%sf,%s", rows[first + k].value.c_str(), k % 6 == 5 ? "\n" : " ");
    fprintf(out, "\n};\n");
  }
  fprintf(out, "\nconst float* kurucz_table(int c, int s) {\n");
  fprintf(out, "  static const float* const tables[KURUCZ_TABLES] = {\n");
  for (const Segment& s : kSegments) fprintf(out, "      %s,\n", s.name);
  fprintf(out, "  };\n  return tables[c * 3 + s];\n}\n");
  if (fclose(out) != 0) {
    remove(argv[2]);
    fprintf(stderr, "kurucz_generate: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
