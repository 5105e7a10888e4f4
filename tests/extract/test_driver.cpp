// The extraction driver on products of the test builder: the static read,
// the side files, the dispatch and the teardown.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "expected_texts.h"
#include "extract/config.h"
#include "extract/driver.h"
#include "extract/output_file.h"
#include "run_program.h"
#include "tests/common/log_capture.h"
#include "tests/testsupport/product_builder.h"
#include "tests/testsupport/spectral_sets.h"

namespace fs = std::filesystem;

namespace {

// Runs the program in a temporary folder on a built product and compares its exit code, standard
// output, log and files with fixed texts; later tests call the driver and the output file
// functions directly. The product holds no measurement records, so a run that gets past the static
// read and the side files still ends at the selection with exit code 1. What such a run leaves
// behind shows the order of the driver's steps. P is the program name that goes first in each
// argument list.
const std::string P = "skarv";

// The small product with the two spectral sets whose wavelengths at pixels
// 10 and 1013 are known by hand.
skarv_test::BuiltProduct product() {
  skarv_test::ProductDesc d = skarv_test::smallProduct();
  // Two sets make 0 and 1 the valid spectral indexes; BadStaticPartEndsTheRun relies on 2 being
  // the first one outside.
  d.fcd.spectral.assign(2, skarv_test::SpectralDesc{});
  // Just the coefficients are replaced; the other fields of each set keep their default values.
  for (int s = 0; s < 2; ++s)
    std::memcpy(d.fcd.spectral[s].coefficient, skarv_test::HAND_SPECTRAL_SETS[s],
                sizeof d.fcd.spectral[s].coefficient);
  d.fcd.spectralCalibrationIndex = 1;
  return skarv_test::buildProduct(d);
}

const std::string& QA_TABLE = skarv_test::HAND_WAVELENGTH_TABLE;

// kRuns copies these strings while it is being initialised, and initialisation within a file goes
// from top to bottom, so they have to stay above the table.
const std::string EARTHSHINE_HEADER = extractHeader(EARTHSHINE_NAMES, UNITS_PHOTON);
const std::string SUN_HEADER = extractHeader(SUN_NAMES, UNITS_WATT);
const std::string MOON_HEADER = extractHeader(MOON_NAMES, UNITS_PHOTON);

// The product has no measurement records, so every selection fails.
const std::string NO_RANGE = "FATAL Cannot find the required pixel range in the level 1 product";
// The description is the same in all four lines, so the message id alone tells which selection
// failed: earthshine, sun, moon or the geolocation listing.
const std::string NO_EARTH_RANGE = "Config 5.7__1401 " + NO_RANGE;
const std::string NO_SUN_RANGE = "Config 5.7__1431 " + NO_RANGE;
const std::string NO_MOON_RANGE = "Config 5.7__1461 " + NO_RANGE;
const std::string NO_GEOLOCATION_RANGE = "Config 5.7__1507 " + NO_RANGE;
// The program's own closing line, which follows the line of the driver step that failed.
const std::string EXTRACTION_FAILED = "skarv 5.3__270 FATAL Error extracting level 1 product";

// One command line and everything it has to leave behind. The name becomes part of the test's
// name, so it must be unique and made of letters, digits or underscores; args leaves out the
// program name.
struct SideFiles {
  const char* name;
  std::vector<std::string> args;
  std::string header;  // of standard output and of every side file
  std::vector<std::string> log;
  // Side files: name and the start of their contents; whole marks a file
  // that must hold nothing more.
  struct File {
    const char* name;
    std::string start;
    bool whole;
  };
  // An empty list means that the run may add no file besides the log.
  std::vector<File> files;
};

// The dump beside out.fcd changes its extension with the product type: pcd, scd with -s, mcd with
// -m. These files hold the bare header, since the run ends before any record. The option -q is
// tried with and without a number, and both give the same table.
const SideFiles kRuns[] = {
    {"QaFile",
     {"-q", "product.l1", "out"},
     EARTHSHINE_HEADER,
     {NO_EARTH_RANGE, EXTRACTION_FAILED},
     {{"out.qa1", EARTHSHINE_HEADER + QA_TABLE, true}}},
    {"DumpFiles",
     {"-w", "product.l1", "out"},
     EARTHSHINE_HEADER,
     {NO_EARTH_RANGE, EXTRACTION_FAILED},
     {{"out.fcd", EARTHSHINE_HEADER + "\nFCD\n\nDetector Confidence Flags\nChannel 1 ", false},
      {"out.pcd", EARTHSHINE_HEADER, true}}},
    {"SunDumps",
     {"-s", "-w", "product.l1", "out"},
     SUN_HEADER,
     {NO_SUN_RANGE, EXTRACTION_FAILED},
     {{"out.fcd", SUN_HEADER + "\nFCD\n\n", false}, {"out.scd", SUN_HEADER, true}}},
    {"MoonDumpsAndQa",
     {"-m", "-q", "3", "-w", "product.l1", "out"},
     MOON_HEADER,
     {NO_MOON_RANGE, EXTRACTION_FAILED},
     {{"out.qa1", MOON_HEADER + QA_TABLE, true},
      {"out.fcd", MOON_HEADER + "\nFCD\n\n", false},
      {"out.mcd", MOON_HEADER, true}}},
    {"StandardOutputName",
     {"product.l1", "-"},
     EARTHSHINE_HEADER,
     {NO_EARTH_RANGE, EXTRACTION_FAILED},
     {}},
    {"GeolocationListing",
     {"-g", "product.l1"},
     EARTHSHINE_HEADER,
     {NO_GEOLOCATION_RANGE, EXTRACTION_FAILED},
     {}},
};

class DriverRun : public testing::TestWithParam<SideFiles> {};

TEST_P(DriverRun, SideFilesHoldTheirFirstContentsEvenWhenTheRunFails) {
  const SideFiles& r = GetParam();
  TempDir dir;
  ASSERT_TRUE(product().writeFile((dir / "product.l1").string()));
  std::vector<std::string> args = r.args;
  args.insert(args.begin(), P);
  const ProgramRun run = runProgram(dir.path(), args);
  EXPECT_EQ(run.exitCode, 1);
  // The header arrives on standard output even when an output name is given. Together with the
  // file set compared below, this shows that no extract file is made before the selection
  // succeeds.
  EXPECT_EQ(run.out, r.header);
  EXPECT_EQ(logSummary(dir / "skarv.err"), r.log);
  std::set<std::string> expectedFiles = {"product.l1", "skarv.err"};
  for (const auto& f : r.files) {
    expectedFiles.insert(f.name);
    const std::string text = readFile(dir / f.name);
    // For a file checked by its beginning, substr gives the whole text when the file is shorter
    // than expected, so a truncated dump fails the comparison too.
    if (f.whole)
      EXPECT_EQ(text, f.start) << f.name;
    else
      EXPECT_EQ(text.substr(0, f.start.size()), f.start) << f.name;
  }
  // Comparing the whole folder finds unexpected files as well as missing ones.
  std::set<std::string> found;
  for (const auto& e : fs::directory_iterator(dir.path())) found.insert(e.path().filename());
  EXPECT_EQ(found, expectedFiles);
}

INSTANTIATE_TEST_SUITE_P(Driver, DriverRun, testing::ValuesIn(kRuns),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DriverRun, FixedCalibrationDumpIsCompleteBeforeTheSelection) {
  TempDir dir;
  ASSERT_TRUE(product().writeFile((dir / "product.l1").string()));
  runProgram(dir.path(), {P, "-w", "product.l1", "out"});
  const std::string dump = readFile(dir / "out.fcd");
  // The last block of the dump is the pre-flight key data of the last
  // scan-mirror angle, 1024 rows ending with pixel 1023 and an empty line.
  EXPECT_NE(dump.find("BCR\nBand  Channel  Start  End\n"), std::string::npos);
  EXPECT_NE(dump.find("Spectral Calibration Index 1\n\n"), std::string::npos);
  // The match starts at the newline before the last row, so the search from lastRow + 1 finds the
  // newline that ends this row. It has to be the last but one character, followed by the newline
  // of the empty line.
  const size_t lastRow = dump.rfind("\n  1023\t");
  ASSERT_NE(lastRow, std::string::npos);
  EXPECT_EQ(dump.find('\n', lastRow + 1), dump.size() - 2);
  EXPECT_EQ(dump.substr(dump.size() - 2), "\n\n");
}

// A run never writes over its own input, whatever name leads to it.
TEST(DriverRun, NoSideFileIsTheProduct) {
  // The driver builds each side file name from "out" and an extension. The product is reached once
  // by its own name, once by a hard link and once by a symbolic link, which a comparison of names
  // alone would miss.
  const struct {
    const char* name;
    const char* option;
    const char* input;
    const char* link;  // a second name of the product, or null
    bool hard;
    std::string line;
  } cases[] = {
      {"QaFileNamedAsInput", "-q", "out.qa1", nullptr, false,
       "Config 5.7__1258 FATAL Can't open output file 'out.qa1'"},
      {"FcdHardLink", "-w", "product.l1", "out.fcd", true,
       "Config 5.7__1302 FATAL Can't open output file 'out.fcd'"},
      {"PcdSymbolicLink", "-w", "product.l1", "out.pcd", false,
       "Config 5.7__1335 FATAL Can't open output file 'out.pcd'"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const auto built = product();
    ASSERT_TRUE(built.writeFile((dir / c.input).string()));
    if (c.link) {
      // The symbolic link holds a relative target, which the system resolves from the link's own
      // folder, so it leads to the product in dir.
      if (c.hard)
        fs::create_hard_link(dir / c.input, dir / c.link);
      else
        fs::create_symlink(c.input, dir / c.link);
    }
    const ProgramRun run = runProgram(dir.path(), {P, c.option, c.input, "out"});
    EXPECT_EQ(run.exitCode, 1) << c.name;
    EXPECT_EQ(logSummary(dir / "skarv.err"), (std::vector<std::string>{c.line, EXTRACTION_FAILED}))
        << c.name;
    // Opening a file for writing would already empty it, so the refusal has to come before any
    // truncation; comparing all bytes proves that it does.
    const std::string after = readFile(dir / c.input);
    EXPECT_TRUE(after == std::string(built.bytes.begin(), built.bytes.end())) << c.name;
  }
}

// Names have no length limit of their own; only what the operating system
// refuses fails, with the open-failure line.
TEST(DriverRun, LongOutputNames) {
  TempDir dir;
  ASSERT_TRUE(product().writeFile((dir / "product.l1").string()));
  fs::path deep = dir.path();
  std::string relative;
  // Four folder names of 100 letters with their slashes give 404 characters, and "out" makes 407.
  // Each single name stays well within the system's limit.
  for (int i = 0; i < 4; ++i) {
    const std::string part(100, static_cast<char>('a' + i));
    deep /= part;
    relative += part + "/";
  }
  fs::create_directories(deep);
  const std::string longName = relative + "out";  // more than 400 characters
  ProgramRun run = runProgram(dir.path(), {P, "-q", "product.l1", longName});
  EXPECT_EQ(logSummary(dir / "skarv.err"),
            (std::vector<std::string>{NO_EARTH_RANGE, EXTRACTION_FAILED}));
  EXPECT_EQ(readFile(deep / "out.qa1"), EARTHSHINE_HEADER + QA_TABLE);

  // A folder of its own gives the second run a fresh log, so the lines of the first run don't mix
  // in.
  TempDir dir2;
  ASSERT_TRUE(product().writeFile((dir2 / "product.l1").string()));
  const std::string tooLong(300, 'x');  // one name above the system's limit
  run = runProgram(dir2.path(), {P, "-q", "product.l1", tooLong});
  EXPECT_EQ(run.exitCode, 1);
  // The full description has 24 characters before the name, 300 of the name, 4 of the extension
  // and the closing quote, 329 in all. The cut at 255 keeps 231 of the x's and loses the extension
  // and the quote.
  EXPECT_EQ(
      logSummary(dir2 / "skarv.err"),
      (std::vector<std::string>{// the log cuts a description at 255 characters
                                "Config 5.7__1258 FATAL " +
                                    ("Can't open output file '" + tooLong + ".qa1'").substr(0, 255),
                                EXTRACTION_FAILED}));
}

TEST(DriverRun, BadStaticPartEndsTheRun) {
  TempDir dir;
  auto built = product();
  built.setI16(built.at.spectralIndex, 2);  // only two sets
  ASSERT_TRUE(built.writeFile((dir / "product.l1").string()));
  const ProgramRun run = runProgram(dir.path(), {P, "-q", "product.l1", "out"});
  EXPECT_EQ(run.exitCode, 1);
  const auto log = logSummary(dir / "skarv.err");
  // Guards the index below: size() is unsigned, so size() - 2 on a shorter log would wrap to a
  // huge number. Lines before the last two are allowed and not compared.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2],
            "Config 5.7__1235 FATAL Can't read  PIR, FSR1, SPH1, FCD from Level 1 Product");
  EXPECT_FALSE(fs::exists(dir / "out.qa1")) << "no side file before the static read succeeded";
}

// ---------------------------------------------------------------------------
// In-process: the paths that the command line cannot reach yet.

// A configuration that also closes the product stream the driver left open.
struct ClosingConfigDeleter {
  // The stream has to be closed while the configuration that holds its pointer still exists, and
  // fclose must not get a null pointer.
  void operator()(Config* c) const {
    if (c->Level_1_ProductStream) fclose(c->Level_1_ProductStream);
    Config__delete(c);
  }
};
using ClosingConfigPtr = std::unique_ptr<Config, ClosingConfigDeleter>;

// Gives a configuration whose extraction writes the QA file and then has nothing to extract. The
// defaults are set first so that they can't overwrite the flags. Both names are copies on the heap
// that the test releases through freeNames.
ClosingConfigPtr qaListingConfig(const std::string& input, const std::string& output) {
  ClosingConfigPtr c(Config__new());
  Filter__setDefaultValues(c.get(), 0);
  c->infoFlag = 1;
  c->qaInfoFlag = 1;  // type 5: no work, straight to the teardown
  c->inputFilename = strdup(input.c_str());
  c->outputFilename = strdup(output.c_str());
  return c;
}

// To be called after the last use of the names, since the pointers in the configuration are left
// as they are. The casts are needed because the fields point to const characters.
void freeNames(Config* c) {
  free(const_cast<char*>(c->inputFilename));
  free(const_cast<char*>(c->outputFilename));
}

TEST(Driver, TypeWithoutWorkTearsDownAndSucceeds) {
  TempDir dir;
  ASSERT_TRUE(product().writeFile((dir / "p.l1").string()));
  ClosingConfigPtr c = qaListingConfig((dir / "p.l1").string(), (dir / "o").string());
  skarv_test::LogCapture log;
  EXPECT_EQ(Config__extract(c.get(), 1, LOOP_FLAGS_AT_START), SUCCESS);
  EXPECT_TRUE(log.lines().empty());
  // The teardown closes the QA file and clears its pointer but leaves the product stream to the
  // caller, here to ClosingConfigDeleter.
  EXPECT_EQ(c->QA_Stream, nullptr);
  ASSERT_NE(c->Level_1_ProductStream, nullptr) << "the product stays open";
  EXPECT_EQ(c->ProductSize, static_cast<off_t>(fs::file_size(dir / "p.l1")));
  EXPECT_EQ(readFile(dir / "o.qa1"), EARTHSHINE_HEADER + QA_TABLE);
  freeNames(c.get());
}

TEST(Driver, SideFileThatCannotBeWrittenIsFatalAtItsClose) {
  TempDir dir;
  ASSERT_TRUE(product().writeFile((dir / "p.l1").string()));
  // /dev/full can be opened, but writes to it fail for lack of space. The table waits in the
  // stream's buffer, so the failure first shows when the close flushes it. The log line names the
  // link, not its target.
  fs::create_symlink("/dev/full", dir / "o.qa1");
  ClosingConfigPtr c = qaListingConfig((dir / "p.l1").string(), (dir / "o").string());
  skarv_test::LogCapture log;
  EXPECT_EQ(Config__extract(c.get(), 1, LOOP_FLAGS_AT_START), FATAL);
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].messageId, "5.7__1561");
  EXPECT_EQ(lines[0].description, "Can't close file '" + (dir / "o.qa1").string() + "'");
  freeNames(c.get());
}

TEST(Driver, XcdNameByProductType) {
  ClosingConfigPtr c(Config__new());
  c->outputFilename = "run";
  const char* expected[] = {"run.pcd", "run.scd", "run.mcd"};
  for (int type = 0; type < 3; ++type) {
    c->ProductType = type;
    std::string name;
    EXPECT_EQ(Config__getXcdFilename(c.get(), &name), SUCCESS);
    EXPECT_EQ(name, expected[type]);
  }
  // The capture starts after the three good types, so the single line counted below belongs to
  // type 3.
  skarv_test::LogCapture log;
  c->ProductType = 3;
  std::string name = "unchanged";
  EXPECT_EQ(Config__getXcdFilename(c.get(), &name), FATAL);
  EXPECT_EQ(name, "unchanged");
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].system, "EXTRACT_DATA");
  EXPECT_EQ(lines[0].messageId, "5.7__2702");
  EXPECT_EQ(lines[0].description, "illegal product type");
}

TEST(OutputFile, WriteErrorsAreSeenAtFlushAndClose) {
  FILE* full = fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  // fputs just fills the buffer here; the flush is the first call to reach the device. The close
  // afterwards must report the failure again rather than succeed.
  fputs("data", full);
  EXPECT_EQ(OutputFile__flush(full), FATAL);
  EXPECT_EQ(OutputFile__close(full), FATAL);

  TempDir dir;
  // Without a configuration there is no product to compare with, and the file is simply opened.
  FILE* ok = OutputFile__open(nullptr, (dir / "f").c_str(), "w");
  ASSERT_NE(ok, nullptr);
  fputs("data", ok);
  EXPECT_EQ(OutputFile__flush(ok), SUCCESS);
  EXPECT_EQ(OutputFile__close(ok), SUCCESS);
  EXPECT_EQ(readFile(dir / "f"), "data");
}

TEST(OutputFile, OpenTruncatesOtherFilesButRefusesTheProduct) {
  TempDir dir;
  writeFile(dir / "old", "old contents");
  writeFile(dir / "prod", "product bytes");
  ClosingConfigPtr c(Config__new());
  // OutputFile__open knows the product by this open stream, so it has to be set before the calls
  // below.
  c->Level_1_ProductStream = fopen((dir / "prod").c_str(), "rb");
  FILE* f = OutputFile__open(c.get(), (dir / "old").c_str(), "w");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(OutputFile__close(f), SUCCESS);
  EXPECT_EQ(readFile(dir / "old"), "");
  EXPECT_EQ(OutputFile__open(c.get(), (dir / "prod").c_str(), "wb"), nullptr);
  EXPECT_EQ(readFile(dir / "prod"), "product bytes");
}

// An empty file is not truncated: its modification time, which a
// truncation sets to the present even where no byte goes, stays as it was.
// A file with data is emptied as before, even while another stream holds it
// open.
TEST(OutputFile, OpenTruncatesOnlyAFileWithData) {
  TempDir dir;
  const fs::path empty = dir / "empty";
  const fs::path full = dir / "full";
  writeFile(empty, "");
  writeFile(full, "earlier run");
  // Access and modification time, both far enough back that a truncation during the test is sure
  // to give a different second.
  const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, empty.c_str(), past, 0), 0);
  ASSERT_EQ(utimensat(AT_FDCWD, full.c_str(), past, 0), 0);
  FILE* reader = fopen(full.c_str(), "rb");
  ASSERT_NE(reader, nullptr);
  for (const fs::path& name : {empty, full}) {
    FILE* f = OutputFile__open(nullptr, name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(OutputFile__close(f), SUCCESS);
  }
  fclose(reader);
  struct stat st;
  ASSERT_EQ(stat(empty.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  ASSERT_EQ(stat(full.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_NE(st.st_mtim.tv_sec, 1000000000);
}

}  // namespace
