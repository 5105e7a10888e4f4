// Text helpers: formatting into a result that sizes itself, so that no text
// from outside (file names, product texts) can overrun a fixed buffer.
#pragma once

#include <cstdarg>
#include <string>

std::string strfmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string vstrfmt(const char* format, va_list args);
