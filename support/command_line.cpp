/*
 * Turns the command line of either program into an Options with both streams open, or ends the
 * process with a message. Each parser sets the program name first, since program_name() supplies
 * it to later messages, then consumes options up to the first other argument, acts on -v, and
 * picks the files by the count of arguments left. Names go through keep_name, because Options
 * holds bare pointers. The usage, version and failure helpers exit, and the parsers rely on their
 * not returning.
 */
#include "command_line.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <list>
#include <string>

#include "file_identity.h"

namespace {

constexpr int VERSION_MAJOR = 0;
constexpr int VERSION_MINOR = 90;
constexpr int STATUS_VERSION = 0;
constexpr int STATUS_FAILURE = -1;

// Empty until a parser runs; a message built on it then leaves out the colon as well.
const char* current_program = "";

// Whole words only: "-b9" or "-vv" matches no option, ends the option loop and is taken as a file
// name.
bool is(const char* argument, const char* option) { return std::strcmp(argument, option) == 0; }

bool is_c_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads a number as atoi does (leading white space, an optional sign, decimal
// digits up to the first other byte, none giving 0), but a value beyond the 32-bit
// range stops at its nearest end instead of being undefined.
int32_t to_block_size(const char* text) {
  while (is_c_space(*text)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  int64_t magnitude = 0;
  // One more than INT32_MAX, so that "-2147483648" keeps its exact value while "2147483648" is
  // lowered to 2147483647 below. Capping after each digit keeps the next product near 2^31 * 10,
  // far inside 64 bits.
  constexpr int64_t LIMIT = int64_t{INT32_MAX} + 1;
  for (; *text >= '0' && *text <= '9'; ++text) {
    magnitude = magnitude * 10 + (*text - '0');
    if (magnitude > LIMIT) magnitude = LIMIT;
  }
  int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int32_t>(value);
}

[[noreturn]] void exit_same_file(const char* input_name, const char* output_name) {
  const char* program = program_name();
  print_to(stderr, "%s%s%s and %s are the same file\n", program, *program ? ": " : "", input_name,
           output_name);
  std::exit(STATUS_FAILURE);
}

void use_standard_streams(Options& options) {
  options.input_name = keep_name("<STDIN>");
  options.input = stdin;
  options.output_name = keep_name("<STDOUT>");
  options.output = stdout;
  // Both streams are already open and there is no output path to look up, so the streams
  // themselves are compared.
  exit_if_output_is_input(options.input, options.input_name, options.output, options.output_name);
}

// The input first, so that an input that cannot be opened leaves the output alone.
void open_both(Options& options) {
  options.input = open_or_exit(options.input_name, "rb");
  // Must come before the output is opened: "wb" empties an existing file, which would destroy the
  // input if both names lead to it.
  exit_if_same_file(options.input, options.input_name, options.output_name);
  options.output = open_or_exit(options.output_name, "wb");
}

void use_named_files(Options& options, const char* input_name, const char* output_name) {
  options.input_name = keep_name(input_name);
  options.output_name = keep_name(output_name);
  open_both(options);
}

}  // namespace

int print_to(std::FILE* stream, const char* format, ...) {
  va_list values;
  va_start(values, format);
  int written = std::vfprintf(stream, format, values);
  va_end(values);
  return written;
}

void print_version() {
  print_to(stderr, "VORN Transformation version %d.%d\n", VERSION_MAJOR, VERSION_MINOR);
  std::exit(STATUS_VERSION);
}

void usage_compressor() {
  print_to(stderr, "Usage: vorn [-v] [-b block_size] [infile] [outfile]\n");
  std::exit(STATUS_FAILURE);
}

void usage_decompressor() {
  print_to(stderr, "Usage: unvorn [-v] [infile] [outfile]\n");
  std::exit(STATUS_FAILURE);
}

std::FILE* open_or_exit(const char* path, const char* mode) {
  std::FILE* stream = std::fopen(path, mode);
  if (stream == nullptr) {
    int error = errno;
    print_to(stderr, "%s: %s could not be opened %s\n", std::strerror(error), path, mode);
    std::exit(STATUS_FAILURE);
  }
  return stream;
}

const char* program_name() { return current_program; }

// Copies the text, so a caller may pass a string that dies before the result is used, as the
// compressor's parser does with its derived name.
char* keep_name(std::string_view text) {
  // A list never moves its strings, so the pointers handed out stay valid.
  static std::list<std::string> kept;
  return kept.emplace_back(text).data();
}

void exit_if_same_file(std::FILE* input, const char* input_name, const char* output_path) {
  if (is_input_file(input, output_path)) exit_same_file(input_name, output_path);
}

void exit_if_output_is_input(std::FILE* input, const char* input_name, std::FILE* output,
                             const char* output_name) {
  if (writes_over_input(input, output)) exit_same_file(input_name, output_name);
}

Options parse_compressor_args(int argc, char** argv) {
  current_program = "vorn";
  Options options;
  bool version = false;
  int next = 1;
  int count = argc - 1;
  while (count >= 1) {
    const char* argument = argv[next];
    if (is(argument, "-b")) {
      // An accepted size is never negative, so anything but -1 here means an earlier -b.
      if (options.block_size != -1) {
        print_to(stderr, "redundant option -b\n");
        usage_compressor();
      }
      // With -b as the last argument, argv[next + 1] would be the null pointer that ends argv.
      if (count < 2) usage_compressor();
      // The value is whatever follows, even "-v" or "-b".
      options.block_size = to_block_size(argv[next + 1]);
      if (options.block_size < 0) {
        print_to(stderr, "level must be >= 0");
        std::exit(STATUS_FAILURE);
      }
      next += 2;
      count -= 2;
    } else if (is(argument, "-v")) {
      if (version) usage_compressor();
      version = true;
      ++next;
      --count;
    } else {
      break;
    }
  }
  // Acted on once the options are read, so a bad -b ends the run before -v can, and no file has
  // been opened yet.
  if (version) print_version();

  switch (count) {
    case 0:
      use_standard_streams(options);
      break;
    case 1: {
      // For "vorn -b 10 in", three arguments less two leave a count of 1, and the output becomes
      // "in.vnt".
      std::string derived(argv[next]);
      derived += ".vnt";
      use_named_files(options, argv[next], derived.c_str());
      break;
    }
    case 2:
      use_named_files(options, argv[next], argv[next + 1]);
      break;
    default:
      usage_compressor();
  }
  return options;
}

Options parse_decompressor_args(int argc, char** argv) {
  current_program = "unvorn";
  Options options;
  bool version = false;
  int next = 1;
  int count = argc - 1;
  while (count >= 1 && is(argv[next], "-v")) {
    if (version) usage_decompressor();
    version = true;
    ++next;
    --count;
  }
  if (version) print_version();

  switch (count) {
    case 0:
      use_standard_streams(options);
      break;
    // Unlike in the compressor, a single name derives no output file; the result goes to standard
    // output.
    case 1:
      options.input_name = keep_name(argv[next]);
      options.input = open_or_exit(options.input_name, "rb");
      options.output_name = keep_name("<STDOUT>");
      options.output = stdout;
      exit_if_output_is_input(options.input, options.input_name, options.output,
                              options.output_name);
      break;
    case 2:
      use_named_files(options, argv[next], argv[next + 1]);
      break;
    default:
      usage_decompressor();
  }
  return options;
}

// Returns what vfprintf gives: the number of bytes written, or a negative value on failure. Null
// names are replaced because %s needs a string.
int print_options(const Options& options) {
  const char* input = options.input_name != nullptr ? options.input_name : "(none)";
  const char* output = options.output_name != nullptr ? options.output_name : "(none)";
  return print_to(stderr, "Input: %s\nOutput: %s\nBlock size: %d\n", input, output,
                  static_cast<int>(options.block_size));
}
