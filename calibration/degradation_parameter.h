// The degradation and asymmetric BSDF parameter file: a keyword text file
// named on the command line with -e or -f, its three readers and the
// degradation correction.
#pragma once

#include <cstdint>
#include <vector>

#include "calibration/detector_rows.h"
#include "product/fcd.h"
#include "support/band.h"
#include "support/log.h"
#include "support/status.h"
#include "support/utc.h"

constexpr int DEGRADATION_MAX_COLUMNS = 10;  // time coefficients of a channel
constexpr int DEGRADATION_MAX_ROWS = 7;      // wavelength coefficients of a channel
constexpr int AZIMUTH_CORR_MIN_PAIRS = 3;    // the fewest points of an Akima curve
constexpr int AZIMUTH_CORR_MAX_PAIRS = 100;

// One "Time_range" of the file with the coefficients that follow it.
struct DegradationTimeRange {
  UTC start;
  UTC end;
  double Lambda_0[NUMBER_OF_CHANNELS];  // nm
  int16_t columns[NUMBER_OF_CHANNELS];
  int16_t rows[NUMBER_OF_CHANNELS];
  // Row s multiplies the s-th power of the wavelength offset, column k the
  // k-th power of the days since T_0.
  double matrix[NUMBER_OF_CHANNELS][DEGRADATION_MAX_ROWS][DEGRADATION_MAX_COLUMNS];
  bool dimRead;  // its "Dim" has been read, so its matrices may follow
};

// Parameters of the asymmetric azimuth dependence of the diffuser.
struct AzimuthCorrection {
  float c;  // third coefficient of the product's BSDF record
  float a0;
  int n;                                     // pairs in use
  float wavelength[AZIMUTH_CORR_MAX_PAIRS];  // nm, strictly ascending once loaded
  float a1[AZIMUTH_CORR_MAX_PAIRS];
};

// What the run keeps of the parameter file: one object per run, owned by the
// extraction loop. A value-initialised object is the state before any read.
// The file's version lives with the run configuration instead, since the
// option parser reads it before this object exists.
struct DegradationParameter {
  std::vector<DegradationTimeRange> time_range;  // in file order
  UTC JULY_3_1995;                               // T_0, the reference of the time polynomials
  int file_read;                                 // the degradation reader has read the file
  int bsdf_file_read;                            // the BSDF reader has read the file
  AzimuthCorrection azimuth_corr;
};

// Where the current parameter file is published; printed when the file named
// on the command line cannot be opened. Set when the program is built.
const char* DegradationParameter__DownloadLocation();

// Stores the value that follows the first "Version" line of the file into
// *version; a file without one leaves *version as it was.
FunctionStatus DegradationParameter__ReadVersion(const char* path, float* version);

// The notice on standard output and the log line for a parameter file that
// cannot be opened, shared by every reader of the file; the line goes to the
// reader's log site.
void DegradationParameter__ReportMissing(const LogSite& site, const char* messageId);

// Reads the time ranges, T_0 and the version (into *version, every "Version"
// line in turn) once: after a successful read further calls return SUCCESS
// at once. A structural fault of the file is FATAL with its own line.
FunctionStatus DegradationParameter__new(DegradationParameter* self, const char* path,
                                         float* version);
// Forgets the time ranges; the degradation reader would read again.
void DegradationParameter__delete(DegradationParameter* self);

// Degradation factor of channel 0..3 at a wavelength (nm) and time: FATAL when
// no time range holds t.
FunctionStatus DegradationParameter__getP(const DegradationParameter* self, int channel,
                                          double wavelength, const UTC* t, double* p);
// Divides values[i] by the factor at wavelengths[i] over the band's pixels
// on its channel; the same results as getP pixel by pixel, with the time
// range and the time polynomials found once.
FunctionStatus DegradationParameter__Apply(const DegradationParameter* self, BandView band,
                                           ConstRowSpan wavelengths, RowSpan values, const UTC* t);

// Reads the asymmetric BSDF parameters once. SUCCESS: the correction is to be
// applied with self->azimuth_corr; ERROR: the file names no highest version or
// the product (its software version, 5 characters, need not be terminated)
// already carries the correction; FATAL otherwise.
FunctionStatus BSDF__LoadAzimuthCorrectionParameters(DegradationParameter* self, const char* path,
                                                     BSDF bsdfRecord,
                                                     const char softwareVersion[5]);
