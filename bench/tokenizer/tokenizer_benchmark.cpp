// Tokenizer throughput on a generated markup document read from a FILE, beside a
// plain single-byte read loop over the same file, and the parts of the cost apart:
// bare walks of the tables over the same bytes in memory (with each look-up waiting
// for the last, or with runs of one state free), the cost of handing out a token
// (one-byte tokens), and the cost per byte of one unclosed comment as it grows from
// 1 to 16 MiB. Prints the comparisons at
// the end, each from the best of its repetitions.
//
//   tokenizer_benchmark [--document=PATH] [benchmark flags]
//
// Without --document, a 64 MiB document is made with the project's generator. The
// machine is shared, so run several repetitions, interleaved, so that every
// benchmark is sampled over the same stretch of time:
//   --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "input_buffer.h"
#include "scanner.h"
#include "scanner_tables.h"
#include "stream_io.h"
#include "token_rule.h"

namespace {

std::string document_path;
std::string made_document;  // removed at exit when we made it

std::FILE* open_document() {
  std::FILE* file = std::fopen(document_path.c_str(), "rb");
  if (file == nullptr) {
    std::perror(document_path.c_str());
    std::exit(1);
  }
  return file;
}

long long file_size(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return -1;
  std::fseek(file, 0, SEEK_END);
  const long long size = std::ftell(file);
  std::fclose(file);
  return size;
}

void BM_ReadLoop(benchmark::State& state) {
  long long bytes = 0;
  for (auto _ : state) {
    std::FILE* file = open_document();
    unsigned sum = 0;
    int c;
    while ((c = read_byte(file)) != EOF) {
      sum += static_cast<unsigned>(c);
      ++bytes;
    }
    benchmark::DoNotOptimize(sum);
    std::fclose(file);
  }
  state.SetBytesProcessed(bytes);
}

void BM_Tokenize(benchmark::State& state) {
  long long bytes = 0;
  long long tokens = 0;
  for (auto _ : state) {
    std::FILE* file = open_document();
    reset_scanner();
    token_input = file;
    while (next_token() != TOKEN_END) {
      bytes += token_length;
      ++tokens;
    }
    std::fclose(file);
  }
  reset_scanner();
  state.SetBytesProcessed(bytes);
  state.counters["tokens"] = benchmark::Counter(static_cast<double>(tokens) / state.iterations());
}

// Reads the document into memory once, for the walks that read no stream.
const std::string& document_bytes() {
  static std::string bytes;
  if (bytes.empty()) {
    std::FILE* file = open_document();
    for (int c; (c = read_byte(file)) != EOF;) bytes += static_cast<char>(c);
    std::fclose(file);
  }
  return bytes;
}

// The tables alone: the same bytes walked in memory, starting over at each stop,
// with no reads, no matches kept and no tokens made. With `runs_wait` 1 each look-up
// waits for the one before (a load, then the shift to the next row); with 0 a byte
// that keeps the state waits for no look-up, as in the tokenizer, and a change of
// state costs what its branch costs when it is not foreseen.
void BM_TableWalkOnly(benchmark::State& state) {
  const std::string& bytes = document_bytes();
  const bool runs_wait = state.range(0) != 0;
  for (auto _ : state) {
    std::ptrdiff_t at = START_STATE;
    long long stops = 0;
    for (size_t i = 0; i < bytes.size();) {
      const std::ptrdiff_t next = transition_table[at][static_cast<unsigned char>(bytes[i])];
      if (!runs_wait && next == at) {
        ++i;
        continue;
      }
      if (next <= 0) {
        at = START_STATE;
        ++stops;
        continue;
      }
      at = next;
      ++i;
    }
    benchmark::DoNotOptimize(stops);
  }
  state.SetBytesProcessed(static_cast<long long>(bytes.size()) * state.iterations());
}

// The cost of handing out a token, apart from walking: an input of line breaks only,
// one token per byte, every branch of the walk foreseeable. In memory, through a
// stream, like the document.
void BM_OneByteTokens(benchmark::State& state) {
  std::string input(static_cast<size_t>(16) << 20, '\n');
  long long tokens = 0;
  for (auto _ : state) {
    std::FILE* stream = fmemopen(input.data(), input.size(), "rb");
    reset_scanner();
    token_input = stream;
    while (next_token() != TOKEN_END) ++tokens;
    std::fclose(stream);
  }
  reset_scanner();
  state.SetItemsProcessed(tokens);
}

// "<!--" and then `mebibytes` MiB of words that never close it: the comment is
// followed to the end, falls back to "<", and the words are cut into tokens.
void BM_UnclosedComment(benchmark::State& state) {
  std::string input = "<!--";
  const size_t size = static_cast<size_t>(state.range(0)) << 20;
  while (input.size() < size) input += "lorem ipsum dolor ";
  long long bytes = 0;
  for (auto _ : state) {
    std::FILE* stream = fmemopen(input.data(), input.size(), "rb");
    reset_scanner();
    token_input = stream;
    while (next_token() != TOKEN_END) bytes += token_length;
    std::fclose(stream);
  }
  reset_scanner();
  state.SetBytesProcessed(bytes);
}

BENCHMARK(BM_ReadLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tokenize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableWalkOnly)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneByteTokens)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnclosedComment)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// Keeps the throughput of each run, so that the comparisons can be printed after
// the usual table.
class ComparingReporter : public benchmark::ConsoleReporter {
 public:
  ComparingReporter() : ConsoleReporter(isatty(1) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      for (const char* counter : {"bytes_per_second", "items_per_second"}) {
        auto found = run.counters.find(counter);
        if (found != run.counters.end() && run.run_type == Run::RT_Iteration) {
          double& best = throughput_[run.benchmark_name()];
          if (found->second.value > best) best = found->second.value;
        }
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    const double read_loop = get("BM_ReadLoop");
    if (read_loop <= 0) return;
    std::printf(
        "\nbest of the repetitions, MB/s, share of the single-byte read loop, ns per byte:\n");
    print_line("single-byte read loop", read_loop, read_loop, "");
    print_line("tokenizer", get("BM_Tokenize"), read_loop, "target 50 %");
    print_line("table walk alone", get("BM_TableWalkOnly/1"), read_loop,
               "in memory, each look-up waiting for the last");
    print_line("table walk, runs free", get("BM_TableWalkOnly/0"), read_loop,
               "in memory, a byte that keeps the state waits for none");
    const double one_byte_tokens = get("BM_OneByteTokens");
    if (one_byte_tokens > 0) {
      std::printf("  one-byte tokens          %8.1f ns per token (line breaks only, in memory)\n",
                  1e9 / one_byte_tokens);
    }
    const double at_1 = get("BM_UnclosedComment/1");
    const double at_16 = get("BM_UnclosedComment/16");
    if (at_1 > 0 && at_16 > 0) {
      std::printf(
          "unclosed comment: time per byte at 16 MiB is %.2f times that at 1 MiB"
          " (target at most 1.5)\n",
          at_1 / at_16);
    }
  }

 private:
  static void print_line(const char* what, double rate, double read_loop, const char* note) {
    if (rate <= 0) return;
    std::printf("  %-24s %8.1f MB/s  %5.1f %%  %5.2f ns/B  %s\n", what, rate / 1e6,
                100 * rate / read_loop, 1e9 / rate, note);
  }

  double get(const std::string& name) const {
    auto found = throughput_.find(name);
    return found == throughput_.end() ? 0 : found->second;
  }

  std::map<std::string, double> throughput_;
};

void make_document() {
  char pattern[] = "/tmp/vorn-tokenizer-bench-XXXXXX";
  const int fd = mkstemp(pattern);
  if (fd < 0) {
    std::perror("mkstemp");
    std::exit(1);
  }
  close(fd);
  made_document = document_path = pattern;
  const std::string command =
      std::string(VORN_DOCUMENT_GENERATOR) + " " + std::to_string(64 << 20) + " > " + pattern;
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "could not run %s\n", command.c_str());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--document=", 11) == 0) {
      document_path = argv[i] + 11;
    } else {
      args.push_back(argv[i]);
    }
  }
  if (document_path.empty()) make_document();
  std::fprintf(stderr, "document: %s, %lld bytes\n", document_path.c_str(),
               file_size(document_path));

  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  ComparingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (!made_document.empty()) std::remove(made_document.c_str());
  return 0;
}
