// Number formatting for the large text outputs: the printf conversions
// "%W.Pf", "%0W.Pf", "%W.Pe", "%0W.Pe", "%Wd", "%0Wd" and "%Ws" without a
// format string to parse per call. The digits come from std::to_chars, which
// rounds correctly like glibc's printf, or, for the usual precisions and
// magnitudes, from a quicker scaling whose rounding is taken only where it is
// certain to be the exact value's; so every result is byte for byte what
// snprintf gives for the same conversion: "-0.0000" for -0.0, three-digit
// exponents, "inf", "-inf", "nan" and "-nan" padded with blanks even where
// the 0 flag asks for zeros.
//
// TextOut gathers the converted text for a stream and hands it over in
// large pieces, which saves the stream's locking per line.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>

// How a conversion shorter than its width is filled: blanks before it, or
// (the 0 flag) zeros after its sign.
enum class Pad { Blanks, Zeros };

// The widest precision and width the conversions take.
constexpr int NumberText_maxPrecision = 17;
constexpr int NumberText_maxWidth = 64;

// Room that one conversion may need: sign, the 309 integer digits of the
// largest double, point and digits after it.
constexpr size_t NumberText_maxLength = 1 + 309 + 1 + NumberText_maxPrecision;

// Each writes one conversion at out, which must have room for
// NumberText_maxLength characters, and returns the end of what it wrote (no
// terminator). Widths above NumberText_maxWidth and precisions above
// NumberText_maxPrecision are taken as those limits.
char* formatFixed(char* out, double value, int width, int precision, Pad pad);     // %f
char* formatExponent(char* out, double value, int width, int precision, Pad pad);  // %e
char* formatInteger(char* out, long value, int width, Pad pad);                    // %d, %ld, %hd

// One pixel line of the spectra, "%08.4f %011.5e %011.5e %011.5e %01d\n" of
// the wavelength, the value, its two errors and the flag, in one pass with
// the conversions fixed; out must have room for NumberText_pixelLineRoom
// characters. Returns the end of the line (no terminator).
char* formatPixelLine(char* out, float wavelength, float value, float error1, float error2,
                      int flag);
// The line has at most 45 + 3 * 13 + 13 characters (the widest float in
// "%08.4f" has 39 digits before the point); each of its conversions may need
// the room of one beyond where it starts.
constexpr size_t NumberText_pixelLineRoom = 2 * NumberText_maxLength;

// Text gathered for one stream. Start it on the stream, append the pieces of
// the lines, and flush it before testing the stream's error indicator and
// before anything else writes to the stream.
constexpr size_t TextOut_capacity = 16384;
struct TextOut {
  FILE* stream;
  size_t length;
  char text[TextOut_capacity];
};

inline void TextOut__start(TextOut* out, FILE* stream) {
  out->stream = stream;
  out->length = 0;
}

// Hands the gathered text to the stream; a failure shows in its error
// indicator.
void TextOut__flush(TextOut* out);

// Room for one more conversion, flushing when there is too little.
inline char* TextOut__room(TextOut* out) {
  if (TextOut_capacity - out->length < NumberText_maxLength) TextOut__flush(out);
  return out->text + out->length;
}

inline void TextOut__fixed(TextOut* out, double value, int width, int precision, Pad pad) {
  out->length = formatFixed(TextOut__room(out), value, width, precision, pad) - out->text;
}

inline void TextOut__exponent(TextOut* out, double value, int width, int precision, Pad pad) {
  out->length = formatExponent(TextOut__room(out), value, width, precision, pad) - out->text;
}

inline void TextOut__integer(TextOut* out, long value, int width, Pad pad) {
  out->length = formatInteger(TextOut__room(out), value, width, pad) - out->text;
}

inline void TextOut__char(TextOut* out, char c) {
  if (out->length == TextOut_capacity) TextOut__flush(out);
  out->text[out->length++] = c;
}

// One pixel line of the extract file, "%08.4f %011.5e %011.5e %011.5e %01d\n":
// wavelength, value, its two errors and the pixel flag.
inline void TextOut__pixelLine(TextOut* out, float wavelength, float value, float error1,
                               float error2, int flag) {
  if (TextOut_capacity - out->length < NumberText_pixelLineRoom) TextOut__flush(out);
  out->length =
      formatPixelLine(out->text + out->length, wavelength, value, error1, error2, flag) - out->text;
}

// "%Ws": the text, with blanks before it up to width characters.
void TextOut__text(TextOut* out, const char* text, int width = 0);
