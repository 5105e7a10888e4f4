// The operations of the polarisation module that the extraction does not
// call: PMD wavelengths and bands, the viewing geometry of shorter
// integrations and the theoretical seventh point.
#include <algorithm>
#include <cmath>

#include "calibration/polarization.h"
#include "numeric/resample.h"
#include "support/log.h"
#include "support/text.h"

namespace {

constexpr LogSite POLARIZATION_LOG{LOG_LEVEL_0_TO_1, "Polarization"};

constexpr double DEGREES_TO_RADIANS = 0.017453292519943295;
constexpr double RADIANS_TO_DEGREES = 57.29577951308232;

}  // namespace

// Finds the centroid of weight times signal over the bands, using one running index, channel times
// PIXELS_PER_CHANNEL plus pixel, so that channels line up end to end. The result is the tabulated
// wavelength of a whole pixel, without interpolation: equal weighted signal on pixels 10 and 13 of
// channel 0 gives 11.5, hence pixel 11.
float PolarizationC__CalculatePMD_Wavelength(std::span<const BandView, PMD_WAVELENGTH_BANDS> bands,
                                             const DetectorRows& signal,
                                             const DetectorRows& wavelengths,
                                             const DetectorRows& weights, FunctionStatus& status) {
  double S = 0.0, W = 0.0;
  for (const BandView& band : bands) {
    const int c = band.channel;
    for (int j = band.first; j <= band.last; ++j) {
      const float weighted = weights[c][j] * signal[c][j];
      S += weighted;
      W += weighted * static_cast<float>(j + PIXELS_PER_CHANNEL * c);
    }
  }
  // The negated comparison also sends a sum that is not a number down the error path, and it keeps
  // the division below away from a vanishing divisor.
  if (!(S > 1e-10)) {
    status = ERROR;
    return 0.0f;
  }
  // The centroid as a detector index, kept on the detector.
  double centroid = std::trunc(W / S);
  // Negative weighted signals can push the quotient off the detector, and an infinite sum can make
  // it not a number. This form turns both a negative quotient and not a number into 0, before the
  // conversion to int, which is undefined for values that do not fit.
  if (!(centroid >= 0.0)) centroid = 0.0;
  if (centroid > DETECTOR_PIXELS - 1) centroid = DETECTOR_PIXELS - 1;
  const int m = static_cast<int>(centroid);
  status = SUCCESS;
  // Quotient and remainder undo the running index built in the loop, giving the channel and the
  // pixel within it.
  return wavelengths[m / PIXELS_PER_CHANNEL][m % PIXELS_PER_CHANNEL];
}

void PolarizationC__SetBands_for_PMD(int pmd, std::span<int16_t, PMD_WAVELENGTH_BANDS> bands) {
  std::fill(bands.begin(), bands.end(), int16_t{-1});
  switch (pmd) {
    case 0:
      bands[0] = BAND_1B;
      bands[1] = BAND_2A;
      bands[2] = BAND_2B;
      break;
    case 1:
      bands[0] = BAND_2B;
      bands[1] = BAND_3;
      bands[2] = BAND_4;
      break;
    case 2:
      bands[0] = BAND_3;
      bands[1] = BAND_4;
      break;
    default: break;
  }
}

// The three outputs stand for the start, middle and end of the integration, at 1.5 - t, 1.5 - t/2
// and 1.5 s. With t = 0.5 these are 1.0, 1.25 and 1.5 s, all between the last two inputs; with t =
// 1.0 the start is 0.5 s and needs the first two.
void PolarizationC__InterpolGeometry(float t, std::span<const ZenithAzimuth, 3> a,
                                     std::span<const ZenithAzimuth, 3> b,
                                     std::span<ZenithAzimuth, 3> aOut,
                                     std::span<ZenithAzimuth, 3> bOut) {
  // Inputs copied first: the outputs may be the inputs.
  const ZenithAzimuth A[3] = {a[0], a[1], a[2]};
  const ZenithAzimuth B[3] = {b[0], b[1], b[2]};
  if (t >= 1.5f || t <= 0.0f) {
    std::copy(std::begin(A), std::end(A), aOut.begin());
    std::copy(std::begin(B), std::end(B), bOut.begin());
    return;
  }

  // B's middle azimuth on the side of the neighbour it is interpolated with.
  float a1 = B[1].Azimuth;
  // Here the start and the middle both lie between the last two samples, so the middle azimuth is
  // matched to the last one. For example, -80 followed by 100 differs by 180, so -80 is taken as
  // 100 and the interpolation stays level instead of sweeping through 0.
  if (t <= 0.75f) {
    if (B[2].Azimuth - B[1].Azimuth > 170.0f)
      a1 = B[1].Azimuth + 180.0f;
    else if (B[1].Azimuth - B[2].Azimuth > 170.0f)
      a1 = B[1].Azimuth - 180.0f;
  } else {
    if (B[1].Azimuth - B[0].Azimuth > 170.0f)
      a1 = B[1].Azimuth - 180.0f;
    else if (B[0].Azimuth - B[1].Azimuth > 170.0f)
      a1 = B[1].Azimuth + 180.0f;
  }

  aOut[2] = A[2];
  bOut[2] = B[2];

  // With t between 0 and 1.5 this lies between 0.75 and 1.5, so the middle instant needs no choice
  // of interval, unlike the start.
  const float middle = 1.5f - t / 2.0f;
  aOut[1].Zenith = LinearInterpolation(middle, 0.75f, 1.5f, A[1].Zenith, A[2].Zenith);
  aOut[1].Azimuth = LinearInterpolation(middle, 0.75f, 1.5f, A[1].Azimuth, A[2].Azimuth);
  bOut[1].Zenith = LinearInterpolation(middle, 0.75f, 1.5f, B[1].Zenith, B[2].Zenith);
  bOut[1].Azimuth = LinearInterpolation(middle, 0.75f, 1.5f, a1, B[2].Azimuth);

  const float start = 1.5f - t;
  if (t <= 0.75f) {
    aOut[0].Zenith = LinearInterpolation(start, 0.75f, 1.5f, A[1].Zenith, A[2].Zenith);
    aOut[0].Azimuth = LinearInterpolation(start, 0.75f, 1.5f, A[1].Azimuth, A[2].Azimuth);
    bOut[0].Zenith = LinearInterpolation(start, 0.75f, 1.5f, B[1].Zenith, B[2].Zenith);
    bOut[0].Azimuth = LinearInterpolation(start, 0.75f, 1.5f, a1, B[2].Azimuth);
  } else {
    aOut[0].Zenith = LinearInterpolation(start, 0.0f, 0.75f, A[0].Zenith, A[1].Zenith);
    aOut[0].Azimuth = LinearInterpolation(start, 0.0f, 0.75f, A[0].Azimuth, A[1].Azimuth);
    bOut[0].Zenith = LinearInterpolation(start, 0.0f, 0.75f, B[0].Zenith, B[1].Zenith);
    bOut[0].Azimuth = LinearInterpolation(start, 0.0f, 0.75f, B[0].Azimuth, a1);
  }
}

// Error of the seventh point p7 = 1 - (P + 1)/2: first order in the errors
// of the three angles and of gamma, each term with its analytic partial
// derivative, the four terms combined in quadrature (angles in radians,
// phi taken as |phi|):
//
//   c = cos(Theta) = -cos(th0) cos(th) + sin(th0) sin(th) cos(phi),  s = sin(Theta)
//   dc/dth0 = sin(th0) cos(th) + cos(th0) sin(th) cos(phi)
//   dc/dth  = cos(th0) sin(th) + sin(th0) cos(th) cos(phi)
//   dc/dphi = -sin(th0) sin(th) sin(phi)
//   R = (1 - c^2) / (c^2 + gamma + 1)
//     dR/dc     = -2 c (gamma + 2) / (c^2 + gamma + 1)^2
//     dR/dgamma = -(1 - c^2) / (c^2 + gamma + 1)^2
//   w = n / u, n = cos(th) c + cos(th0), u = sin(th) s, ds/dx = -(c / s) dc/dx
//     dn/dth0 = cos(th) dc/dth0 - sin(th0)    du/dth0 = sin(th) ds/dth0
//     dn/dth  = cos(th) dc/dth - sin(th) c    du/dth  = cos(th) s + sin(th) ds/dth
//     dn/dphi = cos(th) dc/dphi               du/dphi = sin(th) ds/dphi
//     dw/dx = (dn/dx - w du/dx) / u
//   P = R (1 - 2 w^2)
//     dP/dx     = dR/dc dc/dx (1 - 2 w^2) - 4 R w dw/dx    for x = th0, th, phi
//     dP/dgamma = dR/dgamma (1 - 2 w^2)
//   error = sqrt( sum over x of (0.5 dP/dx sa)^2 + (0.5 dP/dgamma sg)^2 )
//   with sa = 0.1 degree in radians and sg = 0.1 delta / (1 - delta)^2, which is
//   5 % of delta carried through gamma = 2 delta / (1 - delta).
FunctionStatus PolarizationC__SeventhPoint(float theta, float theta0, float phi, float delta,
                                           float& seventhPoint, float& error, float& angle,
                                           float& P, float tolerance, const char* date) {
  FunctionStatus status = SUCCESS;
  seventhPoint = 0.0f;
  error = 0.0f;
  const double th = theta * DEGREES_TO_RADIANS;
  const double th0 = theta0 * DEGREES_TO_RADIANS;
  const double ph = std::fabs(phi * DEGREES_TO_RADIANS);
  const double sinTh = std::sin(th), cosTh = std::cos(th);
  const double sinTh0 = std::sin(th0), cosTh0 = std::cos(th0);
  const double sinPh = std::sin(ph), cosPh = std::cos(ph);

  const double c = -cosTh0 * cosTh + sinTh0 * sinTh * cosPh;
  if (c < -1.0 || c > 1.0) {
    POLARIZATION_LOG.error(
        "4.1_1371", KIND_CALCULATE,
        strfmt("cos_big_theta out of range in calculating seventh point - Date : %s", date));
    status = ERROR;
  }
  const double gamma = (1.0 + delta) / (1.0 - delta) - 1.0;
  const double denominator = c * c + gamma + 1.0;
  const double R = (1.0 - c * c) / denominator;

  const double s = std::sin(std::acos(c));
  double u = 0.0, w = 0.0, cos2beta = 0.0;
  if (!(tolerance < std::fabs(th) && std::fabs(th) < M_PI / 2 && tolerance < th0 && ph <= M_PI)) {
    POLARIZATION_LOG.error(
        "4.1_1431", KIND_CALCULATE,
        strfmt("- Invalid p7 angles : phi_phi_0 : %f theta : %f theta_0 : %f - Date : %s", ph,
               theta, theta0, date));
    status = ERROR;
  } else {
    u = sinTh * s;
    if (std::fabs(u) <= tolerance) {
      POLARIZATION_LOG.error(
          "4.1_1419", KIND_CALCULATE,
          strfmt("sin_beta_prime for seventh point calculation (Nadir view) - Date : %s", date));
      status = ERROR;
    } else {
      w = (cosTh * c + cosTh0) / u;
      if (std::fabs(w) > 1.0) {
        POLARIZATION_LOG.fatal("4.1_1404", KIND_CALCULATE,
                               "sin_beta_prime out of range in calculating seventh point");
        if (status != ERROR) status = WARNING;
      } else {
        angle = to_single(w >= 0.0 ? M_PI - std::asin(w) : -std::asin(w));
        cos2beta = 1.0 - 2.0 * w * w;
      }
    }
  }
  if (status == WARNING) return status;

  const double polarisation = R * cos2beta;
  P = to_single(polarisation);
  seventhPoint = to_single(1.0 - (polarisation + 1.0) / 2.0);
  if (status != SUCCESS) return status;

  const double dc[3] = {sinTh0 * cosTh + cosTh0 * sinTh * cosPh,  // th0
                        cosTh0 * sinTh + sinTh0 * cosTh * cosPh,  // th
                        -sinTh0 * sinTh * sinPh};                 // phi
  const double dRdc = -2.0 * c * (gamma + 2.0) / (denominator * denominator);
  const double dRdgamma = -(1.0 - c * c) / (denominator * denominator);
  double ds[3], dn[3], du[3];
  for (int x = 0; x < 3; ++x) ds[x] = -(c / s) * dc[x];
  dn[0] = cosTh * dc[0] - sinTh0;
  du[0] = sinTh * ds[0];
  dn[1] = cosTh * dc[1] - sinTh * c;
  du[1] = cosTh * s + sinTh * ds[1];
  dn[2] = cosTh * dc[2];
  du[2] = sinTh * ds[2];
  const double sigmaAngle = 0.1 * DEGREES_TO_RADIANS;
  double sum = 0.0;
  for (int x = 0; x < 3; ++x) {
    const double dw = (dn[x] - w * du[x]) / u;
    const double dP = dRdc * dc[x] * cos2beta - 4.0 * R * w * dw;
    const double term = 0.5 * dP * sigmaAngle;
    sum += term * term;
  }
  const double sigmaGamma = 0.1 * delta / ((1.0 - delta) * (1.0 - delta));
  const double termGamma = 0.5 * dRdgamma * cos2beta * sigmaGamma;
  sum += termGamma * termGamma;
  error = to_single(std::sqrt(sum));
  return status;
}

float PolarizationC__Calculate_p7(const SeventhPointGeometry& geometry, float& error, float& angle,
                                  FunctionStatus& status, const char* date) {
  status = SUCCESS;
  error = 0.0f;
  angle = 0.0f;
  float P[3] = {0.0f, 0.0f, 0.0f};
  bool failed = false;
  for (int k = 0; k < 3 && !failed; ++k) {
    if (geometry.DarknessFlag[k] != 0) {
      POLARIZATION_LOG.warning(
          "4.1_1233", KIND_CALCULATE,
          strfmt("Seventh point - possibly twilight flag set - too dark - Date : %s", date));
      failed = true;
      break;
    }
    float point = 0.0f, pointAngle = 0.0f;
    const FunctionStatus pointStatus = PolarizationC__SeventhPoint(
        geometry.LoS_Zenith[k], geometry.SunZenith[k], geometry.RelativeAzimuth[k], 0.032f, point,
        error, pointAngle, P[k], 1e-10f, date);
    if (k == 1) angle = pointAngle;
    if (pointStatus != SUCCESS) failed = true;
  }
  if (failed) {
    status = ERROR;
    return POLARIZATION_INVALID;
  }
  const float x = (0.5f * P[0] + P[1] + 0.5f * P[2]) / 2.0f;
  return 1.0f - (x + 1.0f) / 2.0f;
}

FunctionStatus PolarizationC__AdjustGeometry(float a, float b, float c, float r, float h1,
                                             float tolerance, float h2, float& adjustedZenith,
                                             float& zenith, float& azimuth, int& flag,
                                             int& belowHorizon) {
  adjustedZenith = zenith = azimuth = 0.0f;
  flag = belowHorizon = 0;
  double A = std::fabs(a);
  double B = b;
  double C = c;
  if (C > 180.0)
    C -= 360.0;
  else if (C < -180.0)
    C += 360.0;
  if (B <= tolerance) B = 0.0;
  if (A <= tolerance) A = 0.0;
  int situation = (A == 0.0 ? 1 : 0) + (B == 0.0 ? 2 : 0);

  double dA = 0.0;
  if (situation != 1) {
    dA = std::asin((static_cast<double>(r) + h1) / (static_cast<double>(r) + h2) *
                   std::sin(A * DEGREES_TO_RADIANS)) *
             RADIANS_TO_DEGREES -
         A;
    adjustedZenith = to_single(A + dA);
  }

  const double sinB = std::sin(B * DEGREES_TO_RADIANS), cosB = std::cos(B * DEGREES_TO_RADIANS);
  const double sinC = std::sin(C * DEGREES_TO_RADIANS), cosC = std::cos(C * DEGREES_TO_RADIANS);
  const double sinDA = std::sin(dA * DEGREES_TO_RADIANS), cosDA = std::cos(dA * DEGREES_TO_RADIANS);
  double E = 0.0;
  if (situation == 0) {
    if (std::fabs(C) <= tolerance) {
      if (std::fabs(dA - B) < tolerance)
        situation = 2;
      else if (dA < B)
        E = 0.0;
      else if (dA > B)
        E = 180.0;
    } else if (std::fabs(C) >= 180.0 - tolerance) {
      E = 180.0;
    } else {
      const double N = sinB * sinC;
      const double D = sinB * cosDA * cosC - cosB * sinDA;
      if (std::fabs(D) <= tolerance) {
        E = C < 0.0 ? -90.0 : 90.0;
      } else {
        E = std::atan(N / D) * RADIANS_TO_DEGREES;
        if (C > 0.0 && E < 0.0)
          E += 180.0;
        else if (C < 0.0 && E > 0.0)
          E -= 180.0;
      }
    }
  } else if (situation == 2) {
    if (dA > tolerance) {
      situation = 0;
      E = 180.0;
    }
  }

  double Z = 0.0;
  switch (situation) {
    case 0: Z = std::acos(cosB * cosDA + sinB * sinDA * cosC) * RADIANS_TO_DEGREES; break;
    case 1:
      Z = B;
      flag = 1;
      break;
    case 2: Z = dA; break;
    default:
      Z = 0.0;
      flag = 1;
      break;
  }
  zenith = to_single(Z);
  azimuth = to_single(E);
  const double horizon =
      90.0 + std::acos(1.0 / (static_cast<double>(h2) / r + 1.0)) * RADIANS_TO_DEGREES;
  belowHorizon = Z >= horizon ? 1 : 0;
  return SUCCESS;
}
