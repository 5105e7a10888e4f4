// Fuzz target: the fuzzed bytes as a Level 1 product file, read as the
// program reads it before any extraction: the static part, the product
// information listing, the selection of every product type under a few
// option sets and the geolocation listing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "extract/config.h"
#include "extract/listings.h"
#include "extract/options.h"
#include "extract/selection.h"
#include "fuzz/scratch.h"
#include "product/level_1_product.h"
#include "support/file_util.h"

namespace {

// The option words before the input name. The times and ranges fit the seed
// products (earthshine from 10:00:00 on 15 January 2003, 1.5 s apart; sun
// from 09:00:00, moon from 08:00:00, 60 s apart), so that the mutations of
// the product meet every way of selecting.
const std::vector<std::vector<const char*>> OPTION_SETS = {
    {"-g"},
    {"-g", "-p", "2", "3"},
    {"-g", "-t", "15-JAN-2003_10:00:01", "15-JAN-2003_10:00:07.5"},
    {"-g", "-r", "-90", "-180", "90", "180"},
    {"-a"},
    {"-a", "-p", "2", "6"},
    {"-a", "-t", "15-JAN-2003_09:59:00", "15-JAN-2003_10:00:09"},
    {"-p", "1", "6", "-r", "-60", "0", "60", "360"},
    {"-t", "15-JAN-2003_10:00:03", "15-JAN-2003_10:01:00", "-r", "80", "-20", "-80", "200"},
    {"-s"},
    {"-s", "-p", "1", "2"},
    {"-s", "-t", "15-JAN-2003_09:00:30", "15-JAN-2003_09:02:00"},
    {"-m", "-p", "2", "9"},
    {"-m", "-t", "15-JAN-2003_07:00:00", "15-JAN-2003_08:00:59"},
};

// The selection (and, for -g, the listing) of one option set, as the driver
// makes it: the region of the product type, its records found and selected.
void select(const std::vector<const char*>& options, const Level_1_Product& product,
            const std::string& productName, FILE* stream, off_t productSize) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("skarv"));
  for (const char* word : options) argv.push_back(const_cast<char*>(word));
  argv.push_back(const_cast<char*>(productName.c_str()));
  argv.push_back(const_cast<char*>("out"));
  ConfigPtr config(Config__new());
  if (!config) std::abort();
  int type = PRODUCT_ILLEGAL;
  // The listings take no output name: the last word is left over.
  const int argc = static_cast<int>(argv.size()) - (options[0][1] == 'g' ? 1 : 0);
  argv.push_back(nullptr);
  if (Filter__parseUserParameters(config.get(), &config->ProductType, argc, argv.data()) !=
          SUCCESS ||
      Filter__getProductType(config.get(), &type) != SUCCESS) {
    std::fputs("fuzz_product: an option set of the target is refused\n", stderr);
    std::abort();
  }
  // The stream of the static read, as the driver keeps it for the whole run.
  config->Level_1_ProductStream = stream;
  config->ProductSize = productSize;

  const FSR1& fsr = product.FSR1;
  const int regionType = type == PRODUCT_GEOLOCATION ? PRODUCT_EARTHSHINE : type;
  const ProductRegion r = Level_1_Product__region(&fsr, regionType);
  if (Config__init(config.get(), regionType, r.readTime, r.start, r.count, r.recordSize,
                   Level_1_Product__bandDataStart(&fsr), fsr.NoOfBDR_Rec, fsr.BDR_Rec_Size,
                   1) == SUCCESS &&
      type == PRODUCT_GEOLOCATION)
    Config__extractGLRInfoShow(fuzz::sink(), config.get(), &product.SPH1, PRODUCT_EARTHSHINE, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string productName = fuzz::scratchPath("product.l1");
  fuzz::writeFile(productName, data, size);
  fuzz::InputLog log;

  Level_1_ProductPtr product(Level_1_Product__new());
  if (!product) std::abort();
  FILE* stream = std::fopen(productName.c_str(), "rb");
  if (!stream) std::abort();
  off_t productSize = 0;
  if (File__getSize(stream, &productSize) != SUCCESS) std::abort();
  if (Level_1_Product__readStatic(product.get(), stream, 1) == SUCCESS) {
    Level_1_Product__showExtractInfo(product.get(), fuzz::sink(), stream, 1);
    for (const auto& options : OPTION_SETS)
      select(options, *product, productName, stream, productSize);
  }
  std::fclose(stream);
  return 0;
}
