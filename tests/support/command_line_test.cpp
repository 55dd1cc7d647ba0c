// The parsers and messages called in this process or a child of it, for what the
// programs do not show: the record a parser returns.
#include "command_line.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "stderr_capture.h"
#include "test_files.h"

namespace {

// Picks both the function to call and the program name that goes in front of the arguments.
enum class Parser { COMPRESSOR, DECOMPRESSOR };

// Parses `args` in a child working in `workdir` and prints the record it returns.
ChildOutcome parse_in_child(Parser parser, std::vector<std::string> args,
                            const std::string& workdir) {
  // A child is needed twice over: the parser may end the process, and chdir changes the directory
  // of the whole process. The record reaches the test as the text that print_options writes to
  // standard error.
  return run_in_child([&] {
    // Aborting keeps a failed setup from passing for one of the parser's own exits.
    if (chdir(workdir.c_str()) != 0) std::abort();
    // The name must go in before the pointers are taken, because the insert moves the strings and
    // may reallocate them.
    args.insert(args.begin(), parser == Parser::COMPRESSOR ? "vorn" : "unvorn");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    // argv ends with a null pointer as in main, and argc does not count it.
    argv.push_back(nullptr);
    int argc = static_cast<int>(args.size());
    Options options = parser == Parser::COMPRESSOR ? parse_compressor_args(argc, argv.data())
                                                   : parse_decompressor_args(argc, argv.data());
    print_options(options);
  });
}

// Builds the text print_options gives for a record, so a row of the table can state the expected
// record as one string.
std::string record(const std::string& input, const std::string& output, int block_size) {
  return "Input: " + input + "\nOutput: " + output + "\nBlock size: " + std::to_string(block_size) +
         "\n";
}

struct ParseCase {
  Parser parser;
  std::vector<std::string> args;
  std::string err;  // the record printed, or the parser's own message
  bool returned;
  int status;  // when it did not return
};

TEST(ParseArgs, FillsTheRecord) {
  // An input name alone gives vorn an output name with ".vnt" added, while unvorn stays with
  // standard output. The word after "-b" is always taken as its value, so in "-b -v doc.xml" the
  // "-v" reads as 0 and no version is printed. Numbers are read up to the first byte that does not
  // fit: "12abc" gives 12 and "abc" gives 0. unvorn has no "-b" option, so there it is a file
  // name.
  const ParseCase cases[] = {
      {Parser::COMPRESSOR, {}, record("<STDIN>", "<STDOUT>", -1), true, 0},
      {Parser::COMPRESSOR, {"doc.xml"}, record("doc.xml", "doc.xml.vnt", -1), true, 0},
      {Parser::COMPRESSOR, {"doc.xml", "out"}, record("doc.xml", "out", -1), true, 0},
      {Parser::COMPRESSOR, {"-b", "512", "doc.xml"}, record("doc.xml", "doc.xml.vnt", 512), true, 0},
      {Parser::COMPRESSOR, {"-b", "12abc"}, record("<STDIN>", "<STDOUT>", 12), true, 0},
      {Parser::COMPRESSOR, {"-b", "-v", "doc.xml"}, record("doc.xml", "doc.xml.vnt", 0), true, 0},
      {Parser::COMPRESSOR, {"-b", "0"}, record("<STDIN>", "<STDOUT>", 0), true, 0},
      {Parser::COMPRESSOR, {"-b", "-0"}, record("<STDIN>", "<STDOUT>", 0), true, 0},
      {Parser::COMPRESSOR, {"-b", "abc"}, record("<STDIN>", "<STDOUT>", 0), true, 0},
      {Parser::COMPRESSOR, {"-b", ""}, record("<STDIN>", "<STDOUT>", 0), true, 0},
      {Parser::COMPRESSOR, {"-b", " \t+7x"}, record("<STDIN>", "<STDOUT>", 7), true, 0},
      {Parser::COMPRESSOR, {"-b", "2147483647"}, record("<STDIN>", "<STDOUT>", 2147483647), true, 0},
      // Beyond the 32-bit range the value stops at the nearest end.
      {Parser::COMPRESSOR,
       {"-b", "99999999999999999999999"},
       record("<STDIN>", "<STDOUT>", 2147483647),
       true,
       0},
      {Parser::COMPRESSOR, {"-b", "-99999999999999999999"}, "level must be >= 0", false, 255},
      {Parser::COMPRESSOR, {"-b", "-1"}, "level must be >= 0", false, 255},
      {Parser::COMPRESSOR, {"-v", "-b", "1"}, "VORN Transformation version 0.90\n", false, 0},
      {Parser::DECOMPRESSOR, {}, record("<STDIN>", "<STDOUT>", -1), true, 0},
      {Parser::DECOMPRESSOR, {"doc.xml"}, record("doc.xml", "<STDOUT>", -1), true, 0},
      {Parser::DECOMPRESSOR, {"doc.xml", "out"}, record("doc.xml", "out", -1), true, 0},
      {Parser::DECOMPRESSOR, {"-b", "doc.xml"}, record("-b", "doc.xml", -1), true, 0},
  };
  for (const ParseCase& c : cases) {
    // A new directory for each case keeps files made by one out of the next. Both inputs must
    // exist, "-b" for the row in which unvorn takes it as its input.
    TempDir dir;
    write_file(dir.file("doc.xml"), "text\n");
    write_file(dir.file("-b"), "text\n");
    ChildOutcome outcome = parse_in_child(c.parser, c.args, dir.path());
    std::string shown = c.args.empty() ? "(none)" : c.args[0] + " ...";
    EXPECT_EQ(outcome.err, c.err) << shown;
    EXPECT_EQ(outcome.returned, c.returned) << shown;
    // The status means something only when the parser ended the process; rows that return hold 0
    // as a filler.
    if (!c.returned) {
      EXPECT_EQ(outcome.status, c.status) << shown;
    }
  }
}

TEST(ParseArgs, NoArgumentVectorAtAllIsAUsageError) {
  ChildOutcome vorn = run_in_child([] {
    // Not even the program name is there, so argc is 0 and argv[0] is the null that ends the list.
    char* argv[] = {nullptr};
    parse_compressor_args(0, argv);
  });
  // A parent sees only the low eight bits of an exit status, so -1 also shows as 255.
  EXPECT_EQ(vorn.status, 255);
  EXPECT_EQ(vorn.err, "Usage: vorn [-v] [-b block_size] [infile] [outfile]\n");
  ChildOutcome unvorn = run_in_child([] {
    char* argv[] = {nullptr};
    parse_decompressor_args(0, argv);
  });
  EXPECT_EQ(unvorn.status, 255);
  EXPECT_EQ(unvorn.err, "Usage: unvorn [-v] [infile] [outfile]\n");
}

TEST(OpenOrExit, GivesTheStreamOrReportsTheFailure) {
  TempDir dir;
  std::string present = dir.file("present");
  write_file(present, "x");
  std::FILE* stream = open_or_exit(present.c_str(), "rb");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(std::fgetc(stream), 'x');
  std::fclose(stream);

  std::string missing = dir.file("missing");
  // Runs in a child because a failed open ends the process. The message gives the system's reason,
  // the name and the mode.
  ChildOutcome outcome = run_in_child([&] { open_or_exit(missing.c_str(), "rb"); });
  EXPECT_EQ(outcome.status, 255);
  EXPECT_EQ(outcome.err, std::string(std::strerror(ENOENT)) + ": " + missing + " could not be opened rb\n");
}

TEST(CommandLineMessages, BannerAndUsageLinesEndTheProcess) {
  struct Case {
    void (*call)();
    const char* err;
    int status;
  };
  const Case cases[] = {
      {print_version, "VORN Transformation version 0.90\n", 0},
      {usage_compressor, "Usage: vorn [-v] [-b block_size] [infile] [outfile]\n", 255},
      {usage_decompressor, "Usage: unvorn [-v] [infile] [outfile]\n", 255},
  };
  for (const Case& c : cases) {
    ChildOutcome outcome = run_in_child(c.call);
    // Needed beside the status: print_version exits with 0, which by itself would not show that
    // the call never came back.
    EXPECT_FALSE(outcome.returned);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.err, c.err);
  }
}

TEST(PrintOptions, WritesTheThreeLinesAndGivesTheCount) {
  Options options;
  options.input_name = keep_name("in.xml");
  options.output_name = keep_name("out.vnt");
  options.block_size = 512;
  int written = 0;
  std::string err = capture_stderr([&] { written = print_options(options); });
  EXPECT_EQ(err, "Input: in.xml\nOutput: out.vnt\nBlock size: 512\n");
  // The result is the number of characters over all three lines, not that of the last one.
  EXPECT_EQ(written, static_cast<int>(err.size()));

  // A record nobody has filled must print too: the missing names show as "(none)" and the block
  // size as -1.
  Options empty;
  EXPECT_EQ(capture_stderr([&] { print_options(empty); }),
            "Input: (none)\nOutput: (none)\nBlock size: -1\n");
}

TEST(PrintTo, FormatsOntoTheStream) {
  int written = 0;
  std::string err = capture_stderr([&] { written = print_to(stderr, "%s=%d;", "n", 42); });
  EXPECT_EQ(err, "n=42;");
  // The count is that of the formatted text, "n=42;", as with printf.
  EXPECT_EQ(written, 5);
}

TEST(KeepName, CopiesAnyBytes) {
  std::string bytes("a\xFF\x80 b", 5);
  char* kept = keep_name(bytes);
  // Changing the source after the call shows that the kept name is a copy with storage of its own.
  bytes[0] = 'z';
  EXPECT_EQ(std::string(kept), std::string("a\xFF\x80 b", 5));
  // The copy is closed with a zero byte, so it can be used as a C string.
  EXPECT_EQ(kept[5], '\0');
}

}  // namespace
