// Fast Fourier transforms and FFT convolution on 1-based double vectors.
// Complex values are interleaved: element k has its real part at 2k - 1 and
// its imaginary part at 2k. The forward transform is
// H(k) = sum over j of h(j) * exp(2 pi i j k / N); neither direction is
// normalised.
#pragma once

#include <cstdint>

#include "numeric/matrix.h"
#include "support/status.h"

// In-place complex FFT of nn points (a power of 2): isign 1 forward, -1
// inverse (the inverse returns nn times the data).
void four1(Vector data, int16_t nn, int isign);

// FFT of the 2n real values data[1..2n]: isign 1 gives the half spectrum
// with the real parts of the first and last frequencies packed into
// data[1] and data[2]; any other isign inverts it (times n).
void realft(Vector data, int16_t n, int isign);

// FFTs fft1[1..2n] and fft2[1..2n] of the real arrays data1 and data2
// [1..n] with one complex transform.
void twofft(Vector data1, Vector data2, Vector fft1, Vector fft2, int16_t n);

// Circular convolution (isign 1) or deconvolution (isign -1) of data[1..n]
// (n a power of 2) with the response of m points (m odd) stored in
// wrap-around order in respns[1..m]; respns needs n places and is used as
// work space. The result is in ans[1..n]; ans needs 2n places.
void convlv(Vector data, int16_t n, Vector respns, int16_t m, int isign, Vector ans,
            FunctionStatus& status);
