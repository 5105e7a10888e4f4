#include "calibration/degradation_parameter.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/file_util.h"
#include "support/log.h"
#include "support/text.h"

#ifndef SKARV_PARAMETER_DOWNLOAD_LOCATION
#error "SKARV_PARAMETER_DOWNLOAD_LOCATION must be set by the build"
#endif

namespace {

constexpr LogSite DEGRADATION_LOG{LOG_LEVEL_0_TO_1, "DegradationParameter"};
constexpr LogSite BSDF_LOG{LOG_LEVEL_0_TO_1, "BSDF"};

constexpr double MS_PER_DAY = 86400000.0;
// Every range bound is taken at this time of its day.
constexpr const char* RANGE_TIME_OF_DAY = " 12:01:21.445";

// What one parameter file may hold. A real file is a few kilobytes; the
// bounds make a source without end (a device, a pipe that keeps writing, a
// file of one endless line) end the reading instead of growing for ever.
constexpr size_t MAX_LINE_LENGTH = 64 * 1024;       // characters before the line break
constexpr size_t MAX_FILE_SIZE = 16 * 1024 * 1024;  // bytes
// The 16-bit count of ranges the record format had.
constexpr size_t MAX_TIME_RANGES = 32767;

// The parameter file, closed on every way out of a reader; every reader
// takes its lines through it, so each is held to the same bounds.
class ParameterFile {
 public:
  explicit ParameterFile(const char* path) : stream_(std::fopen(path, "r")) {}
  ~ParameterFile() {
    if (stream_) std::fclose(stream_);
  }
  ParameterFile(const ParameterFile&) = delete;
  ParameterFile& operator=(const ParameterFile&) = delete;

  bool isOpen() const { return stream_ != nullptr; }

  // One line with its line break; false at the end of the file and, once a
  // bound is passed, for good (exceeded() tells the two apart). Lines are
  // read whole, so a long line is never taken for two.
  bool readLine(std::string& line) {
    line.clear();
    if (exceeded_ != Bound::None) return false;
    ++lineNumber_;
    int c;
    while ((c = std::fgetc(stream_)) != EOF) {
      if (++size_ > MAX_FILE_SIZE) return pass(Bound::FileSize, line);
      if (c == '\n') {
        line.push_back('\n');
        break;
      }
      if (line.size() == MAX_LINE_LENGTH) return pass(Bound::LineLength, line);
      line.push_back(static_cast<char>(c));
    }
    return !line.empty();
  }

  bool exceeded() const { return exceeded_ != Bound::None; }

  // The bound that ended the reading, for a log line.
  std::string exceededText() const {
    if (exceeded_ == Bound::LineLength)
      return strfmt("line %ld longer than %zu characters", lineNumber_, MAX_LINE_LENGTH);
    return strfmt("file larger than %zu bytes", MAX_FILE_SIZE);
  }

 private:
  enum class Bound { None, LineLength, FileSize };

  bool pass(Bound bound, std::string& line) {
    exceeded_ = bound;
    line.clear();
    return false;
  }

  FILE* stream_;
  long lineNumber_ = 0;
  size_t size_ = 0;
  Bound exceeded_ = Bound::None;
};

bool beginsWith(const std::string& line, const char* keyword) {
  return line.compare(0, std::strlen(keyword), keyword) == 0;
}

// How the leading number of a text reads: a float that is not finite (a nan,
// an infinity, or beyond single precision) is no value of this file.
enum class Number { Read, Missing, NotFinite };

// The leading number of *text as "%f" would read it, moving *text past it.
Number readFloat(const char** text, float* value) {
  char* end = nullptr;
  const float v = std::strtof(*text, &end);
  if (end == *text) return Number::Missing;
  if (!std::isfinite(v)) return Number::NotFinite;
  *value = v;
  *text = end;
  return Number::Read;
}

bool parseFloat(const char** text, float* value) { return readFloat(text, value) == Number::Read; }

// The leading integer of *text; a number beyond int is cut to the nearest
// int, which every later range check refuses.
bool parseInt(const char** text, int* value) {
  char* end = nullptr;
  const long v = std::strtol(*text, &end, 10);
  if (end == *text) return false;
  *value = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
  *text = end;
  return true;
}

// A value line's leading number; a line that holds none leaves *value.
bool parseFloat(const std::string& line, float* value) {
  const char* p = line.c_str();
  return parseFloat(&p, value);
}

bool parseInt(const std::string& line, int* value) {
  const char* p = line.c_str();
  return parseInt(&p, value);
}

bool parseFloats(const std::string& line, int count, float* values) {
  const char* p = line.c_str();
  for (int k = 0; k < count; ++k)
    if (!parseFloat(&p, &values[k])) return false;
  return true;
}

// A line without its line break, for a log line.
std::string withoutLineBreak(const std::string& line) {
  std::string text = line;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

FunctionStatus inconsistent(const char* messageId, const std::string& what) {
  return DEGRADATION_LOG.fatal(messageId, KIND_NONE,
                               "Degradation parameter file inconsistent - " + what);
}

// The degradation reader's walk over the lines of the file; a range is added
// at each "Time_range" line, so no first pass counts them.
class DegradationReading {
 public:
  DegradationReading(ParameterFile& file, DegradationParameter* self, float* version)
      : file_(file), self_(self), version_(version) {}

  FunctionStatus run() {
    std::string line;
    while (file_.readLine(line)) {
      FunctionStatus status = SUCCESS;
      if (beginsWith(line, "Version"))
        readVersion();
      else if (beginsWith(line, "Time_range"))
        status = readTimeRange();
      else if (beginsWith(line, "Lambda_0"))
        status = readLambda0();
      else if (beginsWith(line, "T_0"))
        status = readT0();
      else if (beginsWith(line, "Dim"))
        status = readDim();
      else
        for (int c = 0; c < NUMBER_OF_CHANNELS; ++c)
          if (beginsWith(line, channelKeyword(c).c_str())) status = readMatrix(c);
      if (status != SUCCESS) return status;
    }
    if (file_.exceeded()) return tooLarge();
    // The time polynomials need their reference time.
    if (!self_->time_range.empty() && !t0Read_) {
      DEGRADATION_LOG.fatal("5.5__206", KIND_CALCULATE, "time of reference solar measurement",
                            "check degradation parameter file");
      return FATAL;
    }
    return SUCCESS;
  }

 private:
  static std::string channelKeyword(int channel) { return strfmt("Channel_%d", channel + 1); }

  // The next value line of a keyword; the end of the file is a fault.
  bool valueLine(const char* keyword) {
    if (file_.readLine(line_)) return true;
    if (file_.exceeded())
      tooLarge();
    else
      inconsistent("5.5__393", strfmt("end of file within the values of %s", keyword));
    return false;
  }

  FunctionStatus tooLarge() { return inconsistent("5.5__392", file_.exceededText()); }

  FunctionStatus notNumber(const char* keyword) {
    return inconsistent("5.5__392",
                        strfmt("value of %s is not a number: %s", keyword, lineText().c_str()));
  }

  std::string lineText() const { return withoutLineBreak(line_); }

  DegradationTimeRange* currentRange(const char* keyword) {
    if (self_->time_range.empty()) {
      inconsistent("5.5__389", strfmt("%s before Time_range", keyword));
      return nullptr;
    }
    return &self_->time_range.back();
  }

  // A value that does not read keeps the version, as the version reader does.
  void readVersion() {
    if (file_.readLine(line_)) parseFloat(line_, version_);
  }

  FunctionStatus readTimeRange() {
    if (self_->time_range.size() == MAX_TIME_RANGES)
      return inconsistent("5.5__394", strfmt("more than %zu time ranges", MAX_TIME_RANGES));
    self_->time_range.push_back(DegradationTimeRange{});
    DegradationTimeRange& range = self_->time_range.back();
    if (!valueLine("Time_range")) return FATAL;
    if (ASCII_2_UTC(boundText().c_str(), &range.start) != SUCCESS) {
      DEGRADATION_LOG.fatal("5.5__132", KIND_CALCULATE, "start time for degradation parameters",
                            "check times in degradation parameter file");
      return FATAL;
    }
    if (!valueLine("Time_range")) return FATAL;
    if (ASCII_2_UTC(boundText().c_str(), &range.end) != SUCCESS) {
      DEGRADATION_LOG.fatal("5.5__150", KIND_CALCULATE, "end time for degradation parameters",
                            "check times in degradation parameter file");
      return FATAL;
    }
    return SUCCESS;
  }

  // The date of a bound line, completed with the fixed time of day.
  std::string boundText() const { return line_.substr(0, 11) + RANGE_TIME_OF_DAY; }

  FunctionStatus readLambda0() {
    DegradationTimeRange* range = currentRange("Lambda_0");
    if (!range) return FATAL;
    for (int c = 0; c < NUMBER_OF_CHANNELS; ++c) {
      if (!valueLine("Lambda_0")) return FATAL;
      float value;
      if (!parseFloats(line_, 1, &value)) return notNumber("Lambda_0");
      range->Lambda_0[c] = value;
    }
    return SUCCESS;
  }

  FunctionStatus readT0() {
    self_->JULY_3_1995 = UTC{0, 0};
    if (!valueLine("T_0")) return FATAL;
    if (ASCII_2_UTC(line_.substr(0, 24).c_str(), &self_->JULY_3_1995) != SUCCESS) {
      DEGRADATION_LOG.fatal("5.5__206", KIND_CALCULATE, "time of reference solar measurement",
                            "check degradation parameter file");
      return FATAL;
    }
    t0Read_ = true;
    return SUCCESS;
  }

  FunctionStatus readDim() {
    DegradationTimeRange* range = currentRange("Dim");
    if (!range) return FATAL;
    for (int c = 0; c < NUMBER_OF_CHANNELS; ++c) {
      if (!valueLine("Dim")) return FATAL;
      const char* p = line_.c_str();
      int columns, rows;
      if (!parseInt(&p, &columns) || !parseInt(&p, &rows)) return notNumber("Dim");
      if (columns < 0 || columns > DEGRADATION_MAX_COLUMNS || rows < 0 ||
          rows > DEGRADATION_MAX_ROWS)
        return inconsistent(
            "5.5__391",
            strfmt("Dim of %s is %d columns and %d rows, at most %d columns and %d rows allowed",
                   channelKeyword(c).c_str(), columns, rows, DEGRADATION_MAX_COLUMNS,
                   DEGRADATION_MAX_ROWS));
      range->columns[c] = static_cast<int16_t>(columns);
      range->rows[c] = static_cast<int16_t>(rows);
    }
    range->dimRead = true;
    return SUCCESS;
  }

  FunctionStatus readMatrix(int c) {
    const std::string keyword = channelKeyword(c);
    DegradationTimeRange* range = currentRange(keyword.c_str());
    if (!range) return FATAL;
    if (!range->dimRead) return inconsistent("5.5__390", keyword + " before Dim");
    const int columns = range->columns[c];
    for (int s = 0; s < range->rows[c]; ++s) {
      if (!valueLine(keyword.c_str())) return FATAL;
      // The line break belongs to the last word, so a blank before it is a
      // word of its own.
      if (count_words_in_string(line_.c_str()) != columns) {
        DEGRADATION_LOG.fatal("5.5__388", KIND_OPEN,
                              "Degradation parameter file inconsistent - Dimension of matrix and " +
                                  keyword + " don't match");
        return FATAL;
      }
      float values[DEGRADATION_MAX_COLUMNS];
      if (!parseFloats(line_, columns, values)) return notNumber(keyword.c_str());
      for (int k = 0; k < columns; ++k) range->matrix[c][s][k] = values[k];
    }
    return SUCCESS;
  }

  ParameterFile& file_;
  DegradationParameter* self_;
  float* version_;
  std::string line_;
  bool t0Read_ = false;
};

// The wavelength polynomial of one channel at one time: its coefficients a_s
// (each a polynomial in the days since T_0) and the reference wavelength.
struct WavelengthPolynomial {
  int rows;
  double a[DEGRADATION_MAX_ROWS];
  double Lambda_0;
};

// Days from T_0 to t; a time before T_0 gives a negative difference.
FunctionStatus daysSinceT0(const UTC& t, const UTC& t0, double* days) {
  const bool before = UTC_Comp('<', t, t0) != 0;
  UTC difference;
  const FunctionStatus status = before ? UTC_Sub(t0, t, &difference) : UTC_Sub(t, t0, &difference);
  if (status != SUCCESS) return status;
  const double magnitude = difference.days + difference.milliseconds / MS_PER_DAY;
  *days = before ? -magnitude : magnitude;
  return SUCCESS;
}

FunctionStatus wavelengthPolynomial(const DegradationParameter* self, int channel, const UTC& t,
                                    WavelengthPolynomial* poly) {
  const DegradationTimeRange* range = nullptr;
  for (const DegradationTimeRange& r : self->time_range)
    if (UTC_Comp('<', r.start, t) && UTC_Comp('>', r.end, t)) {
      range = &r;
      break;
    }
  if (range == nullptr) {
    DEGRADATION_LOG.fatal("5.5__498", KIND_NONE, "No degradation parameters found for given time");
    return FATAL;
  }
  double dt;
  if (daysSinceT0(t, self->JULY_3_1995, &dt) != SUCCESS) {
    DEGRADATION_LOG.fatal("5.5__510", KIND_NONE, "Cannot compute time difference t - t0");
    return FATAL;
  }
  poly->rows = range->rows[channel];
  poly->Lambda_0 = range->Lambda_0[channel];
  for (int s = 0; s < poly->rows; ++s) {
    double a = 0.0;
    for (int k = 0; k < range->columns[channel]; ++k)
      a += range->matrix[channel][s][k] * std::pow(dt, k);
    poly->a[s] = a;
  }
  return SUCCESS;
}

double evaluate(const WavelengthPolynomial& poly, double wavelength) {
  const double x = wavelength - poly.Lambda_0;
  double p = 0.0;
  for (int s = 0; s < poly.rows; ++s) p += poly.a[s] * std::pow(x, s);
  return p;
}

}  // namespace

const char* DegradationParameter__DownloadLocation() { return SKARV_PARAMETER_DOWNLOAD_LOCATION; }

void DegradationParameter__ReportMissing(const LogSite& site, const char* messageId) {
  std::fputs("Degradation parameter file missing - download the latest version from\n", stdout);
  std::fputs(DegradationParameter__DownloadLocation(), stdout);
  std::fputs("\n", stdout);
  std::string description = "Degradation parameter file - download the latest version from ";
  description += DegradationParameter__DownloadLocation();
  site.fatal(messageId, KIND_OPEN, description);
}

FunctionStatus DegradationParameter__ReadVersion(const char* path, float* version) {
  ParameterFile file(path);
  if (!file.isOpen()) {
    DegradationParameter__ReportMissing(DEGRADATION_LOG, "5.5__388");
    return FATAL;
  }
  std::string line;
  while (file.readLine(line)) {
    if (!beginsWith(line, "Version")) continue;
    if (file.readLine(line)) parseFloat(line, version);
    break;
  }
  if (file.exceeded()) {
    DEGRADATION_LOG.fatal("5.5__388", KIND_READ,
                          "Degradation parameter file - " + file.exceededText());
    return FATAL;
  }
  return SUCCESS;
}

FunctionStatus DegradationParameter__new(DegradationParameter* self, const char* path,
                                         float* version) {
  if (self->file_read) return SUCCESS;
  ParameterFile file(path);
  if (!file.isOpen()) {
    DegradationParameter__ReportMissing(DEGRADATION_LOG, "5.5__80");
    return FATAL;
  }
  self->time_range.clear();
  DegradationReading reading(file, self, version);
  if (reading.run() != SUCCESS) {
    self->time_range.clear();
    return FATAL;
  }
  self->file_read = 1;
  return SUCCESS;
}

void DegradationParameter__delete(DegradationParameter* self) {
  self->time_range.clear();
  self->time_range.shrink_to_fit();
  self->file_read = 0;
}

FunctionStatus DegradationParameter__getP(const DegradationParameter* self, int channel,
                                          double wavelength, const UTC* t, double* p) {
  WavelengthPolynomial poly;
  if (wavelengthPolynomial(self, channel, *t, &poly) != SUCCESS) return FATAL;
  *p = evaluate(poly, wavelength);
  return SUCCESS;
}

FunctionStatus DegradationParameter__Apply(const DegradationParameter* self, BandView band,
                                           ConstRowSpan wavelengths, RowSpan values, const UTC* t) {
  if (band.first > band.last) return SUCCESS;
  // The factor's time part does not depend on the pixel, so a failure would
  // come at the first pixel: nothing is divided then.
  WavelengthPolynomial poly;
  if (wavelengthPolynomial(self, band.channel, *t, &poly) != SUCCESS) {
    DEGRADATION_LOG.fatal("1.5__2207", KIND_NONE, "cannot get P_Degradation");
    return FATAL;
  }
  for (int i = band.first; i <= band.last; ++i)
    values[i] = to_single(values[i] / evaluate(poly, wavelengths[i]));
  return SUCCESS;
}

namespace {

// The product's software version as a number; false when the text holds
// none or one beyond single precision.
bool productVersion(const char softwareVersion[5], float* version) {
  char text[6] = {0};
  std::memcpy(text, softwareVersion, strnlen(softwareVersion, 5));
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text, &end);
  if (end == text || errno == ERANGE || std::fabs(v) > FLT_MAX) return false;
  *version = static_cast<float>(v);
  return true;
}

// The next number of a value line of keyword (of its pair-th pair, when
// above 0) into *value, *text moved past it; a value that is not finite is
// FATAL with its line, while a line without a number leaves *value as it was.
Number bsdfValue(const std::string& line, const char** text, float* value, const char* keyword,
                 int pair = 0) {
  const Number read = readFloat(text, value);
  if (read == Number::NotFinite) {
    const std::string what = pair > 0 ? strfmt("%s pair %d", keyword, pair) : keyword;
    BSDF_LOG.fatal(
        "5.3__83", KIND_INVALID,
        strfmt("value of %s in the asymmetric BSDF parameters, not a finite single-precision "
               "number: %s",
               what.c_str(), withoutLineBreak(line).c_str()));
  }
  return read;
}

Number bsdfValue(const std::string& line, float* value, const char* keyword) {
  const char* p = line.c_str();
  return bsdfValue(line, &p, value, keyword);
}

// What the azimuth correction needs of the pairs: enough points for an Akima
// curve, within the record, over strictly ascending wavelengths.
FunctionStatus checkPairs(const AzimuthCorrection& ac) {
  if (ac.n < AZIMUTH_CORR_MIN_PAIRS || ac.n > AZIMUTH_CORR_MAX_PAIRS) {
    BSDF_LOG.fatal("5.3__81", KIND_INVALID,
                   strfmt("num_BSDF_a1 %d of the asymmetric BSDF parameters, %d to %d allowed",
                          ac.n, AZIMUTH_CORR_MIN_PAIRS, AZIMUTH_CORR_MAX_PAIRS));
    return FATAL;
  }
  for (int i = 1; i < ac.n; ++i)
    if (!(ac.wavelength[i] > ac.wavelength[i - 1])) {
      BSDF_LOG.fatal("5.3__82", KIND_INVALID,
                     strfmt("BSDF_a1 wavelength %g of pair %d, not above the %g of the pair before",
                            static_cast<double>(ac.wavelength[i]), i + 1,
                            static_cast<double>(ac.wavelength[i - 1])));
      return FATAL;
    }
  return SUCCESS;
}

}  // namespace

FunctionStatus BSDF__LoadAzimuthCorrectionParameters(DegradationParameter* self, const char* path,
                                                     BSDF bsdfRecord,
                                                     const char softwareVersion[5]) {
  if (self->bsdf_file_read) return SUCCESS;
  ParameterFile file(path);
  if (!file.isOpen()) {
    DegradationParameter__ReportMissing(BSDF_LOG, "5.3__80");
    return FATAL;
  }
  // Both versions in single precision, so that equal texts compare equal.
  float product;
  if (!productVersion(softwareVersion, &product)) {
    BSDF_LOG.fatal("5.3__80", KIND_CALCULATE, "Cannot convert ProductVersion from string to float");
    return FATAL;
  }
  AzimuthCorrection& ac = self->azimuth_corr;
  ac.c = bsdfRecord.Coefficient[2];
  float highest = -1.0f;
  std::string line;
  while (file.readLine(line)) {
    if (beginsWith(line, "highest_BSDF_version")) {
      // The last of the values counts.
      while (file.readLine(line) && line != "\n" && line[0] != ' ')
        if (bsdfValue(line, &highest, "highest_BSDF_version") == Number::NotFinite) return FATAL;
    } else if (beginsWith(line, "BSDF_a0")) {
      if (file.readLine(line) && bsdfValue(line, &ac.a0, "BSDF_a0") == Number::NotFinite)
        return FATAL;
    } else if (beginsWith(line, "num_BSDF_a1")) {
      if (file.readLine(line)) parseInt(line, &ac.n);
    } else if (beginsWith(line, "BSDF_a1")) {
      // Every pair line is consumed; only those that fit the record are kept
      // (a count beyond it is refused below).
      for (int i = 0; i < ac.n && file.readLine(line); ++i) {
        if (i >= AZIMUTH_CORR_MAX_PAIRS) continue;
        const char* p = line.c_str();
        Number read = bsdfValue(line, &p, &ac.wavelength[i], "BSDF_a1", i + 1);
        if (read == Number::Read) read = bsdfValue(line, &p, &ac.a1[i], "BSDF_a1", i + 1);
        if (read == Number::NotFinite) return FATAL;
      }
    }
  }
  if (file.exceeded()) {
    BSDF_LOG.fatal("5.3__80", KIND_READ,
                   "parameters for asymmetric BSDF correction - " + file.exceededText());
    return FATAL;
  }
  if (highest == -1.0f) {
    self->bsdf_file_read = 1;
    BSDF_LOG.error("5.3__80", KIND_READ,
                   "parameters for aymmetric BSDF correction - No correction applied");
    return ERROR;
  }
  if (product > highest) {
    self->bsdf_file_read = 1;
    BSDF_LOG.message("5.3__80", INFO, KIND_READ,
                     "parameters for aymmetric BSDF correction. SoftwareVersion too high",
                     "Aymmetric BSDF correction already applied in l1 product");
    return ERROR;
  }
  if (checkPairs(ac) != SUCCESS) return FATAL;
  self->bsdf_file_read = 1;
  return SUCCESS;
}
