// The log capture of the tests lives in one place.
#pragma once

#include "tests/common/log_capture.h"
