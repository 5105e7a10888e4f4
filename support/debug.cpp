/*
 * Writes developer output only when the requested category is in the mask and the requested level
 * does not exceed the configured one. All state sits in one static object holding mask, level and
 * stream. Debug__set has to come first, then Debug__open or Debug__append to pick the stream, then
 * the print functions, which stay silent while no stream is chosen.
 */
#include "support/debug.h"

#include <cstring>
#include <string>

#include "support/band.h"
#include "support/log.h"
#include "support/text.h"

namespace {

constexpr LogSite SKARV_LOG{LOG_LEVEL_0_TO_1, "skarv"};

Debug debug_local = {0, 0, 0, nullptr};

// Picks the stream once: the first active call decides, and later calls change nothing until
// Debug__close has reset it. A file that cannot be opened falls back to stdout, so the output is
// not lost.
void choose(Debug* d, int category, int level, const char* path, const char* mode,
            const char* messageId) {
  if (d->stream != nullptr || !Debug__isActive(d, category, level)) return;
  if (d->stdoutFlag) {
    d->stream = stdout;
    return;
  }
  d->stream = std::fopen(path, mode);
  if (d->stream == nullptr) {
    d->stream = stdout;
    SKARV_LOG.message(messageId, INFO, KIND_OPEN, strfmt("debug file '%s'", path), "permissions");
  }
}
}  // namespace

// Every caller gets the same static object, so settings are shared and Debug__delete has nothing
// to free.
Debug* Debug__new() { return &debug_local; }

void Debug__delete(Debug*) {}

// Packs two settings into one number: the low three bits are the level, the rest the category
// mask, and a negative sign selects stdout. For example, -19 becomes 19, giving mask 16 and level
// 3.
void Debug__set(Debug* d, int v) {
  if (v < 0) {
    d->stdoutFlag = 1;
    // -INT_MIN has no int value; its bits outside the mask range are dropped
    // anyway.
    v = (v == INT32_MIN) ? 0 : -v;
  }
  d->mask = v & 0x7FFFFFF8;
  d->level = v & 7;
}

// The unsigned comparison turns a negative requested level into a huge one, which is therefore
// inactive.
int Debug__isActive(Debug* d, int category, int level) {
  return ((category & d->mask) != 0 &&
          static_cast<unsigned>(d->level) >= static_cast<unsigned>(level))
             ? 1
             : 0;
}

void Debug__open(Debug* d, int category, int level, const char* path) {
  choose(d, category, level, path, "w", "5.1_199");
}

void Debug__append(Debug* d, int category, int level, const char* path) {
  choose(d, category, level, path, "a", "5.1_253");
}

void Debug__close(Debug* d) {
  // stdout belongs to the process and must not be closed here, so it also stays selected.
  if (d->stream == nullptr || d->stream == stdout) return;
  if (std::fclose(d->stream) != 0) SKARV_LOG.message("5.1__296", INFO, KIND_CLOSE, "debug file ");
  // Cleared even when fclose fails, because the handle is invalid after the call either way.
  d->stream = nullptr;
}

FILE* Debug__getStream(Debug* d, int category, int level) {
  if (!Debug__isActive(d, category, level)) return nullptr;
  return d->stream;
}

void Debug__print(Debug* d, int category, int level, const char* text) {
  FILE* s = Debug__getStream(d, category, level);
  if (s) std::fputs(text, s);
}

void Debug__println(Debug* d, int category, int level, const char* text) {
  FILE* s = Debug__getStream(d, category, level);
  if (s) {
    std::fputs(text, s);
    std::fputs("\n", s);
  }
}

void Debug__printTable(Debug* d, int category, int level, const char* title,
                       const int16_t* pixelIndex, const float* lambda, const float* detector) {
  FILE* s = Debug__getStream(d, category, level);
  if (!s) return;
  std::fprintf(s, "\n%s\n", title);
  std::fputs("Band       Index      Lambda     Detector\n", s);
  std::fputs("[]         []         [nm]       []\n", s);
  // Lists the bands by ascending channel, with the blind and straylight bands among the science
  // bands of their channel.
  static const int order[NUMBER_OF_BANDS] = {6, 7, 0, 1, 8, 9, 2, 3, 4, 5};
  for (int band : order) {
    // pixelIndex holds an inclusive first and last pixel per band, so band 3 uses entries 6 and 7,
    // and a last below first prints no rows.
    const int first = pixelIndex[2 * band];
    const int last = pixelIndex[2 * band + 1];
    const int channel = Band2Channel(band);
    for (int p = first; p <= last; ++p) {
      // A pixel index outside the channel would address another channel.
      if (p < 0 || p >= PIXELS_PER_CHANNEL) continue;
      const int i = channel * PIXELS_PER_CHANNEL + p;
      std::fprintf(s, "%10d %10d %*.*g %*.*g\n", band, i, 10, 5, static_cast<double>(lambda[i]), 10,
                   5, static_cast<double>(detector[i]));
    }
  }
}

namespace {
void tableHeader(FILE* s, const char* title) {
  std::fprintf(s, "\n%s\n", title);
  std::fputs("Index      X_Axis    Y_Data\n", s);
  std::fputs("[]         []        []    \n", s);
}
}  // namespace

void Debug__printTableDouble(Debug* d, int category, int level, const char* title, const double* x,
                             const double* y, int16_t n) {
  FILE* s = Debug__getStream(d, category, level);
  if (!s) return;
  tableHeader(s, title);
  for (int i = 0; i < n; ++i) {
    std::fprintf(s, "%10d", i);
    std::fprintf(s, " %*.*g", 10, 5, x[i]);
    std::fprintf(s, " %*.*g", 10, 5, y[i]);
    std::fputs("\n", s);
  }
}

void Debug__printTableFloat(Debug* d, int category, int level, const char* title, const float* x,
                            const float* y, int16_t n) {
  FILE* s = Debug__getStream(d, category, level);
  if (!s) return;
  tableHeader(s, title);
  for (int i = 0; i < n; ++i)
    std::fprintf(s, "%10d %*.*g %*.*g\n", i, 10, 5, static_cast<double>(x[i]), 10, 5,
                 static_cast<double>(y[i]));
}

// The returned text lives in a static string and is valid only until the next call.
const char* DbgFileName(const char* prefix, const char* dateText) {
  static std::string name;
  std::string date(dateText ? dateText : "");
  if (date.size() > 39) date.resize(39);
  // Position 11 separates date and time in text such as "01-JAN-2000 10:00"; with prefix "a" the
  // name becomes "a.01-JAN-2000_10:00.dbg".
  if (date.size() >= 12) date[11] = '_';
  name = std::string(prefix ? prefix : "") + "." + date + ".dbg";
  return name.c_str();
}
