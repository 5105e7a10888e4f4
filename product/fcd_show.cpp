// Text dump of the fixed calibration data, for people to read.
#include "product/fcd.h"
#include "support/band.h"
#include "support/utc.h"

namespace {

// 1024 rows: the pixel number, then the value of each channel.
void showPixelTable(const float (&values)[NUMBER_OF_CHANNELS][PIXELS_PER_CHANNEL], FILE* stream) {
  // The array is stored channel by channel but printed pixel by pixel, so the pixel loop is the
  // outer one and each channel becomes a column.
  for (int p = 0; p < PIXELS_PER_CHANNEL; ++p) {
    fprintf(stream, "%4d", p);
    for (int c = 0; c < NUMBER_OF_CHANNELS; ++c) fprintf(stream, "\t%f", values[c][p]);
    fprintf(stream, "\n");
  }
}

}  // namespace

void KeyDataError__show(const KeyDataError* r, FILE* stream) {
  fprintf(stream, "Key Data Errors Budget\n");
  for (int kind = 0; kind < KEY_DATA_ERROR_KINDS; ++kind) {
    for (int half = 0; half < 2; ++half) {
      fprintf(stream, "%s %1d\t", KeyDataError2Str(kind), half + 1);
      for (int c = 0; c < NUMBER_OF_CHANNELS; ++c)
        fprintf(stream, "\t%f", r->budget[kind][c][half]);
      fprintf(stream, "\n");
    }
  }
  fprintf(stream, "Key Data Errors Response_f2_SMDep\n");
  // The eighth error kind has a value per pixel, so it gets a full table instead of budget lines.
  showPixelTable(r->Response_f2_SMDep, stream);
}

void BSDF__show(const BSDF* r, FILE* stream) {
  fprintf(stream, "BSDF Function\n");
  fprintf(stream, "%f %f %f\n", r->Coefficient[0], r->Coefficient[1], r->Coefficient[2]);
  for (float p : r->Polynomial) fprintf(stream, "\t%f", p);
  fprintf(stream, "\n");
}

void StraylightCharacteristic__show(const StraylightCharacteristic* r, FILE* stream) {
  fprintf(stream, "Straylight Characteristic (Channel 1 2 3 4)\n");
  fprintf(stream, "Uniform Level");
  for (float u : r->UniformLevel) fprintf(stream, "\t%f ", u);
  fprintf(stream, "\n");
  // Ghost is indexed by channel first, but a line shows one ghost across the channels, so the
  // loops are turned round to match the column heading. The same holds for the three blocks below.
  // Ghosts are numbered from 0 here, unlike the halves of the error budget.
  for (int g = 0; g < 2; ++g) {
    fprintf(stream, "Symmetry %1d", g);
    for (int c = 0; c < NUMBER_OF_CHANNELS; ++c) fprintf(stream, "\t%d", r->Ghost[c][g].Symmetry);
    fprintf(stream, "\n");
  }
  for (int g = 0; g < 2; ++g) {
    fprintf(stream, "Centre %1d", g);
    for (int c = 0; c < NUMBER_OF_CHANNELS; ++c) fprintf(stream, "\t%d", r->Ghost[c][g].Centre);
    fprintf(stream, "\n");
  }
  for (int g = 0; g < 2; ++g) {
    fprintf(stream, "Defocusing %1d", g);
    for (int c = 0; c < NUMBER_OF_CHANNELS; ++c) fprintf(stream, "\t%f", r->Ghost[c][g].Defocusing);
    fprintf(stream, "\n");
  }
  for (int g = 0; g < 2; ++g) {
    fprintf(stream, "Energy %1d", g);
    for (int c = 0; c < NUMBER_OF_CHANNELS; ++c) fprintf(stream, "\t%f", r->Ghost[c][g].Energy);
    fprintf(stream, "\n");
  }
  fprintf(stream, "TriangleConvolutionWidth %2hd\n", r->TriangleConvolutionWidth);
}

void FPA__show(const FPA* r, FILE* stream) {
  fprintf(stream, "FPA Parameter\n");
  fprintf(stream, "Index\tScaleFactor\n");
  for (int i = 0; i < FPA_SCALE_FACTORS; ++i) {
    fprintf(stream, "%5d", i);
    fprintf(stream, "\t%f", r->ScaleFactor[i]);
    fprintf(stream, "\n");
  }
  fprintf(stream, "\n");
  fprintf(stream, "CoefficientsUsed %hd\n", r->CoefficientsUsed);
  fprintf(stream, "Index\tFilterCoefficient\n");
  // All 100 coefficients are printed, whatever CoefficientsUsed says. The attached noise values
  // don't appear in the dump.
  for (int i = 0; i < FPA_FILTER_COEFFICIENTS; ++i) {
    fprintf(stream, "%5d", i);
    fprintf(stream, "\t%f", r->FilterCoefficient[i]);
    fprintf(stream, "\n");
  }
  fprintf(stream, "\n");
}

void LeakageC__show(const LeakageC* r, FILE* stream) {
  fprintf(stream, "Array Noise %f\n", r->ArrayNoise);
  fprintf(stream, "PMD Offset ");
  for (float v : r->PMD_Offset) fprintf(stream, "%f ", v);
  fprintf(stream, "\n");
  fprintf(stream, "PMD Noise: %f\n", r->PMD_Noise);
  fprintf(stream, "Dark Current\n");
  // The dark current alone adds 1024 lines for each leakage set.
  showPixelTable(r->DarkCurrent, stream);
}

void FixedC__show(const FixedC* r, FILE* stream) {
  fprintf(stream, "Pixel-to-Pixel Gain\n");
  showPixelTable(r->PixelToPixelGain, stream);
}

void HotPixelC__show(const HotPixelC* r, FILE* stream) {
  // A bare row; FCD__show prints the column heading once before the first one.
  fprintf(stream, "\t%d\t%d\t%d\n", r->Record, r->Array, r->Pixel);
}

void SpectralC__show(const SpectralC* r, FILE* stream) {
  // One line per power, lowest first, with a column per channel, so the stored channel-first order
  // is turned round.
  for (int k = 0; k < SPECTRAL_POLYNOMIAL_COEFFICIENTS; ++k) {
    // Exponent form keeps the digits of small coefficients; 0.00000012 would print as 0.000000
    // with %f.
    for (int c = 0; c < NUMBER_OF_CHANNELS; ++c) fprintf(stream, "\t%e", r->coefficient[c][k]);
    fprintf(stream, "\n");
  }
  fprintf(stream, "Spectral Error\n");
  for (double e : r->SpectralError) fprintf(stream, "\t%lf", e);
  fprintf(stream, "\n");
}

void IntensityC__show(const IntensityC* r, FILE* stream) {
  fprintf(stream, "Instrument Response\n");
  showPixelTable(r->InstrumentResponse, stream);
  fprintf(stream, "\n");
  fprintf(stream, "Sun Mean Reference Spectrum\n");
  showPixelTable(r->SunMeanReference, stream);
  fprintf(stream, "\n");
  fprintf(stream, "Sun Mean Reference Spectrum Relative Error\n");
  showPixelTable(r->SunMeanReferenceError, stream);
  fprintf(stream, "\n");
  fprintf(stream, "Sun Mean PMD (Wavelength  Value)\n");
  // Wavelength comes first to match the heading, although the struct holds the values first.
  for (int k = 0; k < 3; ++k)
    fprintf(stream, "\t%f\t%f\n", r->SunMeanPMD_Wavelength[k], r->SunMeanPMD_Value[k]);
  fprintf(stream, "\n");
  fprintf(stream, "Sun Mean Reference Spectrum Date\n");
  // The text is used within this one statement because a temporary string would be gone after it.
  fprintf(stream, "%s\n", UTC__timeText(r->SunMeanReferenceDate).c_str());
}

void KeyDataCalibrationL1__show(const KeyDataCalibrationL1* r, FILE* stream) {
  fprintf(stream, "Index |\tEta Omega |\tRadiance Response\n");
  // Both arrays share the pixel index, so one line shows the two values of a pixel.
  for (int p = 0; p < PIXELS_PER_CHANNEL; ++p)
    fprintf(stream, "%6d\t%f\t%f\n", p, r->EtaOmega[p], r->RadianceResponse[p]);
}

void FCD__show(const FCD* fcd, FILE* stream, int /*unused*/) {
  // The parts follow in file order, which lets the dump be compared with the product from top to
  // bottom. The record must be in host order by now, since the counts below control the loops.
  fprintf(stream, "\nFCD\n\n");

  fprintf(stream, "Detector Confidence Flags\n");
  // Channel c has two bits starting at bit 2c, and the three PMDs have one bit each from bit 8 up.
  // With flags 0x0204, bit 2 makes channel 2 "dead" and bit 9 makes PMD 2 "dead"; the rest print
  // "ok".
  unsigned flags = fcd->DetectorConfFlags;
  for (int c = 0; c < NUMBER_OF_CHANNELS; ++c)
    fprintf(stream, "Channel %d %s\n", c + 1, DetConfStr[(flags >> (2 * c)) & 3u]);
  for (int k = 0; k < 3; ++k)
    fprintf(stream, "PMD %d     %s\n", k + 1, DetConfStr[(flags >> (8 + k)) & 1u]);
  fprintf(stream, "\n");

  fprintf(stream, "BCR\n");
  fprintf(stream, "Band  Channel  Start  End\n");
  // The loop index serves both as the band's position in BCR and as the key to its name.
  for (int b = 0; b < NUMBER_OF_BANDS; ++b)
    fprintf(stream, "%s\t\t%3d\t%4d\t%4d\n", ScienceData2Str(b), fcd->BCR[b].Channel,
            fcd->BCR[b].Start, fcd->BCR[b].End);
  fprintf(stream, "\n");

  KeyDataError__show(&fcd->KeyDataError, stream);
  fprintf(stream, "\n");
  BSDF__show(&fcd->BSDF, stream);
  fprintf(stream, "\n");
  StraylightCharacteristic__show(&fcd->StraylightCharacteristic, stream);
  fprintf(stream, "\n");
  FPA__show(&fcd->FPA, stream);
  fprintf(stream, "\n");

  // A count of 0 or less prints its line and no entries.
  fprintf(stream, "Number of Leakage (Nleak) %d\n\n", fcd->Nleak);
  // The pointer test keeps a count without a block from being followed; such a record prints its
  // count and no sets. The other counted arrays are guarded in the same way.
  for (int i = 0; i < fcd->Nleak && fcd->LeakageC != nullptr; ++i) {
    fprintf(stream, "Leakage Parameter %d\n", i);
    LeakageC__show(&fcd->LeakageC[i], stream);
  }
  fprintf(stream, "\n");

  FixedC__show(&fcd->FixedC, stream);
  fprintf(stream, "\n");

  fprintf(stream, "Number of Hot Pixel (Nhot) %d\n\n", fcd->Nhot);
  // The heading is left out when there are no rows to stand under it.
  if (fcd->Nhot > 0) fprintf(stream, "\tRecord\tArray\tPixel\n");
  for (int i = 0; i < fcd->Nhot && fcd->HotPixelC != nullptr; ++i)
    HotPixelC__show(&fcd->HotPixelC[i], stream);
  fprintf(stream, "\n");

  fprintf(stream, "Number of Spectral Paramater (Nspec) %d\n\n", fcd->Nspec);
  // Each set is followed by a blank line, so the section needs no separate one after the loop.
  for (int i = 0; i < fcd->Nspec && fcd->SpectralC != nullptr; ++i) {
    fprintf(stream, "Spectral Parameter %d\n", i);
    SpectralC__show(&fcd->SpectralC[i], stream);
    fprintf(stream, "\n");
  }

  fprintf(stream, "Spectral Calibration Index %d\n\n", fcd->SpectralCalibrationIndex);

  IntensityC__show(&fcd->IntensityC, stream);
  fprintf(stream, "\n");

  fprintf(stream, "Number of Angles (Nang) %d\n\n", fcd->Nang);
  // Each angle adds a table of 1024 rows, headed by its index counted from 0.
  for (int i = 0; i < fcd->Nang && fcd->KeyDataCalibrationL1 != nullptr; ++i) {
    fprintf(stream, "Pre-flight Calibration %d\n", i);
    KeyDataCalibrationL1__show(&fcd->KeyDataCalibrationL1[i], stream);
    fprintf(stream, "\n");
  }
}
