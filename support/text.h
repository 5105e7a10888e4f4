// Text helpers: formatting into a result that sizes itself, so that no text
// from outside (file names, product texts) can overrun a fixed buffer.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

std::string strfmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string vstrfmt(const char* format, va_list args);

// Fills a field of `length` characters with text[from ..]: the characters up
// to the text's terminator, then blanks. A short or absent text is padded, so
// the copy never reads past the end of what the caller gave.
void copyBlankPadded(char* field, size_t length, const char* text, size_t from = 0);
