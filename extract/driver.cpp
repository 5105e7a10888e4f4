#include "extract/driver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "calibration/quality_assurance.h"
#include "extract/extract_header.h"
#include "extract/extraction_loop.h"
#include "extract/listings.h"
#include "extract/options.h"
#include "extract/out_of_memory.h"
#include "extract/output_file.h"
#include "extract/selection.h"
#include "product/level_1_product.h"
#include "support/file_util.h"
#include "support/log.h"
#include "support/text.h"

namespace {

constexpr LogSite CONFIG_LOG{LOG_LEVEL_0_TO_1, "Config"};
constexpr LogSite CONFIG_EXTRACT_LOG{LOG_EXTRACT_DATA, "Config"};

// Opens a side file and writes the extract header into it.
FunctionStatus openSideFile(Config* config, const std::string& name, const char* mode,
                            FILE** stream, const char* openId, const char* headerId) {
  *stream = OutputFile__open(config, name.c_str(), mode);
  if (!*stream) {
    CONFIG_LOG.fatal(openId, KIND_OPEN, strfmt("output file '%s'", name.c_str()),
                     "permissions and try again");
    return FATAL;
  }
  if (Filter__writeExtractHeader(config, *stream, config->ProductType) != SUCCESS) {
    CONFIG_LOG.fatal(headerId, KIND_WRITE, "Extract Header in extract level 1 product");
    return FATAL;
  }
  return SUCCESS;
}

FunctionStatus closeSideFile(FILE** stream, const std::string& name, const char* messageId) {
  if (!*stream) return SUCCESS;
  const FunctionStatus closed = OutputFile__close(*stream);
  *stream = nullptr;
  if (closed != SUCCESS) {
    CONFIG_LOG.fatal(messageId, KIND_CLOSE, strfmt("file '%s'", name.c_str()));
    return FATAL;
  }
  return SUCCESS;
}

// A pipe, a socket or a character device cannot be positioned.
bool cannotBePositioned(mode_t mode) { return S_ISFIFO(mode) || S_ISSOCK(mode) || S_ISCHR(mode); }

// The product opened for binary reading, or null. The open does not wait,
// in case the name has turned into a FIFO since its type was looked at;
// positionable tells whether the file found is one that can be read.
FILE* openProduct(const char* name, bool* positionable) {
  *positionable = true;
  const int fd = open(name, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) == 0 && cannotBePositioned(st.st_mode)) {
    *positionable = false;
    close(fd);
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FILE* f = fdopen(fd, "rb");
  if (!f) close(fd);
  return f;
}

FunctionStatus sizeNotFound() {
  CONFIG_LOG.fatal("5.7__726", KIND_NONE, "Error getting file size of Level 1 Product");
  return FATAL;
}

}  // namespace

FunctionStatus Config__openLevel_1_ProductStream(Config* config) {
  // The type is looked at first: the open of a FIFO would wait for a writer,
  // and that of a socket fail as if the file were missing.
  struct stat st;
  if (stat(config->inputFilename, &st) == 0 && cannotBePositioned(st.st_mode))
    return sizeNotFound();
  bool positionable = true;
  config->Level_1_ProductStream = openProduct(config->inputFilename, &positionable);
  if (!positionable) return sizeNotFound();
  if (!config->Level_1_ProductStream) {
    CONFIG_LOG.fatal("5.7__719", KIND_OPEN, strfmt("input file '%s'", config->inputFilename),
                     "permissions and try again");
    return FATAL;
  }
  if (File__getSize(config->Level_1_ProductStream, &config->ProductSize) != SUCCESS)
    return sizeNotFound();
  return SUCCESS;
}

FunctionStatus Config__getXcdFilename(const Config* config, std::string* name) {
  const char* ext = nullptr;
  switch (config->ProductType) {
    case PRODUCT_EARTHSHINE: ext = "pcd"; break;
    case PRODUCT_SUN: ext = "scd"; break;
    case PRODUCT_MOON: ext = "mcd"; break;
    default: return CONFIG_EXTRACT_LOG.fatal("5.7__2702", KIND_NONE, "illegal product type");
  }
  *name = strfmt("%s.%s", config->outputFilename, ext);
  return SUCCESS;
}

namespace {

// Side-file names of a run, for their close lines.
struct SideFiles {
  // A name stays empty when its file is not requested; closeSideFile then returns before using it.
  std::string qa, fcd, xcd;
};

// Steps 1 to 3: the product opened and its static part read.
FunctionStatus readProduct(Config* config, Level_1_Product* product, int convert) {
  if (Config__openLevel_1_ProductStream(config) != SUCCESS) {
    CONFIG_LOG.fatal("5.7__1221", KIND_READ, "Error reading level 1 product");
    return FATAL;
  }
  if (Level_1_Product__readStatic(product, config->Level_1_ProductStream, convert) != SUCCESS) {
    CONFIG_LOG.fatal("5.7__1235", KIND_READ, " PIR, FSR1, SPH1, FCD from Level 1 Product");
    return FATAL;
  }
  return SUCCESS;
}

// The side files are complete up to here before any selection is made, so
// they remain even when the work then fails.
FunctionStatus openSideFiles(Config* config, const Level_1_Product* product, SideFiles* names) {
  config->QA_Stream = nullptr;
  if (config->qaInfoFlag) {
    names->qa = strfmt("%s.%s", config->outputFilename, "qa1");
    if (openSideFile(config, names->qa, "w", &config->QA_Stream, "5.7__1258", "5.7__1270") !=
        SUCCESS)
      return FATAL;
    QA__WriteSpectral(config->QA_Stream, &product->FCD);
  }
  config->FCD_DumpStream = nullptr;
  config->xCD_DumpStream = nullptr;
  if (config->calFileFlag) {
    names->fcd = strfmt("%s.%s", config->outputFilename, "fcd");
    if (openSideFile(config, names->fcd, "wb", &config->FCD_DumpStream, "5.7__1302", "5.7__1314") !=
        SUCCESS)
      return FATAL;
    FCD__show(&product->FCD, config->FCD_DumpStream, 0);
    // The parser never lets -w come with a listing, so the type is one of
    // the three spectra here.
    Config__getXcdFilename(config, &names->xcd);
    if (openSideFile(config, names->xcd, "wb", &config->xCD_DumpStream, "5.7__1335", "5.7__1347") !=
        SUCCESS)
      return FATAL;
  }
  return SUCCESS;
}

// Selection in the region of the type (0, 1 or 2) with the extraction loop
// after it.
FunctionStatus extractSpectra(Config* config, Level_1_Product* product, int type, int convert,
                              LoopFlags flags) {
  // Per type: the ids of the selection and extraction failure lines.
  struct Lines {
    const char* selectionId;
    const char* extractionId;
    const char* extractionText;
  };
  const Lines lines[3] = {
      {"5.7__1401", "5.7__1413", "Extract Product"},
      {"5.7__1431", "5.7__1443", "Sun Product"},
      {"5.7__1461", "5.7__1474", "Moon Product"},
  };
  const Lines& l = lines[type];
  const FSR1& fsr = product->FSR1;
  const ProductRegion r = Level_1_Product__region(&fsr, type);
  // A region without records (WARNING) fails the run like a failed
  // selection.
  if (Config__init(config, type, r.readTime, r.start, r.count, r.recordSize,
                   Level_1_Product__bandDataStart(&fsr), fsr.NoOfBDR_Rec, fsr.BDR_Rec_Size,
                   convert) != SUCCESS) {
    CONFIG_LOG.fatal(l.selectionId, KIND_NONE,
                     "Cannot find the required pixel range in the level 1 product");
    return FATAL;
  }
  if (Config__extractSpectra(config, product, convert, &flags) != SUCCESS) {
    CONFIG_LOG.fatal(l.extractionId, KIND_WRITE, l.extractionText);
    return FATAL;
  }
  return SUCCESS;
}

FunctionStatus geolocationListing(Config* config, Level_1_Product* product, int convert) {
  const FSR1& fsr = product->FSR1;
  const ProductRegion r = Level_1_Product__region(&fsr, PRODUCT_EARTHSHINE);
  if (Config__init(config, PRODUCT_EARTHSHINE, r.readTime, r.start, r.count, r.recordSize,
                   Level_1_Product__bandDataStart(&fsr), fsr.NoOfBDR_Rec, fsr.BDR_Rec_Size,
                   convert) != SUCCESS) {
    CONFIG_LOG.fatal("5.7__1507", KIND_NONE,
                     "Cannot find the required pixel range in the level 1 product");
    return FATAL;
  }
  if (Config__extractGLRInfoShow(stdout, config, &product->SPH1, PRODUCT_EARTHSHINE, convert) !=
      SUCCESS) {
    CONFIG_LOG.fatal("5.7__1519", KIND_WRITE, "Geolocation INFO of Extract Level 1 Product");
    return FATAL;
  }
  return SUCCESS;
}

FunctionStatus work(Config* config, Level_1_Product* product, int type, int convert,
                    LoopFlags flags) {
  switch (type) {
    case PRODUCT_EARTHSHINE:
    case PRODUCT_SUN:
    case PRODUCT_MOON: return extractSpectra(config, product, type, convert, flags);
    case PRODUCT_INFO:
      if (Level_1_Product__showExtractInfo(product, stdout, config->Level_1_ProductStream,
                                           convert) != SUCCESS) {
        CONFIG_LOG.fatal("5.7__1489", KIND_WRITE, "INFO of Extract Level 1 Product");
        return FATAL;
      }
      return SUCCESS;
    case PRODUCT_GEOLOCATION: return geolocationListing(config, product, convert);
    default: return SUCCESS;  // no work
  }
}

FunctionStatus extractProduct(Config* config, int convert, LoopFlags flags) {
  // The product and its counted arrays belong to the driver from its
  // reading to the end of the run.
  Level_1_ProductPtr product(Level_1_Product__new());
  if (!product) return FATAL;  // the allocation has written its line
  if (readProduct(config, product.get(), convert) != SUCCESS) return FATAL;
  SideFiles names;
  if (openSideFiles(config, product.get(), &names) != SUCCESS) return FATAL;

  int type = PRODUCT_ILLEGAL;
  if (Filter__getProductType(config, &type) != SUCCESS) {
    CONFIG_LOG.fatal("5.7__1365", KIND_NONE, "undefined extracted product type");
    return FATAL;
  }
  if (work(config, product.get(), type, convert, flags) != SUCCESS) return FATAL;

  if (closeSideFile(&config->FCD_DumpStream, names.fcd, "5.7__1539") != SUCCESS) return FATAL;
  if (closeSideFile(&config->xCD_DumpStream, names.xcd, "5.7__1550") != SUCCESS) return FATAL;
  if (closeSideFile(&config->QA_Stream, names.qa, "5.7__1561") != SUCCESS) return FATAL;
  // Extract data written to standard output must not end truncated in a
  // run that reports success.
  const bool toStandardOutput = type <= PRODUCT_MOON && !config->qaInfoFlag &&
                                config->outputFilename && config->outputFilename[0] == '-';
  if (toStandardOutput && OutputFile__flush(stdout) != SUCCESS) {
    CONFIG_LOG.fatal("5.7__1572", KIND_WRITE, "extract data on standard output");
    return FATAL;
  }
  return SUCCESS;
}

}  // namespace

FunctionStatus Config__extract(Config* config, int convert, LoopFlags flags) {
  // Memory that runs out where no caller looks for it ends the extraction
  // here, as any failure does; each file written so far was closed with its
  // owner on the way up and stays as it is.
  try {
    return extractProduct(config, convert, flags);
  } catch (const std::bad_alloc&) {
    Config__logOutOfMemory();
    return FATAL;
  }
}
