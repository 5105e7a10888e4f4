#include "support/file_util.h"

#include <sys/types.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "support/text.h"

FunctionStatus File__getSize(FILE* stream, off_t* size) {
  *size = -1;
  const off_t here = ftello(stream);
  if (fseeko(stream, 0, SEEK_END) != 0) return FATAL;
  *size = ftello(stream);
  if (fseeko(stream, here, SEEK_SET) != 0) return FATAL;
  return SUCCESS;
}

int File__moreData(FILE* stream) {
  const int c = std::fgetc(stream);
  if (c == EOF) return 0;
  std::ungetc(c, stream);
  return 1;
}

FunctionStatus File__findString(FILE* stream, const char* text) {
  std::rewind(stream);
  char line[256];
  while (std::fgets(line, sizeof line, stream) != nullptr) {
    if (strcasecmp(line, text) == 0) return SUCCESS;
  }
  return ERROR;
}

FunctionStatus File__readUntilNextLine(FILE* stream) {
  char piece[81];
  while (std::fgets(piece, sizeof piece, stream) != nullptr) {
    if (std::strlen(piece) != 80) break;
  }
  if (std::feof(stream) || std::ferror(stream)) return ERROR;
  return SUCCESS;
}

namespace {

// Reads the next whitespace-separated number token the way the scanf
// conversions would see it: the longest prefix of number characters, with
// the first other character left in the stream.
bool readToken(FILE* stream, bool floating, std::string& token) {
  token.clear();
  int c;
  do {
    c = std::fgetc(stream);
  } while (c != EOF && std::isspace(c));
  bool digits = false, dot = false, exponent = false;
  while (c != EOF && token.size() < 64) {
    const char ch = static_cast<char>(c);
    const bool signAllowed =
        token.empty() || (floating && exponent && (token.back() == 'e' || token.back() == 'E'));
    if ((ch == '+' || ch == '-') && signAllowed) {
    } else if (std::isdigit(c)) {
      digits = true;
    } else if (floating && ch == '.' && !dot && !exponent) {
      dot = true;
    } else if (floating && (ch == 'e' || ch == 'E') && digits && !exponent) {
      exponent = true;
    } else {
      break;
    }
    token.push_back(ch);
    c = std::fgetc(stream);
  }
  if (c != EOF) std::ungetc(c, stream);
  return digits;
}

// Integer readers: a value outside the element type ends the reading like a
// value that cannot be read, instead of a conversion without defined result.
template <typename T>
bool readInteger(FILE* stream, T& value) {
  std::string token;
  if (!readToken(stream, false, token)) return false;
  errno = 0;
  char* end = nullptr;
  if constexpr (std::is_signed_v<T>) {
    const long long v = std::strtoll(token.c_str(), &end, 10);
    if (errno == ERANGE || *end != '\0' || v < std::numeric_limits<T>::min() ||
        v > std::numeric_limits<T>::max())
      return false;
    value = static_cast<T>(v);
  } else {
    if (token[0] == '-') return false;
    const unsigned long long v = std::strtoull(token.c_str(), &end, 10);
    if (errno == ERANGE || *end != '\0' || v > std::numeric_limits<T>::max()) return false;
    value = static_cast<T>(v);
  }
  return true;
}

bool readFloat(FILE* stream, float& value) {
  std::string token;
  if (!readToken(stream, true, token)) return false;
  char* end = nullptr;
  errno = 0;
  const float v = std::strtof(token.c_str(), &end);
  // A value too small for a normal float is rounded (subnormal or zero) and
  // kept; only one too large for any float ends the reading.
  if (end == token.c_str() || *end != '\0' || std::isinf(v)) return false;
  value = v;
  return true;
}

template <typename T, typename Reader>
FunctionStatus readArray(FILE* stream, int capacity, int* count, T* values, Reader read) {
  *count = 0;
  while (!std::feof(stream) && !std::ferror(stream)) {
    T v{};
    if (!read(stream, v)) break;
    if (*count >= capacity) break;  // the value read past a full array is dropped
    values[(*count)++] = v;
  }
  if (std::ferror(stream)) return ERROR;
  return *count == capacity ? SUCCESS : WARNING;
}

}  // namespace

FunctionStatus File__readArrayUnsignedShort(FILE* stream, int capacity, int* count,
                                            uint16_t* values) {
  return readArray(stream, capacity, count, values, readInteger<uint16_t>);
}
FunctionStatus File__readArrayShort(FILE* stream, int capacity, int* count, int16_t* values) {
  return readArray(stream, capacity, count, values, readInteger<int16_t>);
}
// The long members read 32-bit values, the size of the stored fields, on
// hosts of any long size.
FunctionStatus File__readArrayUnsignedLong(FILE* stream, int capacity, int* count,
                                           uint32_t* values) {
  return readArray(stream, capacity, count, values, readInteger<uint32_t>);
}
FunctionStatus File__readArrayLong(FILE* stream, int capacity, int* count, int32_t* values) {
  return readArray(stream, capacity, count, values, readInteger<int32_t>);
}
FunctionStatus File__ReadArrayFloat(FILE* stream, int capacity, int* count, float* values) {
  return readArray(stream, capacity, count, values, readFloat);
}

int count_words_in_string(const char* text) {
  if (text == nullptr) return 0;
  int words = 0;
  bool inWord = false;
  for (const char* p = text; *p; ++p) {
    const bool blank = (*p == ' ' || *p == '\t');
    if (!blank && !inWord) ++words;
    inWord = !blank;
  }
  return words;
}

// Truncation in floating point: no integer conversion that a large quotient
// could overflow.
float round_f(float x, float step) { return step * std::trunc((x + step / 2.0f) / step); }
double round_d(double x, double step) { return step * std::trunc((x + step / 2.0) / step); }

const char* AbsolutePath(int type, const char* directory, const char* file) {
  static std::string AbsPath;
  static bool looked = false;
  static std::string AbsFile;
  if (!looked) {
    const char* env = std::getenv(TARN_ENVIRONMENT_NAME);
    AbsPath = env ? env : TARN_STATIC_PATH;
    looked = true;
  }
  const char* sub = nullptr;
  switch (type) {
    case 0: sub = TARN_LEVEL_0_1_SUBDIR; break;
    case 1: sub = TARN_LEVEL_1_2_SUBDIR; break;
    case 2: sub = TARN_MIRK_SUBDIR; break;
    default: break;
  }
  if (directory == nullptr || sub == nullptr) {
    AbsFile = AbsPath;
  } else {
    AbsFile = strfmt(ABS_FILE_FMT, AbsPath.c_str(), sub, directory, file ? file : "");
  }
  return AbsFile.c_str();
}
