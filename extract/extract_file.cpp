/*
 * Formats the text blocks of an extract and prints them to C streams. In a pass EPS__Write with
 * final 0 notes the group line's place, EDR__write takes each measurement through
 * WriteAllSpectrumParameter and WriteSpectrum while the shared GroupLine counts parameter blocks,
 * and EPS__Write with final 1 puts that count in place of the first one. The writers test ferror
 * after a block rather than after each print; the stream's error indicator stays set, so an
 * earlier failure shows there too. Callers log their own line on top of the callee's, so one
 * failure can leave several log lines.
 */
#include "extract/extract_file.h"

#include <sys/stat.h>

#include "calibration/quality_assurance.h"
#include "product/pir_fsr1.h"
#include "support/band.h"
#include "support/log.h"
#include "support/number_text.h"
#include "support/utc.h"

namespace {

// The writers' lines go under both systems; a site's name says the system
// when its module writes under the other one too.
constexpr LogSite BAND_RECORD_LOG{LOG_EXTRACT_DATA, "BandRecord"};
constexpr LogSite EDR_LOG{LOG_EXTRACT_DATA, "EDR"};
constexpr LogSite EDR_LEVEL_0_TO_1_LOG{LOG_LEVEL_0_TO_1, "EDR"};
constexpr LogSite EPS_LOG{LOG_EXTRACT_DATA, "EPS"};
constexpr LogSite GEOLOCATION_LOG{LOG_EXTRACT_DATA, "Geolocation"};
constexpr LogSite GEOLOCATION_LEVEL_0_TO_1_LOG{LOG_LEVEL_0_TO_1, "Geolocation"};
constexpr LogSite PIR_LOG{LOG_EXTRACT_DATA, "PIR"};
constexpr LogSite PIXEL_PAR_LOG{LOG_EXTRACT_DATA, "PixelPar"};
constexpr LogSite PIXEL_PAR_LEVEL_0_TO_1_LOG{LOG_LEVEL_0_TO_1, "PixelPar"};
constexpr LogSite SPH1_LOG{LOG_EXTRACT_DATA, "SPH1"};

// Hours, minutes, seconds and milliseconds of the time of day.
void writeTimeOfDay(FILE* stream, UTC utc) {
  // The remainder of each division feeds the next smaller unit: 45296789 ms gives 12, 34, 56 and
  // 789, printed as 12:34:56.789. The day number is not printed.
  const uint32_t ms = utc.milliseconds;
  fprintf(stream, "%02d:%02d:%02d.%03d", static_cast<int>(ms / 3600000),
          static_cast<int>(ms % 3600000 / 60000), static_cast<int>(ms % 60000 / 1000),
          static_cast<int>(ms % 1000));
}

// A band takes part in the measurement blocks when the run's band range
// holds it, the band filter selects it and the measurement has its record.
bool inBlocks(const Config* config, const PixelPar& par, int band) {
  // WriteAllSpectrumParameter counts bands with this test and WriteSpectrum selects them with it,
  // so the band count in a title line agrees with the band lines that follow it.
  return config->bandself[band] && par.ScienceDataIndex[band] != -1;
}

// The first line of a parameter block up to its band count: the title,
// then "%4d %1d" with the measurement number and the band count.
void writeTitleLine(TextOut* out, const char* title, int number, int bandCount) {
  TextOut__text(out, title);
  TextOut__integer(out, number, 4, Pad::Blanks);
  TextOut__char(out, ' ');
  TextOut__integer(out, bandCount, 1, Pad::Blanks);
}

// "%6.2f %6.2f\n": a zenith and an azimuth angle.
void writeAngleLine(TextOut* out, float zenith, float azimuth) {
  TextOut__fixed(out, zenith, 6, 2, Pad::Blanks);
  TextOut__char(out, ' ');
  TextOut__fixed(out, azimuth, 6, 2, Pad::Blanks);
  TextOut__char(out, '\n');
}

// Where the stream stands when it is a file whose bytes can be rewritten in
// place; -1 for a pipe, a terminal or another device, whose final group
// line goes after the blocks.
off_t rewritablePosition(FILE* stream) {
  struct stat status;
  const int fd = fileno(stream);
  if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  // ftello counts text still in the stream's buffer, so no flush is needed first. It gives -1 on
  // failure, which callers treat like a stream without a position.
  return ftello(stream);
}

}  // namespace

// The values follow the field order of GroupLine, so reordering its fields means reordering them
// here. The block count has to be zero when a pass starts, because the final group line prints it.
void GroupLine__reset(GroupLine* line) { *line = GroupLine{false, -1, 0, 4, 0}; }

FunctionStatus PIR__writeExtractLevel_1_Product(const char* pir, FILE* stream) {
  // The bytes are copied by count, so pir needs no terminating zero but must hold PIR_SIZE
  // characters.
  fwrite(pir, 1, PIR_SIZE, stream);
  fputc('\n', stream);
  if (ferror(stream)) {
    // The extraction loop builds this line in memory first and repeats this id and text in its
    // PIR_LINE for a failed copy into the file; the two should stay equal.
    PIR_LOG.fatal("5.1__146", KIND_WRITE, "PIR into exract level 1 file");
    return FATAL;
  }
  return SUCCESS;
}

// Prints a title and three lines: the state vector with its time and orbit number, then ATT to
// StatusInit, then RTIME and XM. The text may go to a memory stream, so nothing here relies on a
// file position.
FunctionStatus SPH1__showTYRInformation(const SPH1* sph1, FILE* stream) {
  const TYR_PropagatorState& p = sph1->TYR_PropagatorState;
  const StateVectorC& v = p.StateVectorC;
  fputs("TYR Information\n", stream);
  fprintf(stream, "%05u  %05u  %05u  %12.6f  %12.6f  %12.6f  %12.6f  %12.6f  %12.6f\n", v.UTC.days,
          v.UTC.milliseconds, v.OrbitNumber, v.Position[0], v.Position[1], v.Position[2],
          v.Velocity[0], v.Velocity[1], v.Velocity[2]);
  // No line break follows these loops: ATT and DATT share their line with the two integers printed
  // next.
  for (double a : p.ATT) fprintf(stream, "%lf ", a);
  for (double a : p.DATT) fprintf(stream, "%lf ", a);
  fprintf(stream, "%ld %ld\n", static_cast<long>(p.IATT), static_cast<long>(p.StatusInit));
  fprintf(stream, "%lf ", p.RTIME);
  for (double x : p.XM) fprintf(stream, "%lf ", x);
  fputc('\n', stream);
  if (ferror(stream)) {
    SPH1_LOG.fatal("5.3__97", KIND_WRITE, "TYR Information");
    return FATAL;
  }
  return SUCCESS;
}

// The first line goes out before the number of blocks is known, so it carries an expected count;
// the -x filter or a region may leave out measurements, and the final call then prints the smaller
// real count. The same EDR and GroupLine must be passed to both calls, as the time texts and the
// place come from them.
FunctionStatus EPS__Write(const Config* config, const EDR* edr, int final, GroupLine* line) {
  FILE* stream = config->Extract_1_ProductStream;
  int count = 0;
  if (final == 0) {
    // Both ends of the range count: measurements 10 to 19 with 3 history entries give 13. An empty
    // range with the last number one below the first gives just the history entries.
    count = edr->LastMeasurement - edr->FirstMeasurement + 1 + edr->N_PCD_History;
    // The position must be taken before anything of the line is printed, since the rewrite starts
    // at its first character.
    line->position = rewritablePosition(stream);
  } else {
    // Covers a pass in which no measurement was written, for example when all lie outside the
    // region: there is no line to replace.
    if (!line->written) return SUCCESS;
    // A larger count would need a longer line than the one in place, which
    // would overwrite the start of the block after it.
    if (line->blocks > line->firstCount) {
      EPS_LOG.fatal("5.1__108", KIND_WRITE, "EPS into exract level 1 file");
      return FATAL;
    }
    count = line->blocks;
    // Where the stream has no position the final line goes after the blocks;
    // a failed seek is no write error.
    if (line->position >= 0 && fseeko(stream, line->position, SEEK_SET) != 0) line->position = -1;
  }
  UTC start;
  // The line's start time is 1500 ms before BeginTime. Times of day print as 12 characters, so a
  // rewrite from the same EDR differs in length from the first line only through the count.
  UTC_Sub(edr->BeginTime, UTC{0, 1500}, &start);
  fprintf(stream, "%s ", config->SpectrumString);
  writeTimeOfDay(stream, start);
  fputc(' ', stream);
  writeTimeOfDay(stream, edr->EndTime);
  if (final == 0) {
    // The return value counts the blank and the line break as well, hence the 2: a count of 250
    // returns 6 and gives width 4, 12345 returns 7 and gives width 5. A final count of 87 in that
    // second case prints as 00087 and fills the same place.
    const int width = fprintf(stream, " %04d\n", count) - 2;
    line->written = true;
    line->firstCount = count;
    // Four digits are the least that %04d prints, so a smaller width comes from a failed print
    // with its negative result.
    line->width = width < 4 ? 4 : width;
  } else {
    // The first count's width keeps the rewrite the length of the line it
    // replaces, also for counts of 10000 and more.
    fprintf(stream, " %0*d\n", line->width, count);
    // Later writes into the same stream go after everything written so far.
    if (line->position >= 0) fseeko(stream, 0, SEEK_END);
  }
  if (ferror(stream)) {
    EPS_LOG.fatal("5.1__108", KIND_WRITE, "EPS into exract level 1 file");
    return FATAL;
  }
  return SUCCESS;
}

FunctionStatus EDR__write(const EDR* edr, const Grids* grids, const Config* config, const FCD* fcd,
                          GroupLine* line, ChainState* state) {
  // The quality-assurance mode leaves before the -x filter and before the block count, so neither
  // applies to its table lines.
  if (config->QA_Stream && config->qaInfoFlag) return QA__writeEDR(config, edr, state);
  int kind = 0;
  if (AuxiliaryParameter__getPixelKind(&edr->PixelPar.AuxiliaryParameter, &kind) != SUCCESS)
    return FATAL;
  // A kind that is filtered out is a success with nothing written. Its history entries are skipped
  // with it, and the block count stays as it was.
  if (!config->x_filter[kind]) return SUCCESS;
  if (WriteAllSpectrumParameter(config, edr, line) != SUCCESS) {
    EDR_LEVEL_0_TO_1_LOG.fatal("5.3__718", KIND_WRITE, "spectrum parameter");
    return FATAL;
  }
  if (WriteSpectrum(config, grids, fcd, edr) != SUCCESS) {
    EDR_LEVEL_0_TO_1_LOG.fatal("5.3__729", KIND_WRITE, "spectrum");
    return FATAL;
  }
  // Adds the measurement's own block once its spectrum is out as well; history blocks were added
  // one by one in WriteAllSpectrumParameter. A measurement with 3 history entries in a split mode
  // thus adds 4.
  line->blocks += 1;
  return SUCCESS;
}

FunctionStatus WriteAllSpectrumParameter(const Config* config, const EDR* edr, GroupLine* line) {
  FILE* stream = config->Extract_1_ProductStream;
  // With N_PCD_History 6 and HistoryUsed 2 the loop writes entries 4 and 5. HistoryUsed must not
  // exceed N_PCD_History, or the index would start below zero.
  if (config->splitFlag || config->noSunFlag) {
    // The filled entries are the last HistoryUsed ones, oldest first.
    for (int i = edr->N_PCD_History - edr->HistoryUsed; i < edr->N_PCD_History; ++i) {
      // A history block has a band count of 0 because no PMD block, band line or pixel line
      // follows it.
      if (WriteSpectrumParameterSplit(stream, edr->ProductType,
                                      &edr->History[static_cast<size_t>(i)], 0) != SUCCESS) {
        EDR_LOG.fatal("5.3__1054", KIND_WRITE, "spectrum parameter into exract level 1 file");
        return FATAL;
      }
      line->blocks += 1;
    }
  }
  // The title line carries the band count and comes before the band lines, so the bands are
  // counted in a loop of their own.
  int bandCount = 0;
  for (int b = config->StartBand; b <= config->EndBand; ++b)
    if (inBlocks(config, edr->PixelPar, b)) ++bandCount;
  if (WriteSpectrumParameter(stream, edr->ProductType, &edr->PixelPar, bandCount,
                             edr->DR.PMD_Flag) != SUCCESS) {
    EDR_LOG.fatal("5.3__1078", KIND_WRITE, "spectrum parameter into exract level 1 file");
    return FATAL;
  }
  return SUCCESS;
}

FunctionStatus WriteSpectrumParameter(FILE* stream, int productType, const PixelPar* par,
                                      int bandCount, const int16_t pmdFlags[NUMBER_OF_PMDS]) {
  // An ERROR counts as failure here too: a sun or moon time without a text form leaves its
  // parameter block in the stream, but the PMD block is not written and the caller gets FATAL.
  if (WriteSpectrumParameterSplit(stream, productType, par, bandCount) != SUCCESS) {
    PIXEL_PAR_LOG.fatal("5.1__479", KIND_WRITE, "spectrum parameter into exract level 1 file");
    return FATAL;
  }
  TextOut out;
  TextOut__start(&out, stream);
  TextOut__text(&out, "PMD");
  for (int k = 0; k < NUMBER_OF_PMDS; ++k) {
    TextOut__char(&out, ' ');
    TextOut__integer(&out, static_cast<short>(pmdFlags[k]), 1, Pad::Blanks);
  }
  TextOut__char(&out, '\n');
  const auto& pmd = par->AuxiliaryParameter.PMD;
  for (int i = 0; i < PMD_READOUTS; ++i) {
    for (int k = 0; k < NUMBER_OF_PMDS; ++k) {
      // The array holds detector first and readout second, while the text has one line per readout
      // with the detectors side by side; hence the swapped loops.
      TextOut__exponent(&out, pmd[k][i], 11, 5, Pad::Zeros);
      TextOut__char(&out, ' ');
    }
    TextOut__char(&out, '\n');
  }
  // The flush has to come before ferror, or a failure to write the collected text would go unseen.
  TextOut__flush(&out);
  if (ferror(stream)) {
    PIXEL_PAR_LOG.fatal("5.1__506", KIND_WRITE,
                        "spectrum parameter (PMD) into exract level 1 file");
    return FATAL;
  }
  return SUCCESS;
}

FunctionStatus WriteSpectrumParameterSplit(FILE* stream, int productType, const PixelPar* par,
                                           int bandCount) {
  // Measurement numbers start at 0 inside the program and at 1 in the text: number 41 with 6 bands
  // and subset counter 2 gives "Ground Pixel   42 6 2".
  const int number = par->MeasurementNumber + 1;
  TextOut out;
  TextOut__start(&out, stream);
  switch (productType) {
    case PRODUCT_EARTHSHINE:
      writeTitleLine(&out, "Ground Pixel ", number, bandCount);
      TextOut__char(&out, ' ');
      TextOut__integer(&out, par->AuxiliaryParameter.SubsetCounter, 1, Pad::Blanks);
      TextOut__char(&out, '\n');
      // GeolocationC__write starts its own TextOut on the same stream, so this text must be out
      // first to stay ahead of the geolocation lines.
      TextOut__flush(&out);
      if (ferror(stream)) {
        PIXEL_PAR_LOG.fatal("5.1__340", KIND_WRITE,
                            "spectrum parameter of earth into exract level 1 file");
        return FATAL;
      }
      // An ERROR for the geolocation time becomes FATAL here, whereas the sun and moon case hands
      // its ERROR on unchanged.
      if (GeolocationC__write(&par->GeolocationC, stream) != SUCCESS) {
        PIXEL_PAR_LEVEL_0_TO_1_LOG.fatal("5.1__350", KIND_WRITE, "Geolocation record");
        return FATAL;
      }
      return SUCCESS;
    case PRODUCT_SUN:
    case PRODUCT_MOON: {
      const bool sun = productType == PRODUCT_SUN;
      // Keeps a failed time conversion until the whole block is written; a write failure found
      // later takes precedence and returns FATAL.
      FunctionStatus result = SUCCESS;
      char text[UTC_TEXT_SIZE];
      if (!UTC__timeText(par->UTC, text)) {
        if (sun)
          PIXEL_PAR_LEVEL_0_TO_1_LOG.error("5.1__365", KIND_NONE,
                                           "converting the UTC time of Sun Spectrum");
        else
          PIXEL_PAR_LEVEL_0_TO_1_LOG.error("5.1__398", KIND_NONE,
                                           "converting the UTC time of Moon Spectrum");
        result = ERROR;
      }
      writeTitleLine(&out, sun ? "Sun Measurements " : "Moon Measurements ", number, bandCount);
      TextOut__char(&out, '\n');
      TextOut__text(&out, text);
      TextOut__char(&out, '\n');
      writeAngleLine(&out, par->SunZenith, par->SunAzimuth);
      writeAngleLine(&out, par->SecondZenith, par->SecondAzimuth);
      if (sun)
        TextOut__integer(&out, static_cast<short>(par->UsedInSunReference), 1, Pad::Blanks);
      else
        TextOut__fixed(&out, par->IlluminatedFraction, 7, 5, Pad::Blanks);
      TextOut__char(&out, '\n');
      TextOut__flush(&out);
      if (ferror(stream)) {
        if (sun)
          PIXEL_PAR_LOG.fatal("5.1__383", KIND_WRITE,
                              "spectrum parameter of sun into exract level 1 file");
        else
          PIXEL_PAR_LOG.fatal("5.1__417", KIND_WRITE,
                              "spectrum parameter of moon into exract level 1 file");
        return FATAL;
      }
      return result;
    }
    default:
      // Nothing has been put into the stream at this point, so an illegal type leaves no partial
      // block.
      PIXEL_PAR_LOG.fatal("5.1__429", KIND_NONE, "illegal ProductType in write spectrum parameter");
      return FATAL;
  }
}

FunctionStatus GeolocationC__write(const GeolocationC* geo, FILE* stream) {
  FunctionStatus result = SUCCESS;
  char text[UTC_TEXT_SIZE];
  // Writing goes on after a failed conversion, so the block keeps its seven lines: the time, four
  // angle sets, the height line and the corners.
  if (!UTC__timeText(geo->UTC, text)) {
    GEOLOCATION_LEVEL_0_TO_1_LOG.error("5.1__64", KIND_NONE,
                                       "converting the UTC time of Geolocation");
    result = ERROR;
  }
  TextOut out;
  TextOut__start(&out, stream);
  TextOut__text(&out, text);
  TextOut__char(&out, '\n');
  // Per angle set its three points: "%6.2f %5.2f" each, blank between.
  for (const ZenithAzimuth* set : {geo->NorthSunAngle, geo->NorthLoS_Angle, geo->SpacecraftSunAngle,
                                   geo->SpacecraftLoS_Angle}) {
    for (int k = 0; k < 3; ++k) {
      if (k > 0) TextOut__char(&out, ' ');
      TextOut__fixed(&out, set[k].Zenith, 6, 2, Pad::Blanks);
      TextOut__char(&out, ' ');
      // Widths are minimums: an azimuth of -123.45 takes seven characters, so columns may shift
      // and the blanks are what separates the values.
      TextOut__fixed(&out, set[k].Azimuth, 5, 2, Pad::Blanks);
    }
    TextOut__char(&out, '\n');
  }
  TextOut__fixed(&out, geo->SatelliteHeight, 6, 2, Pad::Blanks);
  TextOut__char(&out, ' ');
  TextOut__fixed(&out, geo->EarthRadius, 6, 2, Pad::Blanks);
  TextOut__char(&out, ' ');
  TextOut__integer(&out, geo->SunGlint, 1, Pad::Blanks);
  TextOut__char(&out, '\n');
  // The five corner pairs, latitude then longitude, each "%6.2f".
  for (int k = 0; k < 5; ++k) {
    if (k > 0) TextOut__char(&out, ' ');
    TextOut__fixed(&out, geo->CornerCoord[k].Latitude, 6, 2, Pad::Blanks);
    TextOut__char(&out, ' ');
    TextOut__fixed(&out, geo->CornerCoord[k].Longitude, 6, 2, Pad::Blanks);
  }
  TextOut__char(&out, '\n');
  TextOut__flush(&out);
  if (ferror(stream)) {
    GEOLOCATION_LOG.fatal("5.1__119", KIND_WRITE, "Geolocation record");
    return FATAL;
  }
  return result;
}

// Writes for each selected band its band line, then one line per pixel. The EDR must have been
// processed before, since signal, errors and flags come from its DR.
FunctionStatus WriteSpectrum(const Config* config, const Grids* grids, const FCD* fcd,
                             const EDR* edr) {
  FILE* stream = config->Extract_1_ProductStream;
  const PixelPar& par = edr->PixelPar;
  const DR& dr = edr->DR;
  // The reading has checked the index against the product's sets.
  const int set = par.SpectralCalibrationIndex;
  for (int b = config->StartBand; b <= config->EndBand; ++b) {
    if (inBlocks(config, par, b)) {
      const BandView view = BandView__of(fcd, b);
      // Band records and reflectivity results are indexed by band, but wavelengths, signals,
      // errors, flags and the spectral error by channel; mixing the two picks another detector's
      // values.
      const size_t c = static_cast<size_t>(view.channel);
      const ConstRowSpan grid = GridRow(grids, set, view.channel);
      // The band line is flushed inside this call, before the pixel lines get their own TextOut,
      // which keeps it above them. The first and last wavelengths are those of the band's end
      // pixels.
      if (WriteBandParameter(stream, b, &dr.Band[b], static_cast<short>(view.count()),
                             grid[static_cast<size_t>(view.first)],
                             grid[static_cast<size_t>(view.last)], dr.ReflectivityCheck[b],
                             fcd->SpectralC[set].SpectralError[c]) != SUCCESS) {
        EDR_LEVEL_0_TO_1_LOG.fatal("5.3__1144", KIND_WRITE, "Band Parameter");
        return FATAL;
      }
      TextOut out;
      TextOut__start(&out, stream);
      // view.last is the last pixel itself, not one past it, hence the <=.
      for (int j = view.first; j <= view.last; ++j) {
        const size_t p = static_cast<size_t>(j);
        TextOut__pixelLine(&out, grid[p], dr.Signal[c][p], dr.Error1[c][p], dr.Error2[c][p],
                           dr.PixelFlag[c][p]);
      }
      TextOut__flush(&out);
    }
    if (ferror(stream)) {
      EDR_LOG.fatal("5.3__1168", KIND_WRITE, "spectrum into exract level 1 file");
      return FATAL;
    }
  }
  return SUCCESS;
}

FunctionStatus WriteBandParameter(FILE* stream, int band, const Band* record, short pixelCount,
                                  float firstWavelength, float lastWavelength,
                                  int reflectivityResult, double spectralError) {
  // A flag of 27 is 00 01 10 11 in bits and prints as 0 1 2 3. The masks ignore bits above the
  // lowest eight, so 283 prints the same.
  const int q = record->QualityFlag;
  TextOut out;
  TextOut__start(&out, stream);
  TextOut__text(&out, BandStrTab[band], 2);
  TextOut__char(&out, ' ');
  TextOut__fixed(&out, record->IntegrationTime, 10, 5, Pad::Blanks);
  TextOut__char(&out, ' ');
  TextOut__fixed(&out, firstWavelength, 8, 4, Pad::Zeros);
  TextOut__char(&out, ' ');
  TextOut__fixed(&out, lastWavelength, 8, 4, Pad::Zeros);
  TextOut__char(&out, ' ');
  TextOut__integer(&out, pixelCount, 4, Pad::Blanks);
  TextOut__char(&out, ' ');
  TextOut__fixed(&out, spectralError, 6, 4, Pad::Zeros);
  // The reflectivity result, then the quality flag's four two-bit fields
  // from the highest bits down.
  for (int field : {reflectivityResult, (q >> 6) & 3, (q >> 4) & 3, (q >> 2) & 3, q & 3}) {
    TextOut__char(&out, ' ');
    TextOut__integer(&out, field, 1, Pad::Blanks);
  }
  TextOut__char(&out, '\n');
  TextOut__flush(&out);
  if (ferror(stream)) {
    BAND_RECORD_LOG.fatal("4.22__5445", KIND_WRITE, "Band parameter");
    return FATAL;
  }
  return SUCCESS;
}
