// Throughput of the extract file, in bytes written per second:
// - the pixel lines alone, written with plain fprintf and with the number
//   formatter as the writers use it, each into a buffered file;
// - a whole extraction: the built program run on a builder product of the
//   calibration preset (every band present) with every calibration step on,
//   writing its extract file into the temporary folder. Products of 100,
//   1,000 and 2,000 measurements show the growth of the time (with the
//   fitted complexity) and the peak memory of each run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "extract/extract_file.h"
#include "support/number_text.h"
#include "tests/testsupport/calibration_preset.h"
#include "tests/testsupport/measurement_builder.h"
#include "tests/testsupport/product_builder.h"

#ifndef SKARV_PROGRAM
#error "SKARV_PROGRAM must name the built program"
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
      PixelLine__write(&out, p.wavelength, p.signal, p.error1, p.error2, p.flag);
    TextOut__flush(&out);
    bytes += ftello(file.stream);
    std::fflush(file.stream);
  }
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_PixelLinesFormatter);

// A folder of the benchmark holding the preset product with n ground
// pixels.
struct Workspace {
  fs::path dir;
  bool keep = false;  // left for a look after a failed run
  explicit Workspace(int groundPixels) {
    std::string name = (fs::temp_directory_path() / "skarv_bench_extractXXXXXX").string();
    if (!mkdtemp(name.data())) std::abort();
    dir = name;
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
  ~Workspace() {
    if (keep) return;
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

struct Run {
  int exitCode;
  long peakKiB;
};

// Runs the program in dir with args, standard input and output on
// /dev/null, standard error into dir.
Run runProgram(const fs::path& dir, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (null < 0 || chdir(dir.c_str()) != 0) _exit(127);
    const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err < 0) _exit(127);
    dup2(null, 0);
    dup2(null, 1);
    dup2(err, 2);
    execv(SKARV_PROGRAM, argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return {-1, 0};
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), usage.ru_maxrss};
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

}  // namespace
