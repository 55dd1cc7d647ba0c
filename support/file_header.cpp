#include "file_header.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "command_line.h"

namespace {

constexpr char MAGIC[4] = {'v', 'o', 'r', 'n'};
constexpr int VERSION_BYTE = 90;  // 100 * major + minor
constexpr int STATUS_BAD_HEADER = -1;
constexpr char SUFFIX[] = ".vnt";

// The stored name comes from the file, not from whoever runs the program, so it may
// only name a file beside the input: its directories are dropped, and a name that
// leaves nothing (empty, "." or "..") counts as no name at all.
std::string name_beside_input(const std::string& stored, const char* input_name) {
  size_t cut = stored.find_last_of("/\\");
  std::string file = cut == std::string::npos ? stored : stored.substr(cut + 1);
  if (file.empty() || file == "." || file == "..") return "";
  std::string directory;
  if (input_name != nullptr) {
    const char* slash = std::strrchr(input_name, '/');
    if (slash != nullptr) directory.assign(input_name, static_cast<size_t>(slash - input_name + 1));
  }
  return directory + file;
}

void open_output(Options& options, std::FILE* input) {
  exit_if_same_file(input, options.input_name, options.output_name);
  options.output = open_or_exit(options.output_name, "wb");
}

}  // namespace

void write_header(const Options& options, std::FILE* output) {
  std::fwrite(MAGIC, 1, sizeof MAGIC, output);
  std::fputc(0, output);
  std::fputc(VERSION_BYTE, output);
  if (options.input_name != nullptr) std::fputs(options.input_name, output);
  std::fputc(0, output);
}

void read_header(Options& options, std::FILE* input) {
  for (char expected : MAGIC) {
    if (std::fgetc(input) != static_cast<unsigned char>(expected)) {
      print_to(stderr, "Input file is not an VORN Transformed file\n");
      std::exit(STATUS_BAD_HEADER);
    }
  }
  std::fgetc(input);  // any byte stands between the magic and the version

  // At the end of the file this is EOF, -1, and is reported as version 0.-1.
  int version = std::fgetc(input);
  if (version != VERSION_BYTE) {
    print_to(stderr,
             "Input file is compressed with an incompatible version %d.%d of VORN "
             "Transformation\n(this is version %d.%d)\n",
             version / 100, version % 100, VERSION_BYTE / 100, VERSION_BYTE % 100);
    std::exit(STATUS_BAD_HEADER);
  }

  // The name grows as needed, so no length of it can overrun anything.
  std::string stored;
  for (int byte; (byte = std::fgetc(input)) != 0;) {
    if (byte == EOF) {
      print_to(stderr, "EOF encountered in VNT file header\n");
      std::exit(STATUS_BAD_HEADER);
    }
    stored += static_cast<char>(byte);
  }

  if (options.output_name != nullptr) return;

  std::string beside = name_beside_input(stored, options.input_name);
  if (!beside.empty()) {
    options.output_name = keep_name(beside);
    open_output(options, input);
    return;
  }

  if (options.input_name == nullptr) {
    options.input_name = keep_name("<STDIN>");
    options.output_name = keep_name("<STDOUT>");
    // A name never stands without its stream.
    if (options.input == nullptr) options.input = stdin;
    if (options.output == nullptr) options.output = stdout;
    return;
  }

  const char* dot = std::strrchr(options.input_name, '.');
  if (dot != nullptr && std::strcmp(dot, SUFFIX) == 0) {
    options.output_name =
        keep_name(std::string(options.input_name, static_cast<size_t>(dot - options.input_name)));
    open_output(options, input);
    return;
  }

  print_to(stderr, "Input file %s does not have the %s suffix, decompressing to standard output\n",
           options.input_name, SUFFIX);
  options.output_name = keep_name("<STDOUT>");
  options.output = stdout;
  exit_if_output_is_input(input, options.input_name, options.output, options.output_name);
}
