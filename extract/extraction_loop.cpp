#include "extract/extraction_loop.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "calibration/calibration_sequence.h"
#include "calibration/chain_state.h"
#include "calibration/degradation_parameter.h"
#include "calibration/detector_corrections.h"
#include "calibration/edr.h"
#include "calibration/error_model.h"
#include "calibration/quality_assurance.h"
#include "calibration/sdr.h"
#include "calibration/solar_lines.h"
#include "extract/extract_file.h"
#include "extract/extract_header.h"
#include "extract/out_of_memory.h"
#include "extract/output_file.h"
#include "extract/selection.h"
#include "product/grids.h"
#include "support/log.h"
#include "support/text.h"

namespace {

constexpr LogSite CONFIG_LOG{LOG_LEVEL_0_TO_1, "Config"};
// Buffer of each file the loop opens: the text of a measurement is written
// in large blocks.
constexpr size_t OUTPUT_BUFFER_SIZE = 1 << 20;

// In these modes prepare makes the pass range equal to the measurement range; otherwise a single
// pass handles the run.
bool perMeasurementPasses(const Config* c) { return c->splitFlag || c->noSunFlag || c->albedoFlag; }

// A file the loop opened, with its buffer. A file still open when the loop
// ends early is closed here, before its buffer goes.
struct OutputStream {
  // stdio uses this memory until fclose, so it has to outlive the open file. It is kept after a
  // close and serves the next file as well.
  std::unique_ptr<char[]> buffer;
  FILE* file = nullptr;

  OutputStream() = default;
  // A copy would hold the same FILE and close it a second time.
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;
  ~OutputStream() {
    if (file) fclose(file);
  }

  // Takes an opened file and gives it the buffer. Without memory for the
  // buffer the file keeps its own, smaller one: the text is the same.
  FILE* take(FILE* f) {
    file = f;
    if (!f) return nullptr;
    if (!buffer) buffer.reset(new (std::nothrow) char[OUTPUT_BUFFER_SIZE]);
    if (buffer) setvbuf(f, buffer.get(), _IOFBF, OUTPUT_BUFFER_SIZE);
    return f;
  }
  FunctionStatus close() {
    FILE* f = file;
    file = nullptr;
    return OutputFile__close(f);
  }
};

// The header block is the same for every file of a run: each part is
// formatted once, when it is first needed, and copied into each file.
struct HeaderPart {
  // Tells a part that failed or came out empty from one that has not been tried yet.
  bool made = false;
  std::string text;
  FunctionStatus status = SUCCESS;
};

// A stream whose text collects in a string. When the string cannot grow,
// the write fails and the stream's error indicator is set, so a part cut
// short for want of memory is never taken for a whole one (a memory stream
// of the C library loses such text without a sign).
struct TextSink {
  std::string* text;
  bool outOfMemory = false;
};

ssize_t appendToText(void* cookie, const char* data, size_t size) {
  auto* sink = static_cast<TextSink*>(cookie);
  try {
    sink->text->append(data, size);
  } catch (const std::bad_alloc&) {
    if (!sink->outOfMemory) Config__logOutOfMemory();
    sink->outOfMemory = true;
    return 0;  // nothing taken: the stream notes the error
  }
  return static_cast<ssize_t>(size);
}

template <typename Write>
void makePart(HeaderPart* part, Write write) {
  if (part->made) return;
  part->made = true;
  TextSink sink{&part->text};
  const cookie_io_functions_t io{nullptr, appendToText, nullptr, nullptr};
  FILE* memory = fopencookie(&sink, "w", io);
  if (!memory) {
    Config__logOutOfMemory();
    part->status = FATAL;
    return;
  }
  part->status = write(memory);
  const bool failed = ferror(memory) != 0;
  if (fclose(memory) != 0 || failed || sink.outOfMemory) part->status = FATAL;
}

// The line a part's own writer gives when the stream refuses its text.
struct WriterLine {
  LogSite site;  // no module: the part has no writer of its own
  const char* messageId;
  const char* description;
};
constexpr WriterLine NO_WRITER_LINE{{LOG_EXTRACT_DATA, nullptr}, nullptr, nullptr};
constexpr WriterLine PIR_LINE{
    {LOG_EXTRACT_DATA, "PIR"}, "5.1__146", "PIR into exract level 1 file"};
constexpr WriterLine TYR_LINE{{LOG_EXTRACT_DATA, "SPH1"}, "5.3__97", "TYR Information"};
constexpr WriterLine SFS_LINE{{LOG_EXTRACT_DATA, "SFS"}, "5.1__75", "SFS into exract level 1 file"};
constexpr WriterLine SDR_LINE{
    {LOG_EXTRACT_DATA, "SDR"}, "5.3__684", "SDR into exract level 1 file"};

FunctionStatus copyPart(const HeaderPart& part, FILE* stream, const WriterLine& writer,
                        const char* messageId, const char* description) {
  fwrite(part.text.data(), 1, part.text.size(), stream);
  if (ferror(stream) && writer.site.module)
    writer.site.fatal(writer.messageId, KIND_WRITE, writer.description);
  if (ferror(stream) || part.status != SUCCESS) {
    CONFIG_LOG.fatal(messageId, KIND_WRITE, description);
    return FATAL;
  }
  return SUCCESS;
}

// Everything of a run that lives from the preparation to the last pass.
struct Run {
  Run(Config* c, Level_1_Product* p, int conv, LoopFlags* f)
      : config(c), product(p), convert(conv), flags(f) {}
  Config* config;
  Level_1_Product* product;
  int convert;
  LoopFlags* flags;
  Grids grids;
  DegradationParameter parameters{};
  ChainState chain{};
  std::unique_ptr<SDR> sdr = std::make_unique<SDR>();
  std::unique_ptr<DetectorRows> wavelengths = std::make_unique<DetectorRows>();
  std::unique_ptr<EDR> edr = std::make_unique<EDR>();
  OutputStream albedoList, sunFile, extract;
  std::string albedoListName, sunFileName, name, mode;
  HeaderPart header, pir, tyr, sfs, solar;

  FCD& fcd() { return product->FCD; }
};

FunctionStatus prepareParameterFile(Run& run) {
  Config* c = run.config;
  const char* path = c->degradation_par_filename.c_str();
  if (c->correctDegradationFlag == 1 &&
      DegradationParameter__new(&run.parameters, path, &c->degradation_par_version) != SUCCESS) {
    CONFIG_LOG.fatal("5.7__1745", KIND_CALCULATE, "Degradation parameters");
    return FATAL;
  }
  if (c->correctDegradationFlag == 1 || c->correct_BSDF_Flag == 1) {
    const FunctionStatus loaded = BSDF__LoadAzimuthCorrectionParameters(
        &run.parameters, path, run.fcd().BSDF, run.product->SPH1.SoftwareVersion);
    if (loaded == FATAL) {
      CONFIG_LOG.fatal("5.4__1745", KIND_READ, "BSDF azimuth dependancy parameters");
      return FATAL;
    }
    if (loaded == ERROR) {
      // The file denies the asymmetric correction: the run goes on without
      // it, and the denial is no failure (a SUCCESS line is not written).
      CONFIG_LOG.message("5.4__1745", SUCCESS, KIND_CALCULATE,
                         "BSDF azimuth dependancy parameters - aymmetric BSDF correction denied");
      c->correct_BSDF_Flag = 0;
    }
  }
  return SUCCESS;
}

FunctionStatus prepare(Run& run) {
  Config* c = run.config;
  Level_1_Product* p = run.product;
  if (perMeasurementPasses(c)) {
    c->FirstMeasPixelFile = c->FirstMeasPixel;
    c->LastMeasPixelFile = c->LastMeasPixel;
  } else {
    c->FirstMeasPixelFile = -1;
    c->LastMeasPixelFile = -1;
  }
  if (Grids__init(&run.grids, &run.fcd()) != SUCCESS) return FATAL;
  if (prepareParameterFile(run) != SUCCESS) return FATAL;
  // A ghost that would mirror outside its row is refused before anything
  // is calibrated or any side file is made.
  if (StrayLight__CheckGhosts(c, &run.fcd().StraylightCharacteristic) != SUCCESS) return FATAL;
  if (SDR__init(run.sdr.get(), run.wavelengths.get(), c, &run.fcd(), &run.parameters) != SUCCESS)
    return FATAL;
  SDR__calculateErrorsAndFlags(run.sdr.get(), c, &run.fcd());
  if (c->calibrationFilter[CAL_FPA] && c->ProductType >= PRODUCT_EARTHSHINE &&
      c->ProductType <= PRODUCT_MOON) {
    // Unchecked: without noise values the measurements get no FPA step.
    Config__getPeltierNoise(c, &p->FSR1, &p->SPH1, &run.fcd(), run.convert);
  }
  if (c->albedoFlag) {
    run.albedoListName = strfmt("%s.afn", c->outputFilename);
    if (!run.albedoList.take(OutputFile__open(c, run.albedoListName.c_str(), "w"))) {
      CONFIG_LOG.fatal("5.7__1818", KIND_OPEN,
                       strfmt("output file '%s'", run.albedoListName.c_str()),
                       "permissions and try again");
      return FATAL;
    }
  }
  if (c->noSunFlag) {
    run.sunFileName = strfmt("%s.sun", c->outputFilename);
    c->Extract_1_MeanSun_ProductStream =
        run.sunFile.take(OutputFile__open(c, run.sunFileName.c_str(), "w"));
    if (!c->Extract_1_MeanSun_ProductStream) {
      CONFIG_LOG.fatal("5.7__1837", KIND_OPEN, strfmt("output file '%s'", run.sunFileName.c_str()),
                       "permissions and try again");
      return FATAL;
    }
  }
  return SUCCESS;
}

FunctionStatus writeSolarParts(Run& run, FILE* stream, const char* sfsId, const char* sfsText,
                               const char* sdrId, const char* sdrText) {
  const Config* c = run.config;
  makePart(&run.sfs, [&](FILE* s) { return SFS__Write(s, c, &run.fcd()); });
  if (copyPart(run.sfs, stream, SFS_LINE, sfsId, sfsText) != SUCCESS) return FATAL;
  makePart(&run.solar, [&](FILE* s) {
    return SDR__write(run.sdr.get(), run.wavelengths.get(), s, c, &run.fcd());
  });
  return copyPart(run.solar, stream, SDR_LINE, sdrId, sdrText);
}

FunctionStatus writeHeaderBlock(Run& run) {
  Config* c = run.config;
  FILE* stream = c->Extract_1_ProductStream;
  makePart(&run.header, [&](FILE* s) { return Filter__writeExtractHeader(c, s, c->ProductType); });
  makePart(&run.pir,
           [&](FILE* s) { return PIR__writeExtractLevel_1_Product(run.product->PIR, s); });
  makePart(&run.tyr, [&](FILE* s) { return SPH1__showTYRInformation(&run.product->SPH1, s); });
  if (copyPart(run.header, stream, NO_WRITER_LINE, "5.7__1923",
               "Extract Header in extract level 1 product") != SUCCESS ||
      copyPart(run.pir, stream, PIR_LINE, "5.7__1938", "PIR in extract level 1 product") !=
          SUCCESS ||
      copyPart(run.tyr, stream, TYR_LINE, "5.7__1953",
               "TYR Information in extract level 1 product") != SUCCESS)
    return FATAL;
  if (!c->noSunFlag)
    return writeSolarParts(run, stream, "5.7__1973", "SFS in extract level 1 product", "5.7__1989",
                           "SDR in extract level 1 product");
  if (!run.flags->solarFileWritten) {
    FILE* sun = c->Extract_1_MeanSun_ProductStream;
    if (copyPart(run.header, sun, NO_WRITER_LINE, "5.7__2007",
                 "Extract Header in extract level 1 sun product") != SUCCESS ||
        writeSolarParts(run, sun, "5.7__2024", "SFS in extract level 1 sun product", "5.7__2043",
                        "SDR in extract level 1 sun product") != SUCCESS)
      return FATAL;
    run.flags->solarFileWritten = 1;
  }
  return SUCCESS;
}

FunctionStatus openPassStream(Run& run) {
  Config* c = run.config;
  if (run.name[0] == '-') {
    c->Extract_1_ProductStream = stdout;
    return SUCCESS;
  }
  FILE* f = run.mode == "r+b" ? OutputFile__openForUpdate(c, run.name.c_str())
                              : OutputFile__open(c, run.name.c_str(), run.mode.c_str());
  c->Extract_1_ProductStream = run.extract.take(f);
  if (!f) {
    CONFIG_LOG.fatal("5.7__1896", KIND_OPEN, strfmt("output file '%s'", run.name.c_str()),
                     "permissions and try again");
    return FATAL;
  }
  return SUCCESS;
}

bool everySelectedBandPresent(const Config* c, const PixelPar& par) {
  // Covers all bands, not just StartBand to EndBand. If no band is selected the result is true.
  for (int b = 0; b < NUMBER_OF_BANDS; ++b)
    if (c->bandself[b] && par.ScienceDataIndex[b] == -1) return false;
  return true;
}

bool insideRectangle(const Config* c, const PixelPar& par) {
  // CheckIfInsideGeolocation takes a PCD, so the geolocation is put into an otherwise zeroed one.
  PCD record{};
  record.GeolocationC = par.GeolocationC;
  return CheckIfInsideGeolocation(&record, c) != 0;
}

// Processes and writes measurement j of the pass.
FunctionStatus measurement(Run& run, int j, GroupLine* line) {
  Config* c = run.config;
  EDR* edr = run.edr.get();
  edr->DR.MeasurementNumber = j;
  if (EDR__process(edr, &run.grids, c, run.product, run.sdr->Irradiance, &run.chain,
                   &run.parameters, run.convert) != SUCCESS) {
    CONFIG_LOG.fatal("5.7__2135", KIND_NONE, "Cannot process EDR in extract level 1 product");
    return FATAL;
  }
  if (!c->regionFlag || insideRectangle(c, edr->PixelPar)) {
    run.flags->groupStart = everySelectedBandPresent(c, edr->PixelPar) ? 1 : 0;
    const bool firstOfRange = j == edr->FirstMeasurement;
    if (!c->qaInfoFlag && (firstOfRange || (c->regionFlag && run.flags->groupLinePending))) {
      if (EPS__Write(c, edr, 0, line) != SUCCESS) {
        CONFIG_LOG.fatal("5.7__2180", KIND_WRITE, "EDR in extract level 1 product");
        return FATAL;
      }
      run.flags->groupLinePending = 0;
    }
    if (EDR__write(edr, &run.grids, c, &run.fcd(), line, &run.chain) != SUCCESS) {
      CONFIG_LOG.fatal("5.7__2205", KIND_WRITE, "EDR in extract level 1 product");
      return FATAL;
    }
  }
  EDR__clearHistory(edr);
  return SUCCESS;
}

FunctionStatus pass(Run& run, int i) {
  Config* c = run.config;
  GroupLine line;
  GroupLine__reset(&line);
  Config__generateOutputFilename(c, i, run.flags, run.albedoList.file, &run.name, &run.mode);
  if (c->qaInfoFlag) {
    // The quality-assurance file takes the place of the extract files.
    if (QA__WriteSun(c, &run.fcd(), run.sdr.get(), run.wavelengths.get(), &run.chain) != SUCCESS) {
      CONFIG_LOG.fatal("5.7__1864", KIND_WRITE, "SDR in extract level 1 product");
      return FATAL;
    }
  } else if (openPassStream(run) != SUCCESS) {
    return FATAL;
  }
  if (!c->albedoFlag || run.flags->headerNeeded) {
    run.flags->headerNeeded = 0;
    if (!c->qaInfoFlag && writeHeaderBlock(run) != SUCCESS) return FATAL;
  }
  EDR* edr = run.edr.get();
  if (EDR__Init(c, i, edr) != SUCCESS) {
    CONFIG_LOG.fatal("5.7__2061", KIND_NONE, "can't initialize EDR");
    return FATAL;
  }
  if (edr->LastMeasurement < edr->FirstMeasurement) {
    if (!perMeasurementPasses(c) && !c->qaInfoFlag && EPS__Write(c, edr, 0, &line) != SUCCESS) {
      CONFIG_LOG.fatal("5.7__2084", KIND_WRITE, "EDR in extract level 1 product");
      return FATAL;
    }
  } else {
    // 64-bit, so that a step up to the largest int never overflows.
    const int64_t step = c->qaInfoFlag && c->qaPixelStep > 0 ? c->qaPixelStep : 1;
    for (int64_t j = edr->FirstMeasurement; j <= edr->LastMeasurement; j += step)
      if (measurement(run, static_cast<int>(j), &line) != SUCCESS) return FATAL;
  }
  if (c->qaInfoFlag) return SUCCESS;
  if (EPS__Write(c, edr, 1, &line) != SUCCESS) {
    CONFIG_LOG.fatal("5.7__2244", KIND_WRITE, "EDR in extract level 1 product");
    return FATAL;
  }
  if (run.name[0] != '-') {
    c->Extract_1_ProductStream = nullptr;
    if (run.extract.close() != SUCCESS) {
      CONFIG_LOG.fatal("5.7__2268", KIND_CLOSE, run.name);
      return FATAL;
    }
  }
  return SUCCESS;
}

FunctionStatus closeSideFile(OutputStream* stream, const std::string& name) {
  if (!stream->file) return SUCCESS;
  if (stream->close() != SUCCESS) {
    CONFIG_LOG.fatal("5.7__2268", KIND_CLOSE, name);
    return FATAL;
  }
  return SUCCESS;
}

}  // namespace

// With outputFilename "orbit" and extension "ext", pass 4 gives "orbit_0005.ext" in the numbered
// modes, and the single pass gives "orbit.ext". Split and no-sun are tested before albedo and win
// over it. In albedo mode groupStart must be set for the first pass, or name would still be empty.
void Config__generateOutputFilename(const Config* config, int pass, LoopFlags* flags,
                                    FILE* albedoList, std::string* name, std::string* mode) {
  const char* out = config->outputFilename;
  if (config->splitFlag || config->noSunFlag) {
    *name = strfmt("%s_%.4d.%s", out, pass + 1, config->ExtractFileExt);
    *mode = "wb";
  } else if (config->albedoFlag && flags->groupStart) {
    *name = strfmt("%s_%.4d.%s", out, pass + 1, config->ExtractFileExt);
    *mode = "wb";
    // Used up here; the next accepted measurement sets it again.
    flags->groupStart = 0;
    flags->headerNeeded = 1;
    if (albedoList) fprintf(albedoList, "%s\n", name->c_str());
  } else if (config->albedoFlag) {
    *mode = "r+b";  // the name stays the previous pass's
    flags->headerNeeded = 0;
  } else {
    *name = strfmt("%s.%s", out, config->ExtractFileExt);
    *mode = "wb";
  }
}

namespace {

FunctionStatus extractSpectra(Run& run) {
  Config* config = run.config;
  if (prepare(run) != SUCCESS) return FATAL;
  const int first = config->FirstMeasPixelFile, last = config->LastMeasPixelFile;
  // The 64-bit counter can step past the largest int, and a last index below the first runs no
  // pass.
  for (int64_t i = first; i <= last; ++i)
    if (pass(run, static_cast<int>(i)) != SUCCESS) return FATAL;
  if (config->correctDegradationFlag == 1) DegradationParameter__delete(&run.parameters);
  // Closed here and not left to the destructor, which would ignore a failing close.
  if (closeSideFile(&run.albedoList, run.albedoListName) != SUCCESS) return FATAL;
  config->Extract_1_MeanSun_ProductStream = nullptr;
  return closeSideFile(&run.sunFile, run.sunFileName);
}

}  // namespace

FunctionStatus Config__extractSpectra(Config* config, Level_1_Product* product, int convert,
                                      LoopFlags* flags) {
  // Files the loop left open on a failure, or when memory ran out on the
  // way, close with the run's objects; the configuration keeps no pointer
  // to them.
  struct ForgetStreams {
    Config* config;
    ~ForgetStreams() {
      if (config->Extract_1_ProductStream != stdout) config->Extract_1_ProductStream = nullptr;
      config->Extract_1_MeanSun_ProductStream = nullptr;
    }
  } forget{config};
  Run run(config, product, convert, flags);
  return extractSpectra(run);
}
