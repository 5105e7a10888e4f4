// Throughput of the extract file's pixel lines: the same lines written with
// plain fprintf and with the number formatter, each into a buffered file, in
// bytes per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/number_text.h"

namespace {

struct PixelValues {
  float wavelength, signal, error1, error2;
  int flag;
};

// One measurement's worth of pixel lines: wavelengths rising over the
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
    name = (std::filesystem::temp_directory_path() / "skarv_bench_textXXXXXX").string();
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
    for (const PixelValues& p : values) {
      TextOut__fixed(&out, p.wavelength, 8, 4, Pad::Zeros);
      TextOut__char(&out, ' ');
      TextOut__exponent(&out, p.signal, 11, 5, Pad::Zeros);
      TextOut__char(&out, ' ');
      TextOut__exponent(&out, p.error1, 11, 5, Pad::Zeros);
      TextOut__char(&out, ' ');
      TextOut__exponent(&out, p.error2, 11, 5, Pad::Zeros);
      TextOut__char(&out, ' ');
      TextOut__integer(&out, p.flag, 1, Pad::Zeros);
      TextOut__char(&out, '\n');
    }
    TextOut__flush(&out);
    bytes += std::ftell(file.stream);
    std::fflush(file.stream);
  }
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_PixelLinesFormatter);

}  // namespace
