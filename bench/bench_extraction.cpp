// Throughput of the extract file, in bytes written per second:
// - the pixel lines alone, written with plain fprintf and with the number
//   formatter as the writers use it, each into a buffered file;
// - a whole extraction: the built program run on a builder product of the
//   calibration preset (every band present) with every calibration step on,
//   writing its extract file into the temporary folder. Products of 100,
//   1,000 and 2,000 measurements show the growth of the time (with the
//   fitted complexity) and the peak memory of each run;
// - the whole extraction of 2,000 measurements (all steps, and none) against
//   plain writers of the same text in the same run: fprintf of every pixel
//   line with its format, and fwrite of as many bytes;
// - the peak memory and the allocations of runs of 200 and 2,000
//   measurements, which stay the same when nothing grows per measurement.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/program_runs.h"
#include "extract/extract_file.h"
#include "support/number_text.h"
#include "tests/testsupport/calibration_preset.h"
#include "tests/testsupport/measurement_builder.h"
#include "tests/testsupport/product_builder.h"

#ifndef SKARV_PROGRAM
#error "SKARV_PROGRAM must name the built program"
#endif
#ifndef SKARV_ALLOC_COUNT_LIBRARY
#error "SKARV_ALLOC_COUNT_LIBRARY must name the allocation counter"
#endif

namespace fs = std::filesystem;

namespace {

struct PixelValues {
  float wavelength, signal, error1, error2;
  int flag;
};

// Two measurements' worth of pixel lines: wavelengths rising over the
// channels, radiances and errors spread over some decades, few flags.
std::vector<PixelValues> pixelValues() {
  std::mt19937 random(18);
  std::uniform_real_distribution<float> decades(8.0f, 14.0f);
  std::uniform_real_distribution<float> share(0.001f, 0.05f);
  std::vector<PixelValues> v(8192);
  for (size_t i = 0; i < v.size(); ++i) {
    const float signal = std::pow(10.0f, decades(random));
    v[i] = {240.0f + 0.17f * static_cast<float>(i), signal, signal * share(random),
            signal * share(random), random() % 50 == 0 ? 1 : 0};
  }
  return v;
}

// A file in the temporary folder, buffered as stdio buffers any file,
// rewritten from its start in every round so it stays small.
struct OutputFile {
  std::string name;
  FILE* stream;
  OutputFile() {
    name = (fs::temp_directory_path() / "skarv_bench_textXXXXXX").string();
    const int fd = mkstemp(name.data());
    stream = fd < 0 ? nullptr : fdopen(fd, "w");
    if (stream == nullptr) std::abort();
  }
  ~OutputFile() {
    std::fclose(stream);
    std::remove(name.c_str());
  }
};

void BM_PixelLinesFprintf(benchmark::State& state) {
  const std::vector<PixelValues> values = pixelValues();
  OutputFile file;
  int64_t bytes = 0;
  for (auto _ : state) {
    std::rewind(file.stream);
    for (const PixelValues& p : values)
      bytes += std::fprintf(file.stream, "%08.4f %011.5e %011.5e %011.5e %01d\n", p.wavelength,
                            p.signal, p.error1, p.error2, p.flag);
    std::fflush(file.stream);
  }
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_PixelLinesFprintf);

void BM_PixelLinesFormatter(benchmark::State& state) {
  const std::vector<PixelValues> values = pixelValues();
  OutputFile file;
  TextOut out;
  int64_t bytes = 0;
  for (auto _ : state) {
    std::rewind(file.stream);
    TextOut__start(&out, file.stream);
    for (const PixelValues& p : values)
      TextOut__pixelLine(&out, p.wavelength, p.signal, p.error1, p.error2, p.flag);
    TextOut__flush(&out);
    bytes += ftello(file.stream);
    std::fflush(file.stream);
  }
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_PixelLinesFormatter);

using skarv_bench::Run;

// A folder of the benchmark holding the preset product with n ground
// pixels.
struct Workspace : skarv_bench::TempFolder {
  explicit Workspace(int groundPixels) : TempFolder("skarv_bench_extract") {
    // Built in a process of its own: a run's peak memory counts the pages
    // the benchmark holds when it starts the run, so the benchmark keeps
    // none of the product's.
    const pid_t pid = fork();
    if (pid == 0) {
      skarv_test::ProductDesc d = skarv_test::calibrationProduct();
      skarv_test::addMeasurements(d, skarv_test::calibrationMeasurements(d, groundPixels, 0, 0));
      _exit(skarv_test::buildProduct(d).writeFile((dir / "product.l1").string()) ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
      std::abort();
  }
};

Run runProgram(const fs::path& dir, const std::vector<std::string>& args) {
  return skarv_bench::runProgram(SKARV_PROGRAM, dir, args);
}

void BM_WholeExtraction(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Workspace work(n);
  int64_t bytes = 0;
  long peak = 0;
  for (auto _ : state) {
    const Run r = runProgram(work.dir, {"skarv", "-c", "LAFSNPIU", "product.l1", "extract"});
    if (r.exitCode != 0) {
      work.keep = true;
      state.SkipWithError(("the extraction failed, see " + (work.dir / "stderr.txt").string() +
                           " and skarv.err beside it")
                              .c_str());
      break;
    }
    bytes += static_cast<int64_t>(fs::file_size(work.dir / "extract.el1"));
    peak = std::max(peak, r.peakKiB);
  }
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["peak_memory_KiB"] = static_cast<double>(peak);
  state.SetComplexityN(n);
}
BENCHMARK(BM_WholeExtraction)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity(benchmark::oN);

// Whole extractions against plain writers of the same text.

// An environment variable set for the runs started while it lives, put back
// as it was afterwards.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (saved_)
      setenv(name_, saved_->c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// An extract file taken apart for a plain writer: its pixel lines as the
// values fprintf prints with the line's format, every other line as text,
// in file order.
struct ExtractText {
  std::vector<PixelValues> pixels;
  std::string text;
  // Runs of lines in file order: n > 0 pixel lines, or -n bytes of text.
  std::vector<int64_t> runs;
  int64_t bytes = 0;
};

// A pixel line "%08.4f %011.5e %011.5e %011.5e %01d" (without its line
// break) read back into its values; false for any other line. A float has
// more digits than the line keeps, so the values print back as the line.
bool readPixelLine(const std::string& line, PixelValues* p) {
  if (line.size() < 46 || line[8] != ' ' || line[20] != ' ' || line[32] != ' ' || line[44] != ' ')
    return false;
  const char* text = line.c_str();
  char* end = nullptr;
  float* fields[] = {&p->wavelength, &p->signal, &p->error1, &p->error2};
  const size_t ends[] = {8, 20, 32, 44};
  for (size_t k = 0; k < 4; ++k) {
    *fields[k] = std::strtof(text + (k == 0 ? 0 : ends[k - 1] + 1), &end);
    if (end != text + ends[k]) return false;
  }
  p->flag = static_cast<int>(std::strtol(text + 45, &end, 10));
  return end == text + line.size();
}

bool readExtractText(const fs::path& name, ExtractText* out) {
  std::ifstream in(name, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    PixelValues p;
    if (readPixelLine(line, &p)) {
      out->pixels.push_back(p);
      if (out->runs.empty() || out->runs.back() < 0) out->runs.push_back(0);
      out->runs.back() += 1;
    } else {
      out->text += line;
      out->text += '\n';
      if (out->runs.empty() || out->runs.back() > 0) out->runs.push_back(0);
      out->runs.back() -= static_cast<int64_t>(line.size() + 1);
    }
    out->bytes += static_cast<int64_t>(line.size() + 1);
  }
  return in.eof() && !in.bad();
}

// Writes the text as a plain program would, into a new file: fprintf for
// each pixel line, fwrite for the other lines. Returns the seconds taken,
// closing the file included.
double writeWithFprintf(const ExtractText& t, const fs::path& name) {
  fs::remove(name);
  const auto start = std::chrono::steady_clock::now();
  FILE* f = std::fopen(name.c_str(), "w");
  if (!f) std::abort();
  size_t pixel = 0, text = 0;
  for (int64_t run : t.runs) {
    if (run > 0) {
      for (const size_t end = pixel + static_cast<size_t>(run); pixel < end; ++pixel) {
        const PixelValues& p = t.pixels[pixel];
        std::fprintf(f, "%08.4f %011.5e %011.5e %011.5e %01d\n", p.wavelength, p.signal, p.error1,
                     p.error2, p.flag);
      }
    } else {
      std::fwrite(t.text.data() + text, 1, static_cast<size_t>(-run), f);
      text += static_cast<size_t>(-run);
    }
  }
  if (std::fclose(f) != 0) std::abort();
  return secondsSince(start);
}

// Writes bytes bytes of text into a new file with fwrite, in pieces of the
// size the program hands over. Returns the seconds taken.
double writeWithFwrite(const std::string& piece, int64_t bytes, const fs::path& name) {
  fs::remove(name);
  const auto start = std::chrono::steady_clock::now();
  FILE* f = std::fopen(name.c_str(), "w");
  if (!f) std::abort();
  for (int64_t left = bytes; left > 0;) {
    const size_t n =
        static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(piece.size())));
    std::fwrite(piece.data(), 1, n, f);
    left -= static_cast<int64_t>(n);
  }
  if (std::fclose(f) != 0) std::abort();
  return secondsSince(start);
}

bool sameFiles(const fs::path& a, const fs::path& b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  std::vector<char> p(1 << 20), q(1 << 20);
  while (x && y) {
    x.read(p.data(), static_cast<std::streamsize>(p.size()));
    y.read(q.data(), static_cast<std::streamsize>(q.size()));
    if (x.gcount() != y.gcount() || !std::equal(p.begin(), p.begin() + x.gcount(), q.begin()))
      return false;
  }
  return x.eof() && y.eof();
}

// The extraction of 2,000 measurements with the calibration letters given,
// into a new file, in a zone with a zone file (the case where a switch of
// the zone per conversion cost most); then, in each round, the same text
// written by the plain writers. The time is the extraction's; to_fprintf
// and to_fwrite are its share of the writers' times over all rounds.
void BM_ExtractionAgainstWriters(benchmark::State& state, const char* calibration) {
  constexpr int measurements = 2000;
  Workspace work(measurements);
  const ScopedVariable zone("TZ", "Europe/Berlin");
  const std::vector<std::string> args = {"skarv", "-c", calibration, "product.l1", "extract"};
  const fs::path extract = work.dir / "extract.el1";
  const auto fail = [&](const std::string& what) {
    work.keep = true;
    state.SkipWithError((what + ", see " + work.dir.string()).c_str());
  };
  if (runProgram(work.dir, args).exitCode != 0) return fail("the extraction failed");
  ExtractText text;
  if (!readExtractText(extract, &text)) return fail("the extract file could not be read");
  const std::string piece = text.text.substr(0, std::min<size_t>(text.text.size(), 16384));
  double program = 0, withFprintf = 0, withFwrite = 0;
  bool checked = false;
  for (auto _ : state) {
    fs::remove(extract);
    const auto start = std::chrono::steady_clock::now();
    const Run r = runProgram(work.dir, args);
    const double seconds = secondsSince(start);
    if (r.exitCode != 0) return fail("the extraction failed");
    program += seconds;
    state.SetIterationTime(seconds);
    withFprintf += writeWithFprintf(text, work.dir / "fprintf.txt");
    if (!checked && !sameFiles(work.dir / "fprintf.txt", extract))
      return fail("the fprintf writer wrote other text than the extraction");
    checked = true;
    withFwrite += writeWithFwrite(piece, text.bytes, work.dir / "fwrite.txt");
  }
  state.SetBytesProcessed(state.iterations() * text.bytes);
  state.SetItemsProcessed(state.iterations() * measurements);
  state.counters["to_fprintf"] = program / withFprintf;
  state.counters["to_fwrite"] = program / withFwrite;
}
BENCHMARK_CAPTURE(BM_ExtractionAgainstWriters, all_steps, "LAFSNPIU")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExtractionAgainstWriters, no_steps, "")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Peak memory and allocations of a run with every step, counted by the
// allocation counter preloaded into the program.
struct Footprint {
  long peakKiB;
  long long allocations;
};

std::optional<Footprint> footprint(const Workspace& work) {
  const fs::path count = work.dir / "allocations.txt";
  fs::remove(count);
  fs::remove(work.dir / "extract.el1");
  Run r;
  {
    const ScopedVariable preload("LD_PRELOAD", SKARV_ALLOC_COUNT_LIBRARY);
    const ScopedVariable output("SKARV_ALLOC_COUNT", count.string());
    r = runProgram(work.dir, {"skarv", "-c", "LAFSNPIU", "product.l1", "extract"});
  }
  long long allocations = -1;
  std::ifstream(count) >> allocations;
  if (r.exitCode != 0 || allocations < 0) return std::nullopt;
  return Footprint{r.peakKiB, allocations};
}

// Runs of 200 and 2,000 measurements: peak_ratio is the larger run's peak
// memory over the smaller's, allocations_per_measurement the allocations the
// 1,800 more measurements made, each.
void BM_ExtractionFootprint(benchmark::State& state) {
  Workspace small(200), large(2000);
  Footprint a{}, b{};
  for (auto _ : state) {
    const std::optional<Footprint> x = footprint(small), y = footprint(large);
    if (!x || !y) {
      small.keep = large.keep = true;
      state.SkipWithError(
          ("a run failed, see " + small.dir.string() + " and " + large.dir.string()).c_str());
      return;
    }
    a = *x;
    b = *y;
  }
  state.counters["peak_KiB_200"] = static_cast<double>(a.peakKiB);
  state.counters["peak_KiB_2000"] = static_cast<double>(b.peakKiB);
  state.counters["peak_ratio"] = static_cast<double>(b.peakKiB) / static_cast<double>(a.peakKiB);
  state.counters["allocations_200"] = static_cast<double>(a.allocations);
  state.counters["allocations_per_measurement"] =
      static_cast<double>(b.allocations - a.allocations) / 1800.0;
}
BENCHMARK(BM_ExtractionFootprint)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
