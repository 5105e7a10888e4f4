/*
 * Prints the calibrated solar spectrum as text, in a title line with the date and then a block of
 * lines for each channel. SDR__writeLines walks the same band range twice, first to gather each
 * channel's extent and then to print, because a channel line comes before the pixels it
 * summarises. SDR__write adds the fatal log line for extract files, while other callers of
 * SDR__writeLines log a refusal themselves.
 */
#include "calibration/solar_lines.h"

#include "support/band.h"
#include "support/log.h"
#include "support/utc.h"

namespace {
constexpr LogSite SDR_LOG{LOG_EXTRACT_DATA, "SDR"};
constexpr LogSite SFS_LOG{LOG_LEVEL_0_TO_1, "SFS"};
constexpr LogSite SFS_EXTRACT_LOG{LOG_EXTRACT_DATA, "SFS"};
}  // namespace

FunctionStatus SFS__Write(FILE* stream, const Config* /*config*/, const FCD* fcd) {
  FunctionStatus result = SUCCESS;
  char text[UTC_TEXT_SIZE];
  if (!UTC__timeText(fcd->IntensityC.SunMeanReferenceDate, text)) {
    SFS_LOG.error("5.1__63", KIND_NONE, "converting the UTC time of Solar Spectrum");
    // A date that cannot be converted does not stop the output: the line is still written and
    // ERROR is returned afterwards. A stream error found below outranks it and returns FATAL
    // instead.
    result = ERROR;
  }
  fprintf(stream, "Solar Spectrum %s\n", text);
  if (ferror(stream)) {
    SFS_EXTRACT_LOG.fatal("5.1__75", KIND_WRITE, "SFS into exract level 1 file");
    return FATAL;
  }
  return result;
}

bool SDR__writeLines(const SDR* sdr, const DetectorRows* wavelengths, FILE* stream,
                     const Config* config, const FCD* fcd) {
  // First the extent of each channel over its bands: pixel count, first
  // wavelength of the first band met, last wavelength of the last.
  int pixels[NUMBER_OF_CHANNELS] = {0, 0, 0, 0};
  float first[NUMBER_OF_CHANNELS] = {0, 0, 0, 0};
  float last[NUMBER_OF_CHANNELS] = {0, 0, 0, 0};
  bool met[NUMBER_OF_CHANNELS] = {false, false, false, false};
  // Bands of one channel are added together: counts of 100 and 50 give 150 pixels, with the first
  // wavelength taken from the earlier band and the last from the later one.
  for (int b = config->SDR_StartBand; b <= config->SDR_EndBand; ++b) {
    const BandView v = BandView__of(fcd, b);
    const auto& row = (*wavelengths)[static_cast<size_t>(v.channel)];
    pixels[v.channel] += v.count();
    if (!met[v.channel]) first[v.channel] = row[static_cast<size_t>(v.first)];
    met[v.channel] = true;
    last[v.channel] = row[static_cast<size_t>(v.last)];
  }
  // The static read has checked the fixed data's set index.
  const SpectralC& set = fcd->SpectralC[fcd->SpectralCalibrationIndex];
  // No channel has index -1, so the first pixel printed brings its channel line with it. After
  // that a new line appears where the channel changes, not at each band, so neighbouring bands of
  // one channel share one heading.
  int previous = -1;
  TextOut out;
  TextOut__start(&out, stream);
  for (int b = config->SDR_StartBand; b <= config->SDR_EndBand; ++b) {
    const BandView v = BandView__of(fcd, b);
    const size_t c = static_cast<size_t>(v.channel);
    for (int j = v.first; j <= v.last; ++j) {
      if (v.channel != previous) {
        // "Channel %01d %08.4f %08.4f %04d %06.4f %1d %1d %1d %1d\n", the
        // four quality fields always 0.
        TextOut__text(&out, "Channel ");
        TextOut__integer(&out, v.channel + 1, 1, Pad::Zeros);
        TextOut__char(&out, ' ');
        TextOut__fixed(&out, first[c], 8, 4, Pad::Zeros);
        TextOut__char(&out, ' ');
        TextOut__fixed(&out, last[c], 8, 4, Pad::Zeros);
        TextOut__char(&out, ' ');
        TextOut__integer(&out, pixels[c], 4, Pad::Zeros);
        TextOut__char(&out, ' ');
        TextOut__fixed(&out, set.SpectralError[c], 6, 4, Pad::Zeros);
        TextOut__text(&out, " 0 0 0 0\n");
      }
      previous = v.channel;
      const size_t p = static_cast<size_t>(j);
      TextOut__pixelLine(&out, (*wavelengths)[c][p], sdr->Irradiance[c][p], sdr->Error1[c][p],
                         sdr->Error2[c][p], sdr->PixelFlag[c][p]);
      // Each line reaches the stream before its error indicator is asked.
      TextOut__flush(&out);
      if (ferror(stream)) return false;
    }
  }
  return true;
}

FunctionStatus SDR__write(const SDR* sdr, const DetectorRows* wavelengths, FILE* stream,
                          const Config* config, const FCD* fcd) {
  if (!SDR__writeLines(sdr, wavelengths, stream, config, fcd)) {
    SDR_LOG.fatal("5.3__684", KIND_WRITE, "SDR into exract level 1 file");
    return FATAL;
  }
  return SUCCESS;
}
