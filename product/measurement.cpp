/*
 * Reads, converts and prints the measurement records of a Level 1 product field by field, so the
 * packed layout in the file does not depend on how the compiler pads the structs. The readers add
 * up the byte counts they get and compare them with fixed sizes, so a short read shows at the next
 * test. Conversion to host order runs only when the caller asks for it and the part in hand has
 * arrived complete. The two ReadTime functions sit on top: they seek, run the whole record reader
 * and hand back the time.
 */
#include "product/measurement.h"

#include <cmath>
#include <limits>

#include "product/record_io.h"
#include "support/codec.h"
#include "support/text.h"

using namespace product_io;

namespace {

// Three pairs add 24 bytes to the caller's running total. Nothing is tested here: a short read
// leaves the total too small, and the caller's size check catches it.
void readAngles(ZenithAzimuth (&set)[3], FILE* stream, int* total) {
  for (ZenithAzimuth& p : set) {
    *total += readBytes(&p.Zenith, 4, stream);
    *total += readBytes(&p.Azimuth, 4, stream);
  }
}

// Changes the floats in place, so a second call on the same set would convert them twice.
void convertAngles(ZenithAzimuth (&set)[3]) {
  for (ZenithAzimuth& p : set) {
    Sun2Host(p.Zenith);
    Sun2Host(p.Azimuth);
  }
}

// Prints azimuth before zenith, the reverse of their order in the file and in the struct.
void showAngles(const char* name, const ZenithAzimuth (&set)[3], FILE* stream) {
  for (const ZenithAzimuth& p : set)
    fprintf(stream, "%s Azimuth: %f, Zenith : %f\n", name, p.Azimuth, p.Zenith);
}

// Raw header bytes are shown as signed 8-bit numbers.
void showBytes(const char* name, const uint8_t* bytes, int size, FILE* stream) {
  fprintf(stream, "%s %d", name, size);
  for (int i = 0; i < size; ++i) {
    // A new row headed by its index starts at every tenth byte, so 34 bytes give rows 0, 10, 20
    // and 30.
    if (i % 10 == 0) fprintf(stream, "\ni: %3d", i);
    // The cast to int8_t brings in the sign: byte 200 prints as -56, byte 100 stays 100.
    fprintf(stream, "%3d ", static_cast<int>(static_cast<int8_t>(bytes[i])));
  }
  fprintf(stream, "\n\n");
}

// The auxiliary words are unsigned 16-bit values, so they get their own loop with wider columns
// instead of going through showBytes. They print as host values only if the tail has been
// converted before.
void showRawBlocks(const xCD& tail, FILE* stream) {
  showBytes("MPH_L1_SIZE", tail.MPH_L1, MPH_L1_SIZE, stream);
  showBytes("SPH_L1_SIZE", tail.SPH_L1, SPH_L1_SIZE, stream);
  fprintf(stream, "AUXILIARY_DATA_SIZE %d", AUXILIARY_DATA_SIZE);
  for (int i = 0; i < AUXILIARY_DATA_SIZE; ++i) {
    if (i % 10 == 0) fprintf(stream, "\ni: %3d", i);
    fprintf(stream, "%5d ", static_cast<int>(tail.AuxiliaryData[i]));
  }
  fprintf(stream, "\n\n");
}

// An absent band keeps its row and shows -1.
void showScienceDataIndex(const int16_t (&index)[NUMBER_OF_BANDS], FILE* stream) {
  fprintf(stream, "Science Data Index\n");
  for (int b = 0; b < NUMBER_OF_BANDS; ++b)
    fprintf(stream, "%s\t%d\n", ScienceData2Str(b), index[b]);
  fprintf(stream, "\n");
}

// xCD__Read leaves the tail in file order, so the record converters call this once for it. The two
// header blocks are single bytes and have no byte order to change.
void convertTail(xCD& tail) {
  Sun2Host(tail.AuxiliaryData);
  Sun2Host(tail.ScienceDataIndex);
}

// The whole-number form of the sun record's reference value; values that no
// 16-bit number holds are clipped (and not-a-number shows as 0) instead of
// being converted without a defined result.
short wholeNumber(float value) {
  // This test must come first: comparisons with not-a-number are false, so such a value would pass
  // both limits below and reach the cast.
  if (std::isnan(value)) return 0;
  // Drops the fraction towards zero: 1.9 becomes 1 and -0.5 becomes 0.
  const float t = std::trunc(value);
  // Both limits are exact as floats. 40000 gives 32767, -40000 gives -32768, and the infinities
  // are clipped the same way.
  if (t <= static_cast<float>(std::numeric_limits<short>::min()))
    return std::numeric_limits<short>::min();
  if (t >= static_cast<float>(std::numeric_limits<short>::max()))
    return std::numeric_limits<short>::max();
  return static_cast<short>(t);
}

// A position before the start of the file is refused by the stream itself;
// one past its end leaves nothing to read.
bool seekTo(FILE* stream, off_t filePos) { return fseeko(stream, filePos, SEEK_SET) == 0; }

}  // namespace

// ------------------------------------------------------------- Geolocation

FunctionStatus GeolocationC__read(GeolocationC* geo, FILE* stream, int convert) {
  // UTC__read gets the convert flag itself, which is why GeolocationC__Sun2Host leaves the time
  // out.
  if (UTC__read(&geo->UTC, stream, convert) != SUCCESS) {
    logLine("Geolocation", "5.1__243", FATAL, KIND_READ, "Geolocation UTC time");
    return FATAL;
  }
  // Counts the time read above. With 96 bytes of angles, 8 for height and radius, 1 for the glint
  // byte and 40 for the corners the total is 153.
  int total = 8;
  readAngles(geo->NorthSunAngle, stream, &total);
  readAngles(geo->NorthLoS_Angle, stream, &total);
  readAngles(geo->SpacecraftSunAngle, stream, &total);
  readAngles(geo->SpacecraftLoS_Angle, stream, &total);
  total += readBytes(&geo->SatelliteHeight, 4, stream);
  total += readBytes(&geo->EarthRadius, 4, stream);
  total += readBytes(&geo->SunGlint, 1, stream);
  for (LatLong& c : geo->CornerCoord) {
    total += readBytes(&c.Latitude, 4, stream);
    total += readBytes(&c.Longitude, 4, stream);
  }
  // One test covers all the reads since the time. On failure the record stays partly filled and
  // its angles, height, radius and corners unconverted.
  if (total != GEOLOCATION_SIZE) {
    logLine("Geolocation", "5.1__337", FATAL, KIND_READ,
            strfmt("Geolocation information, #read bytes: %d", total));
    return FATAL;
  }
  if (convert) GeolocationC__Sun2Host(geo);
  return SUCCESS;
}

// Expects a complete record still in file order; it must run once only, and GeolocationC__read
// already does so when convert is set.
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
          utcText(geo->UTC).c_str());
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
  // The three arrays are read whole, 32 bytes each, and the angle adds 4, which makes 100.
  // Coefficients precede wavelengths in the file, although the printed table shows the wavelength
  // first.
  int total = readBytes(pol->Coefficient, sizeof pol->Coefficient, stream);
  total += readBytes(pol->Wavelength, sizeof pol->Wavelength, stream);
  total += readBytes(pol->Error, sizeof pol->Error, stream);
  total += readBytes(&pol->Chi, 4, stream);
  if (total != POLARIZATION_SIZE) {
    logLine("Polarization", "5.3__2208", FATAL, KIND_READ,
            strfmt("Polarization Parameter, #read bytes: %d", total));
    return FATAL;
  }
  if (convert) PolarizationC__Sun2Host(pol);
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
    fprintf(stream, "%5d\t%f\t%f\t%f\n", k, pol->Wavelength[k], pol->Coefficient[k],
            pol->Error[k]);
  fprintf(stream, "Polarisation Plane Angle (Chi) %f\n", pol->Chi);
}

// -------------------------------------------------------------------- xCD

int xCD__Read(FILE* stream, uint8_t* mph, uint8_t* sph, uint16_t* auxiliary,
              int16_t* scienceDataIndex) {
  // The result counts only parts that arrived complete: if 10 of the 22 SPH bytes come in, it is
  // 34, not 44. Callers must therefore compare it with XCD_SIZE and not with zero.
  int n = readBytes(mph, MPH_L1_SIZE, stream);
  if (n != MPH_L1_SIZE) {
    logLine("SMCD", "4.2__2589", FATAL, KIND_READ, strfmt("xCD, MPH_L1, #read bytes: %d", n));
    return 0;
  }
  n = readBytes(sph, SPH_L1_SIZE, stream);
  if (n != SPH_L1_SIZE) {
    logLine("SMCD", "4.2__2608", FATAL, KIND_READ, strfmt("xCD, SPH_L1, #read bytes: %d", n));
    return MPH_L1_SIZE;
  }
  // The size is worked out from the constant, 2 * 198 = 396 bytes, because sizeof on the pointer
  // parameter would give the size of a pointer.
  n = readBytes(auxiliary, 2 * AUXILIARY_DATA_SIZE, stream);
  if (n != 2 * AUXILIARY_DATA_SIZE) {
    logLine("SMCD", "4.2__2629", FATAL, KIND_READ,
            strfmt("xCD, Auxiliary Data, #read bytes: %d", n));
    return MPH_L1_SIZE + SPH_L1_SIZE;
  }
  int total = 0;
  for (int b = 0; b < NUMBER_OF_BANDS; ++b) total += readBytes(&scienceDataIndex[b], 2, stream);
  if (total != 2 * NUMBER_OF_BANDS) {
    logLine("SMCD", "4.2__2654", FATAL, KIND_READ,
            strfmt("xCD, science data index , #read bytes: %d", total));
    return MPH_L1_SIZE + SPH_L1_SIZE + 2 * AUXILIARY_DATA_SIZE;
  }
  return XCD_SIZE;
}

// -------------------------------------------------------------------- PCD

FunctionStatus PCD__read(PCD* pcd, FILE* stream, int convert) {
  // Hands back FATAL so that each step below can log and leave in one statement.
  auto fail = [](const char* id, const char* what, int count) {
    logLine("PCD", id, FATAL, KIND_READ, strfmt("PCD, %s, #read bytes: %d", what, count));
    return FATAL;
  };
  // The geolocation and polarisation readers log their own counts.
  if (GeolocationC__read(&pcd->GeolocationC, stream, convert) != SUCCESS)
    return fail("5.2__638", "Geolocation entry", 0);
  // Each part is tested before the next is read, so the log names the part where reading stopped.
  int n = readBytes(pcd->CorrectionFactor, sizeof pcd->CorrectionFactor, stream);
  if (n != 8) return fail("5.2__655", "Dark Current & Noice Correction Factor", n);
  n = readBytes(&pcd->SpectralCalibrationIndex, 2, stream);
  if (n != 2) return fail("5.2__670", "Index to Spectral Calibration Parameter", n);
  n = readBytes(&pcd->LeakageParameterIndex, 2, stream);
  if (n != 2) return fail("5.2__685", "Index to Pol. Sens. Calibration Parameter", n);
  if (PolarizationC__read(&pcd->PolarizationC, stream, convert) != SUCCESS)
    return fail("5.2__699", "Polarization Parameter", 2);
  xCD& tail = pcd->xCD;
  n = xCD__Read(stream, tail.MPH_L1, tail.SPH_L1, tail.AuxiliaryData, tail.ScienceDataIndex);
  if (n != XCD_SIZE) return fail("5.2__715", "xCD", n);
  // Comes last, when 153 + 8 + 2 + 2 + 100 + 472 = 737 bytes are in. After an earlier failure the
  // geolocation may already be in host order while the other fields are not.
  if (convert) PCD__Sun2Host(pcd);
  return SUCCESS;
}

// Geolocation and polarisation are left out because their own readers convert them; adding them
// here would convert them twice.
void PCD__Sun2Host(PCD* pcd) {
  Sun2Host(pcd->CorrectionFactor);
  Sun2Host(pcd->SpectralCalibrationIndex);
  Sun2Host(pcd->LeakageParameterIndex);
  convertTail(pcd->xCD);
}

// Without full, the geolocation and the raw tail blocks are skipped; the factors, polarisation and
// indexes are printed either way.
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
  // Takes the record when the caller wants only the time and passes no holder.
  PCD own;
  // emplace discards whatever the holder had and puts a zeroed PCD there before the seek. After a
  // failure the holder thus has an empty or partial PCD, so the caller must go by the status.
  PCD* pcd = record ? &record->emplace<PCD>() : &own;
  if (!seekTo(stream, filePos)) {
    Log__Msg(LOG_EXTRACT_DATA, "PCD", "5.2__101", FATAL, KIND_READ,
             "PCD of history from Level 1 Product file (fseek)", "");
    return FATAL;
  }
  // The caller's time is set only after this succeeds, so a failure leaves its old value in place.
  if (PCD__read(pcd, stream, convert) != SUCCESS) {
    Log__Msg(LOG_EXTRACT_DATA, "PCD", "5.2__113", FATAL, KIND_READ,
             strfmt("the PCD of the given FilePos %lld from the Level 1 Product",
                    static_cast<long long>(filePos)),
             "");
    return FATAL;
  }
  *utc = pcd->GeolocationC.UTC;
  return SUCCESS;
}

// ------------------------------------------------------------------- SMCD

FunctionStatus SMCD__read(SMCD* smcd, FILE* stream, int convert) {
  // The text is joined directly to "SMCD", so each caller supplies its own leading blank or comma.
  auto fail = [](const char* id, const char* what, int count) {
    logLine("SMCD", id, FATAL, KIND_READ, strfmt("SMCD%s, #read bytes: %d", what, count));
    return FATAL;
  };
  if (UTC__read(&smcd->UTC, stream, convert) != SUCCESS) return fail("5.2__272", " UTC time", 0);
  // Five floats share one count, so a short read in any of them gives less than 20.
  int n = readBytes(&smcd->SunZenith, 4, stream);
  n += readBytes(&smcd->SunAzimuth, 4, stream);
  n += readBytes(&smcd->SecondZenith, 4, stream);
  n += readBytes(&smcd->SecondAzimuth, 4, stream);
  n += readBytes(&smcd->MeanSunReference, 4, stream);
  if (n != 20) return fail("5.2__297", ", Sun/Moon angles", n);
  n = readBytes(smcd->CorrectionFactor, sizeof smcd->CorrectionFactor, stream);
  if (n != 8) return fail("5.2__315", ", Dark Current & Noice Correction Factor", n);
  n = readBytes(&smcd->SpectralCalibrationIndex, 2, stream);
  n += readBytes(&smcd->LeakageParameterIndex, 2, stream);
  if (n != 4) return fail("5.2__333", ", Index to leakage calibration parameter", n);
  xCD& tail = smcd->xCD;
  n = xCD__Read(stream, tail.MPH_L1, tail.SPH_L1, tail.AuxiliaryData, tail.ScienceDataIndex);
  if (n != XCD_SIZE) return fail("5.2__349", ", xCD", n);
  // All 8 + 20 + 8 + 4 + 472 = 512 bytes are in at this point.
  if (convert) SMCD__Sun2Host(smcd);
  return SUCCESS;
}

// The time is missing here because UTC__read was given the convert flag.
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

// The full flag governs only the raw tail blocks.
void SMCD__show(const SMCD* smcd, FILE* stream, int full) {
  fprintf(stream, "UTC Days : %u, Msecs: %u, ASCII: %s\n", smcd->UTC.days, smcd->UTC.milliseconds,
          utcText(smcd->UTC).c_str());
  fprintf(stream, "Sun Zenith and Azimuth\n");
  fprintf(stream, "%f %f\n\n", smcd->SunZenith, smcd->SunAzimuth);
  fprintf(stream, "Moon Zenith and Azimuth\n");
  fprintf(stream, "%f %f\n\n", smcd->SecondZenith, smcd->SecondAzimuth);
  // The fraction is cut off, so a value of 0.7 prints as 0.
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
  // As with the PCD, the holder's former content is gone even if the seek or the read then fails.
  SMCD* smcd = record ? &record->emplace<SMCD>() : &own;
  // A failed seek skips the read, and both failures share one log line.
  if (!seekTo(stream, filePos) || SMCD__read(smcd, stream, convert) != SUCCESS) {
    Log__Msg(LOG_EXTRACT_DATA, "SMCD", "5.2__83", FATAL, KIND_READ,
             strfmt("the SMCD of the given FilePos %lld from the Level 1 Product",
                    static_cast<long long>(filePos)),
             "");
    return FATAL;
  }
  *utc = smcd->UTC;
  return SUCCESS;
}
