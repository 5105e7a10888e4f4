// skarv: extracts calibrated spectra from a Level 1 product.
#include <cstdio>
#include <new>
#include <string>

#include "extract/config.h"
#include "extract/driver.h"
#include "extract/extract_header.h"
#include "extract/options.h"
#include "extract/out_of_memory.h"
#include "extract/program.h"
#include "support/log.h"
#include "support/status.h"

int main(int argc, char** argv) try {
  Program__holdStandardDescriptors();
  Config__endRunWhenTransformMemoryFails();
  FunctionStatus status = SUCCESS;
  Config* config = Config__new();
  if (!config) return 1;

  if (Filter__parseUserParameters(config, &config->ProductType, argc, argv) != SUCCESS) {
    Config__delete(config);
    return 4;
  }

  // The parser accepted the command line, so argv[0] is there.
  const std::string logName = getBaseName(argv[0]) + ".err";
  if (!Log__Open(logName.c_str(), 1)) {
    Filter__writeORLA_Header(stderr);
    std::fputs("Error while initializing the log file. Start the system again\n", stderr);
    Config__delete(config);
    return 4;
  }

  // The product is never written: neither the log nor standard output may be
  // it, and both are tested before anything goes to them.
  if (Program__logIsTheProduct(config, argv[0], logName)) {
    Log__Close();
    Config__delete(config);
    return 1;
  }
  const bool refused = Program__standardOutputIsTheProduct(config);
  if (!refused) Filter__writeExtractHeader(config, stdout, config->ProductType);

  config->SDR_StartBand = BAND_1A;
  config->SDR_EndBand = BAND_4;
  config->StartBand = BAND_1A;
  config->EndBand = STRAYLIGHT_2A;

  if (refused || Config__extract(config, 1, LOOP_FLAGS_AT_START) != SUCCESS) {
    status = FATAL;
    Program__logFailedRun();
  }

  Log__Close();
  Config__delete(config);
  if (status == SUCCESS) return 0;
  terminateExecution(logName.c_str());
} catch (const std::bad_alloc&) {
  // Memory ran out outside the extraction (which ends such a run itself):
  // the run ends FATAL, with its line when the log is open already.
  Config__logOutOfMemory();
  terminateExecution(Log__Path());
}
