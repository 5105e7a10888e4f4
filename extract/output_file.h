// Output and side files of a run.
#pragma once

#include <cstdio>

#include "extract/config.h"
#include "support/status.h"

// Opens name for writing with mode ("w" or "wb"), as fopen would, but never
// the file that is the open product: a run must not truncate its own input.
// Null when the file cannot be opened or is the product.
FILE* OutputFile__open(const Config* config, const char* name, const char* mode);

// Opens an existing name for update ("r+b") positioned at its end, so that
// new content goes after what is there while earlier bytes can still be
// rewritten in place; never the product. Null when it cannot be opened.
FILE* OutputFile__openForUpdate(const Config* config, const char* name);

// Whether the open descriptor fd is the product: the same file as the open
// product stream or, before the product is opened, as the file its name
// leads to. False when either cannot be looked at.
bool OutputFile__isProduct(const Config* config, int fd);

// Closes a stream that was written: SUCCESS only when every write reached
// the file and the close succeeded.
FunctionStatus OutputFile__close(FILE* stream);

// Flushes a stream that stays open (standard output): SUCCESS only when
// every write so far reached its destination.
FunctionStatus OutputFile__flush(FILE* stream);
