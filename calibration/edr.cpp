/*
 * Brings one measurement from the product file into the EDR. Reading starts with the parameter
 * record, whose indices select the wavelength grid, the leakage set and the band records; these
 * are checked before they are used to locate data. The bands come next, because the history of
 * earlier measurements depends on their decoded integration times, and the begin time in turn
 * depends on the history. EDR__Init prepares a pass; after that, DR__Init and EDR__clearHistory
 * reset what one measurement leaves for the next.
 */
#include "calibration/edr.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "product/pir_fsr1.h"
#include "support/band.h"
#include "support/log.h"
#include "support/text.h"
#include "support/utc.h"

namespace {

// One unit of the raw integration time, in seconds.
constexpr double INTEGRATION_TIME_UNIT = 0.09375;
// Duration of one earthshine ground pixel, in seconds.
constexpr double GROUND_PIXEL_TIME = 1.5;

constexpr LogSite DR_LOG{LOG_EXTRACT_DATA, "DR"};
constexpr LogSite EDR_LOG{LOG_EXTRACT_DATA, "EDR"};
constexpr LogSite EDR_LEVEL_0_TO_1_LOG{LOG_LEVEL_0_TO_1, "EDR"};

// EDR__Init and the spectrum reading both ask this and must agree. When it holds, EDR__Init leaves
// the begin and end times unset and the reading fills them from the measurement.
bool perMeasurementPasses(const Config* config) {
  return config->splitFlag || config->noSunFlag || config->albedoFlag;
}

// A band takes part in the spectra when it lies in the run's band range, the
// band filter selects it and the measurement has a record of it.
bool selectedAndPresent(const Config* config, const PixelPar& pixelPar, int band) {
  // Both ends of the band range are included. An index of -1 means that the measurement has no
  // record of the band.
  return band >= config->StartBand && band <= config->EndBand && config->bandself[band] &&
         pixelPar.ScienceDataIndex[band] != -1;
}

// Position of record `index` of a region or band block. A position past
// the end of the product is not refused here: the read that follows fails
// and reports it.
off_t recordPos(off_t regionStart, int32_t recordSize, long index) {
  return FSR1__RecordPos(regionStart, recordSize, index);
}

}  // namespace

FunctionStatus EDR__Init(const Config* config, int pass, EDR* edr) {
  edr->ProductType = config->ProductType;
  if (perMeasurementPasses(config)) {
    edr->FirstMeasurement = pass;
    // An empty selection has its last pixel below its first. Setting the last measurement to pass
    // - 1 keeps the pass empty too, so that no measurement is processed for it.
    edr->LastMeasurement = config->LastMeasPixel < config->FirstMeasPixel ? pass - 1 : pass;
  } else {
    edr->FirstMeasurement = config->FirstMeasPixel;
    edr->LastMeasurement = config->LastMeasPixel;
    edr->BeginTime = config->BeginTime;
    edr->EndTime = config->EndTime;
  }
  DR__Init(&edr->DR);
  EDR__clearHistory(edr);
  return SUCCESS;
}

FunctionStatus DR__Init(DR* dr) {
  dr->SpareCounter[0] = 0;
  dr->SpareCounter[1] = 0;
  for (int16_t& flag : dr->PMD_Flag) flag = 0;
  // The integration times go back to 0 so that a band not read for the next measurement cannot
  // show the time of an earlier one.
  for (int b = 0; b < NUMBER_OF_BANDS; ++b) {
    dr->BDR[b].IntegrationTime = 0;
    dr->Band[b].IntegrationTime = 0.0f;
    dr->ReflectivityCheck[b] = 0;
  }
  for (int c = 0; c < NUMBER_OF_CHANNELS; ++c) {
    dr->Signal[c].fill(0.0f);
    dr->Error1[c].fill(0.0f);
    dr->Error2[c].fill(0.0f);
    dr->PixelFlag[c].fill(0);
  }
  return SUCCESS;
}

// The three belong together: a used count left above 0 would make the reading look for a begin
// time in entries that are gone.
void EDR__clearHistory(EDR* edr) {
  edr->History.clear();
  edr->N_PCD_History = 0;
  edr->HistoryUsed = 0;
}

// Band2Channel counts channels from 0, so case 1 looks at Channel2 and so on. The first channel
// always gets factor 1, and only the third can reach 4.
int16_t GetAverageFactor(int band, int averageMode, IntegrationStatus status) {
  if (averageMode == 0) return 1;
  switch (Band2Channel(band)) {
    case 1: return status.Channel2 == 1 ? 2 : 1;
    case 2:
      // Status 2 in Channel3 gives factor 4, status 1 gives 2 and any other value gives 1.
      if (status.Channel3 == 2) return 4;
      return status.Channel3 == 1 ? 2 : 1;
    case 3: return status.Channel4 == 1 ? 2 : 1;
    default: return 1;
  }
}

// The caller must have checked the band's record index against the number of records, because it
// goes into the file position unchecked. On FATAL the data record may be partly filled: the index
// check at the end comes after signal and header have been stored.
FunctionStatus GetBandDataLevel_1_Product(const Config* config, const FSR1* fsr1, const FCD* fcd,
                                          int /*productType*/, int band, const PixelPar* pixelPar,
                                          DR* dr, float factor, int convert) {
  const BandView view = BandView__of(fcd, band);
  const off_t pos = recordPos(config->FilePos_SD[band], fsr1->BDR_Rec_Size[band],
                              pixelPar->ScienceDataIndex[band]);
  FILE* stream = config->Level_1_ProductStream;
  if (fseeko(stream, pos, SEEK_SET) != 0) {
    DR_LOG.fatal("5.1__154", KIND_READ, strfmt("Band %2d from level 1 product file (fseek)", band));
    return FATAL;
  }
  // The counts of one channel row, zero outside the band.
  std::array<uint16_t, PIXELS_PER_CHANNEL> counts{};
  // Only the band's own stretch of the row is handed to the reader, with its length, so the counts
  // land at the pixels they belong to.
  auto bandCounts = view.pixels(counts);
  if (BDR__read(&dr->BDR[band], stream, fsr1->BDR_Rec_Size[band], bandCounts.data(),
                static_cast<int16_t>(view.count()), convert) != SUCCESS) {
    DR_LOG.fatal("5.1__187", KIND_READ, strfmt("Band %2d from level 1 product file", band));
    return FATAL;
  }
  auto signal = view.pixels(dr->Signal[static_cast<size_t>(view.channel)]);
  // A count of 30000 with factor 2 becomes 60000. Even 65535 times 4 is a whole number that float
  // holds exactly, so nothing is rounded here. Pixels of the row outside the band keep their
  // values.
  for (size_t i = 0; i < signal.size(); ++i) signal[i] = static_cast<float>(bandCounts[i]) * factor;

  const BDR& raw = dr->BDR[band];
  Band& decoded = dr->Band[band];
  decoded.QualityFlag = raw.QualityFlag;
  decoded.CalibrationIndex = raw.CalibrationIndex;
  decoded.KeyDataCalibrationIndex = raw.KeyDataCalibrationIndex;
  // A raw value of 16 gives 1.5 s, one ground pixel; 128 gives 12 s.
  decoded.IntegrationTime = to_single(raw.IntegrationTime * INTEGRATION_TIME_UNIT);
  decoded.Data = nullptr;
  // Valid indices run from 0 to Nang - 1.
  if (raw.KeyDataCalibrationIndex < 0 || raw.KeyDataCalibrationIndex >= fcd->Nang) {
    DR_LOG.fatal("5.1__218", KIND_NONE,
                 "BDR, Polarization Sensitivity Parameter index out of range");
    return FATAL;
  }
  return SUCCESS;
}

// Expects the parameter record and the band headers of the current measurement to be read already,
// and the history to be empty: the early return for a short integration does not touch it.
FunctionStatus Get_PCD_History(const Config* config, const SPH1* sph1, EDR* edr, int convert) {
  const PixelPar& current = edr->PixelPar;
  const int n = current.MeasurementNumber;
  const UTC t0 = current.UTC;

  // Only selected bands count. A band read merely because it shares a channel with a selected one
  // does not lengthen the history. With no selected band present the longest time stays 0 and no
  // earlier record is needed.
  float longest = 0.0f;
  for (int b = 0; b < NUMBER_OF_BANDS; ++b)
    if (selectedAndPresent(config, current, b) && edr->DR.Band[b].IntegrationTime > longest)
      longest = edr->DR.Band[b].IntegrationTime;
  const double T = longest;
  // Counts earlier measurements without the current one; taking off one time unit keeps an exact
  // multiple of 1.5 s from counting one too many. For 12 s, 11.90625 / 1.5 = 7.9375 gives 7; for
  // 1.5 s it gives 0.
  const auto covered = static_cast<int16_t>(
      std::trunc(std::max(T - INTEGRATION_TIME_UNIT, 0.0) / GROUND_PIXEL_TIME));

  FunctionStatus result = SUCCESS;
  int first = n - covered;
  // The integration began before the first record of the region. Measurement 3 with 7 earlier ones
  // would start at -4; it starts at 0 instead and gets 3 entries, and the warning status is kept
  // to the end.
  if (first < 0) {
    EDR_LOG.warning(
        "5.3__2022", KIND_READ,
        strfmt("all Measurement Pixel Parameter (Geolocations) corresponding to the written "
               "Band in Pixel: %s",
               UTC__timeText(t0).c_str()));
    result = WARNING;
    first = 0;
  }
  // Nothing to fetch, either because the integration is short or because this is measurement 0.
  if (first >= n) return result;

  // The window reaches back the whole integration less 2 ms; covered > 0
  // means T is above 1.5 s, so the amount is positive.
  const auto reach = static_cast<int64_t>(std::trunc(T * 1000.0)) - 2;
  UTC windowStart;
  UTC_Sub(t0, UTC{0, static_cast<uint32_t>(reach)}, &windowStart);

  const auto count = static_cast<int16_t>(n - first);
  try {
    // Value-initialised entries: nothing unfilled is ever garbage.
    edr->History.assign(static_cast<size_t>(count), PixelPar{});
  } catch (const std::bad_alloc&) {
    EDR_LOG.fatal("5.3__2049", KIND_ALLOCATE, "PixelPar_s in Get_PCD_History");
    return FATAL;
  }
  edr->N_PCD_History = count;
  // Set to 0 before the first read, so a failure before any entry is filled leaves none counted as
  // used.
  edr->HistoryUsed = 0;

  const int type = edr->ProductType;
  const ReadTimeCallback readTime = Level_1_Product__timeReader(type);
  if (readTime == nullptr) {
    EDR_LOG.fatal("5.3__2081", KIND_NONE, "Illegal product type");
    return FATAL;
  }
  // Records are read oldest first, and record r goes to entry r - first, which keeps the history
  // in order of time.
  for (int r = first; r < n; ++r) {
    UTC time;
    MeasurementRecord record;
    const off_t pos = recordPos(config->FilePosPCD, config->RecordSizePCD, r);
    if (readTime(config->Level_1_ProductStream, pos, config->RecordSizePCD, &time, &record,
                 convert) != SUCCESS) {
      EDR_LOG.fatal("5.3__2090", KIND_READ,
                    "PCD or SCD or MCD of history from Level 1 Product file");
      return FATAL;
    }
    // A record at or before the window start does not belong to this integration, although its
    // number says so: measurements are missing in between. As the oldest is tested first, a gap
    // normally shows at once.
    if (!UTC_Comp('<', windowStart, time)) {
      EDR_LOG.warning(
          "5.3__2129", KIND_READ,
          strfmt("all Measurement Pixel parameter (Geolocations) corresponding to the written "
                 "spectrum (GAP) in Pixel: %s",
                 UTC__timeText(t0).c_str()));
      // A gap after some entries can only come from record times out of
      // order; the history then counts as a gap, so that nobody reads an
      // entry that was not filled.
      edr->HistoryUsed = 0;
      return WARNING;
    }
    edr->HistoryUsed += 1;
    // The pointer refers into the record of this iteration, so the entry has to be built before
    // the next read.
    const void* held = type == PRODUCT_EARTHSHINE ? static_cast<const void*>(&std::get<PCD>(record))
                                                  : &std::get<SMCD>(record);
    PixelPar__Init(sph1, r, static_cast<unsigned>(type), held, config->RecordSizePCD,
                   &edr->History[static_cast<size_t>(r - first)]);
  }
  return result;
}

FunctionStatus EDR__getSpectrumDataLevel_1_Product(EDR* edr, Grids* grids, const Config* config,
                                                   const Level_1_Product* product, int convert,
                                                   bool* gridWithoutMemory) {
  // Cleared at the start, so that after any other failure the caller does not take it for a lack
  // of grid memory.
  if (gridWithoutMemory) *gridWithoutMemory = false;
  const int n = edr->DR.MeasurementNumber;
  const int type = edr->ProductType;
  PixelPar& pixelPar = edr->PixelPar;
  const off_t pos = recordPos(config->FilePosPCD, config->RecordSizePCD, n);
  if (PixelPar__Get(config->Level_1_ProductStream, pos, config->RecordSizePCD, &product->SPH1,
                    static_cast<unsigned>(type), n, &pixelPar, convert) != SUCCESS) {
    EDR_LOG.fatal("5.3__805", KIND_READ, "PCD or SCD or MCD from level 1 product file");
    return FATAL;
  }
  if (config->calFileFlag && config->xCD_DumpStream != nullptr) {
    char text[UTC_TEXT_SIZE];
    if (!UTC__timeText(pixelPar.UTC, text))
      EDR_LEVEL_0_TO_1_LOG.warning("5.3__815", KIND_NONE, "converting the UTC time of Geolocation");
    PixelPar__show(&pixelPar, config->xCD_DumpStream, static_cast<unsigned>(type), 0);
  }

  const FCD& fcd = product->FCD;
  // This check has to precede Grids__ensure, which takes the index to find the set.
  if (pixelPar.SpectralCalibrationIndex < 0 || pixelPar.SpectralCalibrationIndex >= fcd.Nspec) {
    EDR_LOG.fatal("5.3__831", KIND_NONE,
                  "PCD or SCD or MCD, Spectral Calibration Parameter Index out of range");
    return FATAL;
  }
  // The wavelengths of the measurement's set, computed when a measurement
  // first names it.
  if (Grids__ensure(grids, &fcd, pixelPar.SpectralCalibrationIndex) != SUCCESS) {
    if (gridWithoutMemory) *gridWithoutMemory = true;
    return FATAL;
  }
  if (pixelPar.LeakageParameterIndex < 0 || pixelPar.LeakageParameterIndex >= fcd.Nleak) {
    EDR_LOG.fatal("5.3__849", KIND_NONE,
                  "PCD or SCD or MCD, Leakage Calibration Parameter Index out of range");
    return FATAL;
  }

  // Channels are marked first, because bands are read by whole channel: if only 1B is selected, 1A
  // is read as well when it has a record. The straylight correction combines the rates of both
  // bands of a channel.
  bool channelRead[NUMBER_OF_CHANNELS] = {false, false, false, false};
  for (int b = 0; b < NUMBER_OF_BANDS; ++b)
    if (selectedAndPresent(config, pixelPar, b)) channelRead[Band2Channel(b)] = true;

  const FSR1& fsr1 = product->FSR1;
  for (int b = 0; b < NUMBER_OF_BANDS; ++b) {
    // DR__Init leaves this flag alone, so it is cleared here for each band, also for those skipped
    // below, and set again only after a complete read.
    edr->DR.BandPresent[b] = 0;
    const int16_t index = pixelPar.ScienceDataIndex[b];
    if (!channelRead[Band2Channel(b)] || index == -1) continue;
    // -1 was already passed over as a missing record; any other index outside the band's records
    // means a damaged parameter record and ends the reading before a file position is formed from
    // it.
    if (index < 0 || index >= fsr1.NoOfBDR_Rec[b]) {
      EDR_LOG.fatal("5.3__895", KIND_INVALID, "Band index detected");
      return FATAL;
    }
    const int16_t factor = GetAverageFactor(b, pixelPar.AuxiliaryParameter.AverageMode,
                                            pixelPar.AuxiliaryParameter.IntegrationStatus);
    if (GetBandDataLevel_1_Product(config, &fsr1, &fcd, type, b, &pixelPar, &edr->DR,
                                   static_cast<float>(factor), convert) != SUCCESS) {
      EDR_LOG.fatal("5.3__934", KIND_READ, strfmt("Band (%2d) Data from Level 1 Product file", b));
      return FATAL;
    }
    edr->DR.BandPresent[b] = 1;
  }

  // Must follow the band loop, which sets the integration times that decide how far back to go.
  // Only a status above SUCCESS is fatal here.
  if (Get_PCD_History(config, &product->SPH1, edr, convert) > SUCCESS) {
    EDR_LOG.fatal("5.3__950", KIND_READ, "Geolocations of Band");
    return FATAL;
  }

  if (perMeasurementPasses(config)) {
    // The first filled entry is the oldest measurement covered: with 7 entries all used, the index
    // is 0. Without used entries, after a gap or for a short integration, the index would lie past
    // the end, so the measurement's own time serves as begin and end.
    edr->BeginTime =
        edr->HistoryUsed > 0
            ? edr->History[static_cast<size_t>(edr->N_PCD_History - edr->HistoryUsed)].UTC
            : pixelPar.UTC;
    edr->EndTime = pixelPar.UTC;
  }
  return SUCCESS;
}
