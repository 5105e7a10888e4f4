/*
 * Reads, converts and prints the measurement records of a Level 1 product, PCD and SMCD, which
 * differ in their leading fields but share the xCD tail. Each record reader fetches its parts in
 * file order, checks the byte count of a part before going on, and converts the numbers only when
 * the data is in and conversion was asked for. PCD__ReadTime and SMCD__ReadTime are the entry
 * points for random access: they seek to a record, read it whole and hand back its UTC. The stream
 * position is the shared state, so the parts must be read in exactly the order of the layout. A
 * failure is logged by the part that failed, and in most cases again by its callers, before FATAL
 * is returned.
 */
#include "product/measurement.h"

#include <cmath>
#include <limits>

#include "product/read_cursor.h"
#include "support/codec.h"
#include "support/log.h"
#include "support/text.h"
#include "support/utc.h"

using namespace product_io;

namespace {

constexpr LogSite GEOLOCATION_LOG{LOG_LEVEL_0_TO_1, "Geolocation"};
constexpr LogSite POLARIZATION_LOG{LOG_LEVEL_0_TO_1, "Polarization"};
constexpr LogSite PCD_LOG{LOG_LEVEL_0_TO_1, "PCD"};
// Serves xCD__Read too, so a tail cut short inside a PCD record is logged here first and then once
// more through PCD_LOG.
constexpr LogSite SMCD_LOG{LOG_LEVEL_0_TO_1, "SMCD"};
// The time readers of the record selection write under the other system.
constexpr LogSite PCD_EXTRACT_LOG{LOG_EXTRACT_DATA, "PCD"};
constexpr LogSite SMCD_EXTRACT_LOG{LOG_EXTRACT_DATA, "SMCD"};

// In the file the zenith comes before the azimuth in each of the three pairs. The values stay in
// file byte order until convertAngles is run on the same set.
void readAngles(ReadCursor& in, ZenithAzimuth (&set)[3]) {
  for (ZenithAzimuth& p : set) in.read(p.Zenith).read(p.Azimuth);
}

void convertAngles(ZenithAzimuth (&set)[3]) {
  for (ZenithAzimuth& p : set) {
    Sun2Host(p.Zenith);
    Sun2Host(p.Azimuth);
  }
}

// Prints the azimuth first, the reverse of the order in the file.
void showAngles(const char* name, const ZenithAzimuth (&set)[3], FILE* stream) {
  for (const ZenithAzimuth& p : set)
    fprintf(stream, "%s Azimuth: %f, Zenith : %f\n", name, p.Azimuth, p.Zenith);
}

// Raw header bytes are shown as signed 8-bit numbers.
void showBytes(const char* name, const uint8_t* bytes, int size, FILE* stream) {
  fprintf(stream, "%s %d", name, size);
  for (int i = 0; i < size; ++i) {
    // Starts a new line with the running index before every tenth value, at i = 0, 10, 20 and so
    // on.
    if (i % 10 == 0) fprintf(stream, "\ni: %3d", i);
    // The cast through int8_t gives the sign: a byte of 200 is printed as -56.
    fprintf(stream, "%3d ", static_cast<int>(static_cast<int8_t>(bytes[i])));
  }
  fprintf(stream, "\n\n");
}

void showRawBlocks(const xCD& tail, FILE* stream) {
  showBytes("MPH_L1_SIZE", tail.MPH_L1, MPH_L1_SIZE, stream);
  showBytes("SPH_L1_SIZE", tail.SPH_L1, SPH_L1_SIZE, stream);
  fprintf(stream, "AUXILIARY_DATA_SIZE %d", AUXILIARY_DATA_SIZE);
  for (int i = 0; i < AUXILIARY_DATA_SIZE; ++i) {
    if (i % 10 == 0) fprintf(stream, "\ni: %3d", i);
    // Unlike the header bytes, these 16-bit words are shown unsigned, so 65535 stays 65535.
    fprintf(stream, "%5d ", static_cast<int>(tail.AuxiliaryData[i]));
  }
  fprintf(stream, "\n\n");
}

void showScienceDataIndex(const int16_t (&index)[NUMBER_OF_BANDS], FILE* stream) {
  fprintf(stream, "Science Data Index\n");
  for (int b = 0; b < NUMBER_OF_BANDS; ++b)
    fprintf(stream, "%s\t%d\n", ScienceData2Str(b), index[b]);
  fprintf(stream, "\n");
}

// Only the two 16-bit arrays depend on byte order; the MPH and SPH blocks are plain bytes and stay
// as read.
void convertTail(xCD& tail) {
  Sun2Host(tail.AuxiliaryData);
  Sun2Host(tail.ScienceDataIndex);
}

// The whole-number form of the sun record's reference value; values that no
// 16-bit number holds are clipped (and not-a-number shows as 0) instead of
// being converted without a defined result.
short wholeNumber(float value) {
  // Must come before the range tests: each comparison with not-a-number is false, so the value
  // would otherwise fall through to the cast.
  if (std::isnan(value)) return 0;
  // Cuts towards zero, so 2.9 gives 2 and -1.7 gives -1. Both limits of short are exact in a
  // float, which keeps the comparisons below exact; 40000 gives 32767.
  const float t = std::trunc(value);
  if (t <= static_cast<float>(std::numeric_limits<short>::min()))
    return std::numeric_limits<short>::min();
  if (t >= static_cast<float>(std::numeric_limits<short>::max()))
    return std::numeric_limits<short>::max();
  // Here t lies strictly between the two limits, so the cast has a defined result.
  return static_cast<short>(t);
}

// A position before the start of the file is refused by the stream itself;
// one past its end leaves nothing to read.
bool seekTo(FILE* stream, off_t filePos) { return fseeko(stream, filePos, SEEK_SET) == 0; }

}  // namespace

// ------------------------------------------------------------- Geolocation

FunctionStatus GeolocationC__read(GeolocationC* geo, FILE* stream, int convert) {
  ReadCursor in(stream, convert);
  // The time goes through the same cursor, with its size, because the check at the end is made
  // against GEOLOCATION_SIZE for the whole block.
  if (in.record(UTC__read, &geo->UTC, UTC_SIZE) != SUCCESS) {
    GEOLOCATION_LOG.fatal("5.1__243", KIND_READ, "Geolocation UTC time");
    return FATAL;
  }
  readAngles(in, geo->NorthSunAngle);
  readAngles(in, geo->NorthLoS_Angle);
  readAngles(in, geo->SpacecraftSunAngle);
  readAngles(in, geo->SpacecraftLoS_Angle);
  in.read(geo->SatelliteHeight).read(geo->EarthRadius).read(geo->SunGlint);
  for (LatLong& c : geo->CornerCoord) in.read(c.Latitude).read(c.Longitude);
  if (!in.complete(GEOLOCATION_SIZE, GEOLOCATION_LOG, "5.1__337", "Geolocation information"))
    return FATAL;
  // Reached only with a complete block; after a short read the fields are left unconverted and
  // must not be used.
  if (in.convert()) GeolocationC__Sun2Host(geo);
  return SUCCESS;
}

// UTC and SunGlint are left out on purpose: the time is read by its own reader, and a single byte
// has no byte order.
void GeolocationC__Sun2Host(GeolocationC* geo) {
  convertAngles(geo->NorthSunAngle);
  convertAngles(geo->NorthLoS_Angle);
  convertAngles(geo->SpacecraftSunAngle);
  convertAngles(geo->SpacecraftLoS_Angle);
  Sun2Host(geo->SatelliteHeight);
  Sun2Host(geo->EarthRadius);
  for (LatLong& c : geo->CornerCoord) {
    Sun2Host(c.Latitude);
    Sun2Host(c.Longitude);
  }
}

void GeolocationC__show(const GeolocationC* geo, FILE* stream) {
  fprintf(stream, "Geolocation\n");
  fprintf(stream, "UTC Days : %u, Msecs: %u, ASCII: %s\n", geo->UTC.days, geo->UTC.milliseconds,
          UTC__timeText(geo->UTC).c_str());
  showAngles("NorthSunAngle", geo->NorthSunAngle, stream);
  showAngles("NorthLoS_Angle", geo->NorthLoS_Angle, stream);
  showAngles("SpacecraftSunAngle", geo->SpacecraftSunAngle, stream);
  showAngles("SpacecraftLoS_Angle", geo->SpacecraftLoS_Angle, stream);
  fprintf(stream, "SatelliteHeight: %f\n", geo->SatelliteHeight);
  fprintf(stream, "EarthRadius: %f\n", geo->EarthRadius);
  // The signed byte widened to int and shown in hex: 0x80 reads "ffffff80".
  fprintf(stream, "Sun-glint: %x\n", static_cast<unsigned>(static_cast<int>(geo->SunGlint)));
  for (const LatLong& c : geo->CornerCoord)
    fprintf(stream, "CornerCoord Latitude : %f, Longitude : %f\n", c.Latitude, c.Longitude);
}

// ------------------------------------------------------------ Polarization

FunctionStatus PolarizationC__read(PolarizationC* pol, FILE* stream, int convert) {
  ReadCursor in(stream, convert);
  // The coefficients precede the wavelengths in the file, although PolarizationC__show prints the
  // wavelength first.
  in.read(pol->Coefficient).read(pol->Wavelength).read(pol->Error).read(pol->Chi);
  if (!in.complete(POLARIZATION_SIZE, POLARIZATION_LOG, "5.3__2208", "Polarization Parameter"))
    return FATAL;
  if (in.convert()) PolarizationC__Sun2Host(pol);
  return SUCCESS;
}

void PolarizationC__Sun2Host(PolarizationC* pol) {
  Sun2Host(pol->Coefficient);
  Sun2Host(pol->Wavelength);
  Sun2Host(pol->Error);
  Sun2Host(pol->Chi);
}

void PolarizationC__show(const PolarizationC* pol, FILE* stream) {
  fprintf(stream, "Polarisation Parameter\n");
  fprintf(stream, "Index\tWavelength\tCoefficient\tError\n");
  for (int k = 0; k < POLARIZATION_POINTS; ++k)
    fprintf(stream, "%5d\t%f\t%f\t%f\n", k, pol->Wavelength[k], pol->Coefficient[k], pol->Error[k]);
  fprintf(stream, "Polarisation Plane Angle (Chi) %f\n", pol->Chi);
}

// -------------------------------------------------------------------- xCD

int xCD__Read(FILE* stream, uint8_t* mph, uint8_t* sph, uint16_t* auxiliary,
              int16_t* scienceDataIndex) {
  // Each part is checked before the next is read; the parts read whole make
  // the result. The tail is converted by the record that holds it.
  if (!ReadCursor(stream)
           .read(mph, MPH_L1_SIZE)
           .complete(MPH_L1_SIZE, SMCD_LOG, "4.2__2589", "xCD, MPH_L1"))
    return 0;
  // From here on a failure returns the size of the parts already read whole, not counting bytes of
  // the part that broke off. Such a result is always less than XCD_SIZE.
  if (!ReadCursor(stream)
           .read(sph, SPH_L1_SIZE)
           .complete(SPH_L1_SIZE, SMCD_LOG, "4.2__2608", "xCD, SPH_L1"))
    return MPH_L1_SIZE;
  // Two bytes for each 16-bit auxiliary word.
  constexpr int auxiliaryBytes = 2 * AUXILIARY_DATA_SIZE;
  if (!ReadCursor(stream)
           .read(auxiliary, auxiliaryBytes)
           .complete(auxiliaryBytes, SMCD_LOG, "4.2__2629", "xCD, Auxiliary Data"))
    return MPH_L1_SIZE + SPH_L1_SIZE;
  ReadCursor index(stream);
  for (int b = 0; b < NUMBER_OF_BANDS; ++b) index.read(scienceDataIndex[b]);
  if (!index.complete(2 * NUMBER_OF_BANDS, SMCD_LOG, "4.2__2654", "xCD, science data index "))
    return MPH_L1_SIZE + SPH_L1_SIZE + auxiliaryBytes;
  // The one result that means success; both callers compare with it and report any other value as
  // the byte count.
  return XCD_SIZE;
}

// -------------------------------------------------------------------- PCD

FunctionStatus PCD__read(PCD* pcd, FILE* stream, int convert) {
  // Logs the failed part and passes on the status of the log call, so that a caller can return it
  // directly.
  auto fail = [](const char* id, const char* what, int count) {
    return PCD_LOG.fatal(id, KIND_READ, strfmt("PCD, %s, #read bytes: %d", what, count));
  };
  // The geolocation and polarisation readers log their own counts.
  if (GeolocationC__read(&pcd->GeolocationC, stream, convert) != SUCCESS)
    return fail("5.2__638", "Geolocation entry", 0);
  // Two 4-byte factors make the 8 bytes checked here.
  if (!ReadCursor(stream, convert)
           .read(pcd->CorrectionFactor)
           .complete(8, PCD_LOG, "5.2__655", "PCD, Dark Current & Noice Correction Factor"))
    return FATAL;
  if (!ReadCursor(stream, convert)
           .read(pcd->SpectralCalibrationIndex)
           .complete(2, PCD_LOG, "5.2__670", "PCD, Index to Spectral Calibration Parameter"))
    return FATAL;
  if (!ReadCursor(stream, convert)
           .read(pcd->LeakageParameterIndex)
           .complete(2, PCD_LOG, "5.2__685", "PCD, Index to Pol. Sens. Calibration Parameter"))
    return FATAL;
  if (PolarizationC__read(&pcd->PolarizationC, stream, convert) != SUCCESS)
    return fail("5.2__699", "Polarization Parameter", 2);
  xCD& tail = pcd->xCD;
  const int n =
      xCD__Read(stream, tail.MPH_L1, tail.SPH_L1, tail.AuxiliaryData, tail.ScienceDataIndex);
  if (n != XCD_SIZE) return fail("5.2__715", "xCD", n);
  // Conversion waits until the tail is in, since xCD__Read is given no convert flag and delivers
  // the words in file order.
  if (convert) PCD__Sun2Host(pcd);
  return SUCCESS;
}

// Leaves out the geolocation and polarisation blocks, which their own readers have already
// converted; swapping them again would undo that. For the same reason it must run only once on a
// record.
void PCD__Sun2Host(PCD* pcd) {
  Sun2Host(pcd->CorrectionFactor);
  Sun2Host(pcd->SpectralCalibrationIndex);
  Sun2Host(pcd->LeakageParameterIndex);
  convertTail(pcd->xCD);
}

// Without `full` the geolocation and the raw header and auxiliary blocks are left out; the
// remaining parts are printed either way.
void PCD__show(const PCD* pcd, FILE* stream, int full) {
  if (full) {
    GeolocationC__show(&pcd->GeolocationC, stream);
    fprintf(stream, "\n");
  }
  fprintf(stream, "Dark Current & Noise Correction Factor\n");
  fprintf(stream, "%f %f\n\n", pcd->CorrectionFactor[0], pcd->CorrectionFactor[1]);
  PolarizationC__show(&pcd->PolarizationC, stream);
  fprintf(stream, "\n");
  if (full) showRawBlocks(pcd->xCD, stream);
  fprintf(stream, "Spectral Calibration Index %d\n", pcd->SpectralCalibrationIndex);
  fprintf(stream, "Leakage Parameter Index    %d\n", pcd->LeakageParameterIndex);
  showScienceDataIndex(pcd->xCD.ScienceDataIndex, stream);
}

FunctionStatus PCD__ReadTime(FILE* stream, off_t filePos, int /*recordSize*/, UTC* utc,
                             MeasurementRecord* record, int convert) {
  PCD own;
  // With a `record` the PCD is read straight into it and stays there for the caller; without one a
  // local PCD serves and only the time survives. The emplace comes before the seek, so after a
  // failure `record` holds an incomplete PCD instead of its former content.
  PCD* pcd = record ? &record->emplace<PCD>() : &own;
  if (!seekTo(stream, filePos)) {
    PCD_EXTRACT_LOG.fatal("5.2__101", KIND_READ,
                          "PCD of history from Level 1 Product file (fseek)");
    return FATAL;
  }
  // Reads the fixed PCD layout whatever the record size is, so padding behind it stays unread; the
  // next record has to be reached by its own file position. `utc` is written only after a complete
  // read.
  if (PCD__read(pcd, stream, convert) != SUCCESS) {
    PCD_EXTRACT_LOG.fatal("5.2__113", KIND_READ,
                          strfmt("the PCD of the given FilePos %lld from the Level 1 Product",
                                 static_cast<long long>(filePos)));
    return FATAL;
  }
  *utc = pcd->GeolocationC.UTC;
  return SUCCESS;
}

// ------------------------------------------------------------------- SMCD

FunctionStatus SMCD__read(SMCD* smcd, FILE* stream, int convert) {
  // `what` brings its own separator, a space or a comma, because the format puts nothing after
  // "SMCD".
  auto fail = [](const char* id, const char* what, int count) {
    return SMCD_LOG.fatal(id, KIND_READ, strfmt("SMCD%s, #read bytes: %d", what, count));
  };
  if (UTC__read(&smcd->UTC, stream, convert) != SUCCESS) return fail("5.2__272", " UTC time", 0);
  // Five 4-byte floats, 20 bytes, are checked together, so one message covers a break in any of
  // them.
  if (!ReadCursor(stream, convert)
           .read(smcd->SunZenith)
           .read(smcd->SunAzimuth)
           .read(smcd->SecondZenith)
           .read(smcd->SecondAzimuth)
           .read(smcd->MeanSunReference)
           .complete(20, SMCD_LOG, "5.2__297", "SMCD, Sun/Moon angles"))
    return FATAL;
  if (!ReadCursor(stream, convert)
           .read(smcd->CorrectionFactor)
           .complete(8, SMCD_LOG, "5.2__315", "SMCD, Dark Current & Noice Correction Factor"))
    return FATAL;
  // Both 2-byte indices share one check of 4 bytes here, whereas PCD__read checks them one by one.
  if (!ReadCursor(stream, convert)
           .read(smcd->SpectralCalibrationIndex)
           .read(smcd->LeakageParameterIndex)
           .complete(4, SMCD_LOG, "5.2__333", "SMCD, Index to leakage calibration parameter"))
    return FATAL;
  xCD& tail = smcd->xCD;
  const int n =
      xCD__Read(stream, tail.MPH_L1, tail.SPH_L1, tail.AuxiliaryData, tail.ScienceDataIndex);
  if (n != XCD_SIZE) return fail("5.2__349", ", xCD", n);
  if (convert) SMCD__Sun2Host(smcd);
  return SUCCESS;
}

// UTC is missing here because UTC__read was handed the convert flag itself. Like PCD__Sun2Host,
// this must run only once on a record.
void SMCD__Sun2Host(SMCD* smcd) {
  Sun2Host(smcd->SunZenith);
  Sun2Host(smcd->SunAzimuth);
  Sun2Host(smcd->SecondZenith);
  Sun2Host(smcd->SecondAzimuth);
  Sun2Host(smcd->MeanSunReference);
  Sun2Host(smcd->CorrectionFactor);
  Sun2Host(smcd->SpectralCalibrationIndex);
  Sun2Host(smcd->LeakageParameterIndex);
  convertTail(smcd->xCD);
}

void SMCD__show(const SMCD* smcd, FILE* stream, int full) {
  fprintf(stream, "UTC Days : %u, Msecs: %u, ASCII: %s\n", smcd->UTC.days, smcd->UTC.milliseconds,
          UTC__timeText(smcd->UTC).c_str());
  fprintf(stream, "Sun Zenith and Azimuth\n");
  fprintf(stream, "%f %f\n\n", smcd->SunZenith, smcd->SunAzimuth);
  fprintf(stream, "Moon Zenith and Azimuth\n");
  fprintf(stream, "%f %f\n\n", smcd->SecondZenith, smcd->SecondAzimuth);
  // The float is brought into the range of short first, as %hd prints a short.
  fprintf(stream, "Used for MeanSunRef flag  %hd\n\n", wholeNumber(smcd->MeanSunReference));
  fprintf(stream, "Dark Current & Noise Correction Factor\n");
  fprintf(stream, "%f %f\n\n", smcd->CorrectionFactor[0], smcd->CorrectionFactor[1]);
  if (full) showRawBlocks(smcd->xCD, stream);
  fprintf(stream, "Spectral Parameter Index  %hd\n\n", smcd->SpectralCalibrationIndex);
  fprintf(stream, "Leakage Parameter Index   %hd\n\n", smcd->LeakageParameterIndex);
  showScienceDataIndex(smcd->xCD.ScienceDataIndex, stream);
}

FunctionStatus SMCD__ReadTime(FILE* stream, off_t filePos, int /*recordSize*/, UTC* utc,
                              MeasurementRecord* record, int convert) {
  SMCD own;
  SMCD* smcd = record ? &record->emplace<SMCD>() : &own;
  // A failed seek skips the read, so nothing is taken from a wrong position. Both failures share
  // one message here, while PCD__ReadTime logs them apart.
  if (!seekTo(stream, filePos) || SMCD__read(smcd, stream, convert) != SUCCESS) {
    SMCD_EXTRACT_LOG.fatal("5.2__83", KIND_READ,
                           strfmt("the SMCD of the given FilePos %lld from the Level 1 Product",
                                  static_cast<long long>(filePos)));
    return FATAL;
  }
  *utc = smcd->UTC;
  return SUCCESS;
}
