// The main of a fuzz target in the builds without libFuzzer (g++, normal or
// under the sanitizers): it runs the target once on each saved input, so
// that every build sees the seed corpus and the findings.
//
//   fuzz_replay_TARGET PATH...
//
// Each PATH is an input file or a folder whose files (in its subfolders
// too) are inputs; they run in the order of their names. The exit code is 0
// when every input ran, 1 when a PATH cannot be read or names no input at
// all; a fault of the target ends the process as it does under libFuzzer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Defined by the targets that prepare something once, as libFuzzer calls it
// before the first input.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

// The inputs a PATH names, as absolute paths (a target may change its
// working folder); false when it cannot be read.
bool collect(const char* path, std::vector<std::string>& inputs) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  if (!error && fs::is_regular_file(absolute, error)) {
    inputs.push_back(absolute.string());
    return true;
  }
  if (error || !fs::is_directory(absolute, error)) {
    std::fprintf(stderr, "%s: neither an input file nor a folder of inputs\n", path);
    return false;
  }
  std::vector<std::string> found;
  for (fs::recursive_directory_iterator it(absolute, error), end; !error && it != end;
       it.increment(error))
    if (it->is_regular_file()) found.push_back(it->path().string());
  if (error) {
    std::fprintf(stderr, "%s: %s\n", path, error.message().c_str());
    return false;
  }
  std::sort(found.begin(), found.end());
  inputs.insert(inputs.end(), found.begin(), found.end());
  return true;
}

// The whole file in a block of exactly its size, so that the sanitizers see
// a read past its end.
bool runInput(const std::string& path) {
  std::error_code error;
  const auto size = static_cast<size_t>(fs::file_size(path, error));
  const std::unique_ptr<uint8_t[]> data(new uint8_t[error ? 0 : size]);
  std::ifstream in(path, std::ios::binary);
  if (error || !in.read(reinterpret_cast<char*>(data.get()), static_cast<std::streamsize>(size)) ||
      in.peek() != std::ifstream::traits_type::eof()) {
    std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
    return false;
  }
  std::fprintf(stderr, "Running: %s (%zu bytes)\n", path.c_str(), size);
  LLVMFuzzerTestOneInput(data.get(), size);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> inputs;
  bool ok = argc > 1;
  for (int i = 1; i < argc; ++i) ok = collect(argv[i], inputs) && ok;
  if (!ok || inputs.empty()) {
    std::fprintf(stderr, "usage: %s PATH... (input files or folders holding at least one)\n",
                 argv[0]);
    return 1;
  }
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  for (const std::string& input : inputs)
    if (!runInput(input)) return 1;
  std::fprintf(stderr, "%zu inputs ran\n", inputs.size());
  return 0;
}
