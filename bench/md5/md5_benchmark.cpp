// Digest throughput: 256 MiB through one MD5 object in 64 KiB pieces, the way a
// large file would be fed. "--write-data=FILE" writes the same bytes to FILE and
// exits, so that another digest program can be timed on them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "md5.h"

namespace {

constexpr size_t DATA_BYTES = size_t{256} << 20;
constexpr uint32_t PIECE_BYTES = 64 << 10;

// Deterministic bytes with no short period, so that nothing can be skipped.
const std::vector<uint8_t>& data() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> filled(DATA_BYTES);
    uint64_t state = 0x9E3779B97F4A7C15u;
    for (size_t i = 0; i < filled.size(); i += 8) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      for (int k = 0; k < 8; ++k) filled[i + k] = static_cast<uint8_t>(state >> (8 * k));
    }
    return filled;
  }();
  return bytes;
}

void digest_256_mib(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = data();
  std::string hex;
  for (auto _ : state) {
    MD5 digest;
    for (size_t at = 0; at < bytes.size(); at += PIECE_BYTES) digest.update(&bytes[at], PIECE_BYTES);
    digest.finalize();
    hex = digest.hex_digest();
    benchmark::DoNotOptimize(hex.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bytes.size()));
  state.SetLabel(hex);
}
BENCHMARK(digest_256_mib)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int write_data(const char* path) {
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) {
    std::perror(path);
    return 1;
  }
  const std::vector<uint8_t>& bytes = data();
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  if (std::fclose(out) != 0 || !written) {
    std::perror(path);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* const WRITE_OPTION = "--write-data=";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], WRITE_OPTION, std::strlen(WRITE_OPTION)) == 0) {
      return write_data(argv[i] + std::strlen(WRITE_OPTION));
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
