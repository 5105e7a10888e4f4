/*
 * Turns one calibration record, read from the product or passed in by the caller, into a flat
 * parameter record for earthshine, sun or moon, prints it, and tests the time order of two
 * measurements. The read path picks a reader by product type, lets it fill a local record and
 * hands that to the type's own builder. Fields that both kinds of record share go through one
 * template. The others are set only for the matching type, so the product type must travel with
 * the result.
 */
#include "product/pixel_par.h"

#include <cstring>

#include "product/level_1_product.h"
#include "support/log.h"
#include "support/utc.h"

namespace {

constexpr LogSite PIXEL_PAR_LOG{LOG_EXTRACT_DATA, "PixelPar"};

// A template because PCD and SMCD name these members alike but have no common base. The time comes
// in separately since the PCD keeps it inside its geolocation part.
template <typename Record>
void copyCommon(const Record& r, UTC utc, const SPH1* sph, PixelPar* p) {
  p->UTC = utc;
  memcpy(p->ScienceDataIndex, r.xCD.ScienceDataIndex, sizeof p->ScienceDataIndex);
  p->SpectralCalibrationIndex = r.SpectralCalibrationIndex;
  p->LeakageParameterIndex = r.LeakageParameterIndex;
  p->CorrectionFactor[0] = r.CorrectionFactor[0];
  p->CorrectionFactor[1] = r.CorrectionFactor[1];
  SPH1__getAuxiliaryParameter(sph, r.xCD.AuxiliaryData, &p->AuxiliaryParameter);
}

}  // namespace

FunctionStatus PixelPar__Get(FILE* stream, off_t filePos, int recordSize, const SPH1* sph,
                             unsigned productType, int measurementNumber, PixelPar* pixelPar,
                             int convert) {
  const ReadTimeCallback readTime = Level_1_Product__timeReader(static_cast<int>(productType));
  if (readTime == nullptr) {
    PIXEL_PAR_LOG.fatal("5.1__231", KIND_NONE, "Illegal product type");
    return FATAL;
  }
  UTC utc;
  MeasurementRecord record;
  if (readTime(stream, filePos, recordSize, &utc, &record, convert) != SUCCESS) {
    if (productType == PIXEL_EARTHSHINE)
      PIXEL_PAR_LOG.fatal("5.1__205", KIND_READ, "PCD from level 1 product file");
    else
      PIXEL_PAR_LOG.fatal("5.1__220", KIND_READ, "SCD or MCD from level 1 product file");
    return FATAL;
  }
  // The pointer loses its type here, and productType tells PixelPar__Init how to cast it back.
  // std::get throws if the reader left another kind of record than the one asked for. The record
  // is local, so nothing may keep this pointer after the call.
  const void* held = productType == PIXEL_EARTHSHINE
                         ? static_cast<const void*>(&std::get<PCD>(record))
                         : &std::get<SMCD>(record);
  return PixelPar__Init(sph, measurementNumber, productType, held, recordSize, pixelPar);
}

FunctionStatus PixelPar__Init(const SPH1* sph, int measurementNumber, unsigned productType,
                              const void* record, int /*recordSize*/, PixelPar* pixelPar) {
  pixelPar->MeasurementNumber = measurementNumber;
  // The cast cannot be checked: record must really be the struct that productType stands for. For
  // an unknown type only the measurement number has been set when FATAL comes back.
  if (productType == PIXEL_EARTHSHINE)
    return PCD__GetSpectrumParameter(sph, static_cast<const PCD*>(record), pixelPar);
  if (productType == PIXEL_SUN || productType == PIXEL_MOON)
    return SMCD__GetSpectrumParameter(productType, sph, static_cast<const SMCD*>(record), pixelPar);
  return FATAL;
}

FunctionStatus PCD__GetSpectrumParameter(const SPH1* sph, const PCD* pcd, PixelPar* pixelPar) {
  copyCommon(*pcd, pcd->GeolocationC.UTC, sph, pixelPar);
  pixelPar->GeolocationC = pcd->GeolocationC;
  pixelPar->PolarizationC = pcd->PolarizationC;
  return SUCCESS;
}

FunctionStatus SMCD__GetSpectrumParameter(unsigned productType, const SPH1* sph, const SMCD* smcd,
                                          PixelPar* pixelPar) {
  copyCommon(*smcd, smcd->UTC, sph, pixelPar);
  // The common part is already filled when another type is refused here.
  if (productType != PIXEL_SUN && productType != PIXEL_MOON) return FATAL;
  pixelPar->SunZenith = smcd->SunZenith;
  pixelPar->SunAzimuth = smcd->SunAzimuth;
  pixelPar->SecondZenith = smcd->SecondZenith;
  pixelPar->SecondAzimuth = smcd->SecondAzimuth;
  // One field has two meanings: for the sun -1.0 gives 0 and 0.0 gives 1, for the moon the value
  // is taken over as it is. The member of the other type keeps its old content, so only the one
  // that fits the type may be used.
  if (productType == PIXEL_SUN)
    pixelPar->UsedInSunReference = smcd->MeanSunReference < 0.0f ? 0 : 1;
  else
    pixelPar->IlluminatedFraction = smcd->MeanSunReference;
  return SUCCESS;
}

void PixelPar__show(const PixelPar* p, FILE* stream, unsigned productType, int geolocationFlag) {
  const std::string text = UTC__timeText(p->UTC);
  // The flag adds the raw days and milliseconds here and, for earthshine, the geolocation block
  // further down. Polarisation is printed either way.
  if (geolocationFlag) {
    fprintf(stream, "Measurement Pixel %5d  ", p->MeasurementNumber);
    fprintf(stream, "Date %s  %d  %d\n", text.c_str(), static_cast<int>(p->UTC.days),
            static_cast<int>(p->UTC.milliseconds));
  } else {
    fprintf(stream, "Measurement Pixel %5d  %s\n", p->MeasurementNumber, text.c_str());
  }
  fprintf(stream, "Dark Current & Noise Correction Factor\n");
  fprintf(stream, "%f %f\n\n", p->CorrectionFactor[0], p->CorrectionFactor[1]);
  fprintf(stream, "Spectral Calibration Index %d\n", p->SpectralCalibrationIndex);
  fprintf(stream, "Leakage Parameter Index    %d\n", p->LeakageParameterIndex);
  fprintf(stream, "Science Data Index\n");
  for (int b = 0; b < NUMBER_OF_BANDS; ++b)
    fprintf(stream, "%s\t%d\n", ScienceData2Str(b), p->ScienceDataIndex[b]);
  fprintf(stream, "\n");
  switch (productType) {
    case PIXEL_SUN:
      fprintf(stream, "Sun angles Zenith, Azimuth %f %f\n", p->SunZenith, p->SunAzimuth);
      fprintf(stream, "BSDF angles Zenith, Azimuth %f %f\n", p->SecondZenith, p->SecondAzimuth);
      fprintf(stream, p->UsedInSunReference ? "used in sun reference spectrum\n"
                                            : "not used in sun reference spectrum\n");
      break;
    case PIXEL_EARTHSHINE:
      if (geolocationFlag) {
        GeolocationC__show(&p->GeolocationC, stream);
        fprintf(stream, "\n");
      }
      PolarizationC__show(&p->PolarizationC, stream);
      fprintf(stream, "\n");
      break;
    case PIXEL_MOON:
      fprintf(stream, "Sun angles Zenith, Azimuth %f %f\n", p->SunZenith, p->SunAzimuth);
      fprintf(stream, "Moon angles Zenith, Azimuth %f %f\n", p->SecondZenith, p->SecondAzimuth);
      fprintf(stream, "IlluminatedFraction %f\n", p->IlluminatedFraction);
      break;
    default: break;
  }
}

FunctionStatus CheckGap(const char* earlier, const char* current) {
  if (earlier[0] == '\0' || current[0] == '\0') return ERROR;
  UTC before, now;
  FunctionStatus status = ASCII_2_UTC(earlier, &before);
  if (status != SUCCESS) return status;
  status = ASCII_2_UTC(current, &now);
  if (status != SUCCESS) return status;
  UTC limit;
  status = UTC_Sub(before, UTC{0, 1510}, &limit);
  if (status != SUCCESS) return status;
  // With the earlier time at 10:00:10.000 the limit is 10:00:08.490: a current time of
  // 10:00:08.000 gives ERROR, 10:00:08.490 itself still passes. A later current time passes
  // however large the step is.
  return UTC_Comp('<', now, limit) ? ERROR : SUCCESS;
}
