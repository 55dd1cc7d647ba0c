/*
 * Checks the header in front of the transformed text: "vorn", one separating byte, a version byte,
 * the stored name and a zero byte. write_header takes the name from the Options record;
 * read_header reads all of it and, when the record has no output name, also chooses and opens the
 * output. It tries the stored name first, then the input name without ".vnt", and then standard
 * output. Cases that end the process run in a child, and a "REST" or "body" after the header shows
 * where reading stopped.
 */
#include "file_header.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "command_line.h"
#include "stderr_capture.h"
#include "test_files.h"

namespace {

// Builds a header by hand, so that read_header is tested without relying on write_header. The
// length 5 keeps the zero byte after the magic, and version 90 stands for 0.90.
std::string header(const std::string& name, char version = 90) {
  return std::string("vorn\0", 5) + version + name + std::string(1, '\0');
}

// A null input name is passed on as null, to tell a record without a name from one with an empty
// name. The stream is closed before the file is read back, since the header may still be in its
// buffer.
std::string written_header(const char* input_name) {
  TempDir dir;
  std::string path = dir.file("header");
  std::FILE* out = std::fopen(path.c_str(), "wb");
  Options options;
  options.input_name = input_name != nullptr ? keep_name(input_name) : nullptr;
  write_header(options, out);
  std::fclose(out);
  return read_file(path);
}

TEST(WriteHeader, LaysOutMagicZeroVersionNameZero) {
  // The literal is split because "a" is a hex digit and would be drawn into the \x5A escape. The
  // length is 4 + 1 + 1 + 5 + 1 = 12.
  EXPECT_EQ(written_header("a.xml"), std::string("vorn\0\x5A" "a.xml\0", 12));
  EXPECT_EQ(written_header(nullptr), std::string("vorn\0\x5A\0", 7));
  EXPECT_EQ(written_header(""), std::string("vorn\0\x5A\0", 7));
}

// A file holding `bytes` followed by "REST", and a stream open on it.
class HeaderFile {
 public:
  explicit HeaderFile(const std::string& bytes, const std::string& name = "in.vnt")
      : path_(dir_.file(name)) {
    write_file(path_, bytes + "REST");
    stream_ = std::fopen(path_.c_str(), "rb");
    if (stream_ == nullptr) std::abort();
  }
  // Runs before the members are destroyed, so the stream is closed while its directory still
  // exists. Tests only borrow the stream and must not close it.
  ~HeaderFile() { std::fclose(stream_); }
  std::FILE* stream() const { return stream_; }
  const std::string& path() const { return path_; }
  const TempDir& dir() const { return dir_; }
  // What follows the header: "REST" when the reader stopped right after it.
  std::string rest() const {
    // The buffer is larger than the four bytes expected, so a reader that stopped too early shows
    // up as extra text. Reading moves the stream, so a second call would not give the same answer.
    char buffer[16] = {};
    size_t got = std::fread(buffer, 1, sizeof buffer, stream_);
    return std::string(buffer, got);
  }

 private:
  // Must stay above path_: members are initialized in the order of declaration, and path_ is made
  // from dir_.
  TempDir dir_;
  std::string path_;
  std::FILE* stream_ = nullptr;
};

struct BadHeaderCase {
  std::string bytes;  // the whole file
  std::string message;
};

TEST(ReadHeader, ABadHeaderIsReportedAndEndsTheProcess) {
  const std::string not_ours = "Input file is not an VORN Transformed file\n";
  const std::string eof = "EOF encountered in VNT file header\n";
  // The rows fit a version shown as n / 100 and n % 100 without padding: 0x5B is 91 and gives
  // "0.91", 0x64 is 100 and gives "1.0". At the end of the file the byte reads as -1, hence
  // "0.-1".
  auto incompatible = [](const char* version) {
    return std::string("Input file is compressed with an incompatible version ") + version +
           " of VORN Transformation\n(this is version 0.90)\n";
  };
  // Where bytes after a zero matter, the string is built with an explicit length, because a plain
  // literal would end at that zero. The last two files stop before the zero byte that closes the
  // name.
  const BadHeaderCase cases[] = {
      {"", not_ours},
      {"vor", not_ours},
      {"VORN\0\x5A", not_ours},
      {"vorx\0\x5A\0", not_ours},
      {"vorn", incompatible("0.-1")},  // the version byte is the end of the file
      {std::string("vorn\0", 5), incompatible("0.-1")},
      {std::string("vorn\0\x64\0", 7), incompatible("1.0")},
      {std::string("vorn\0\x5B\0", 7), incompatible("0.91")},
      {std::string("vorn\0\xFF\0", 7), incompatible("2.55")},
      {std::string("vorn\0\x5A", 6), eof},
      {std::string("vorn\0\x5A" "doc.xml", 13), eof},
  };
  for (const BadHeaderCase& c : cases) {
    TempDir dir;
    std::string path = dir.file("bad.vnt");
    write_file(path, c.bytes);
    ChildOutcome outcome = run_in_child([&] {
      std::FILE* in = std::fopen(path.c_str(), "rb");
      Options options;
      read_header(options, in);
    });
    EXPECT_FALSE(outcome.returned) << c.message;
    EXPECT_EQ(outcome.status, 255) << c.message;
    EXPECT_EQ(outcome.err, c.message);
  }
}

TEST(ReadHeader, WithAnOutputNameReadsTheWholeHeaderAndChangesNothing) {
  // 1023 and 1024 characters lie on both sides of what a 1024-byte buffer holds together with its
  // closing zero; 70000 is far beyond it.
  const std::string names[] = {"", "doc.xml", std::string(1023, 'n'), std::string(1024, 'n'),
                               std::string(70000, 'n')};
  for (const std::string& name : names) {
    // Any byte may stand between the magic and the version.
    std::string bytes = header(name);
    bytes[4] = '\x7F';
    HeaderFile file(bytes);
    Options options;
    options.input_name = keep_name("in.vnt");
    options.output_name = keep_name("chosen");
    // Copies the pointers, not the text, so the comparisons below show that the very same names
    // are still in place.
    Options before = options;
    std::string err = capture_stderr([&] { read_header(options, file.stream()); });
    EXPECT_EQ(err, "");
    EXPECT_EQ(file.rest(), "REST") << name.size();
    EXPECT_EQ(options.input_name, before.input_name);
    EXPECT_EQ(options.output_name, before.output_name);
    // The chosen name is left for the caller to open.
    EXPECT_EQ(options.output, nullptr);
  }
}

TEST(ReadHeader, AStoredNameWinsAndIsOpenedBesideTheInput) {
  // Longer than the old 1024-byte buffer.
  std::string long_name(1500, 'd');
  long_name += "/restored";
  struct Case {
    std::string stored;
    std::string file;  // what is opened, in the input's directory
  };
  // The name comes from the file: whatever directories it names, the output stays beside the input.
  const Case cases[] = {
      {"restored.xml", "restored.xml"},  {long_name, "restored"},
      {"/etc/passwd", "passwd"},         {"../../escaped.xml", "escaped.xml"},
      {"a/../../b.xml", "b.xml"},        {"dir\\win.xml", "win.xml"},
  };
  // Only the part after the last slash or backslash is used, and it is joined to the input's
  // directory: "a/../../b.xml" becomes "b.xml" next to the input.
  for (const Case& c : cases) {
    HeaderFile file(header(c.stored));
    Options options;
    options.input_name = keep_name(file.path());
    read_header(options, file.stream());
    ASSERT_NE(options.output, nullptr) << c.stored;
    EXPECT_EQ(std::string(options.output_name), file.dir().file(c.file));
    EXPECT_EQ(file.rest(), "REST");
    // read_header opened this stream, but the caller has to close it.
    std::fclose(options.output);
    EXPECT_TRUE(file_exists(file.dir().file(c.file))) << c.stored;
  }
}

TEST(ReadHeader, AStoredNameThatLeavesNoFileNameCountsAsNone) {
  // After the last slash these leave "..", ".", nothing and "..", none of which can name a file.
  // The output name then comes from the input, "doc.vnt" giving "doc".
  for (const char* stored : {"..", ".", "dir/", "a/.."}) {
    HeaderFile file(header(stored), "doc.vnt");
    Options options;
    options.input_name = keep_name(file.path());
    read_header(options, file.stream());
    ASSERT_NE(options.output, nullptr) << stored;
    std::fclose(options.output);
    EXPECT_EQ(std::string(options.output_name), file.dir().file("doc")) << stored;
  }
}

TEST(ReadHeader, AStoredNameThatCannotBeOpenedEndsTheProcess) {
  // The name is too long for a single path component. It is not cut to fit, so the open fails and
  // the message shows it in full.
  HeaderFile file(header(std::string(5000, 'x')));
  ChildOutcome outcome = run_in_child([&] {
    Options options;
    options.input_name = keep_name(file.path());
    read_header(options, file.stream());
  });
  EXPECT_EQ(outcome.status, 255);
  EXPECT_EQ(outcome.err, std::string(std::strerror(ENAMETOOLONG)) + ": " +
                             file.dir().file(std::string(5000, 'x')) + " could not be opened wb\n");
}

TEST(ReadHeader, AStoredNameThatIsTheInputItselfLeavesItUntouched) {
  TempDir dir;
  std::string path = dir.file("self.vnt");
  // Reduced to its last part and put beside the input, the stored path leads back to the input
  // itself. Opening that with "wb" would empty the file, so the comparison must come before the
  // open; the unchanged bytes at the end prove that it does.
  std::string bytes = header(path) + "REST";
  write_file(path, bytes);
  ChildOutcome outcome = run_in_child([&] {
    Options options;
    options.input_name = keep_name(path);
    read_header(options, std::fopen(path.c_str(), "rb"));
  });
  EXPECT_EQ(outcome.status, 255);
  EXPECT_EQ(outcome.err, path + " and " + path + " are the same file\n");
  EXPECT_EQ(read_file(path), bytes);
}

TEST(ReadHeader, WithNoStoredNameTheInputNameLosesItsSuffix) {
  HeaderFile file(header(""), "doc.vnt");
  Options options;
  options.input_name = keep_name(file.path());
  std::string err = capture_stderr([&] { read_header(options, file.stream()); });
  EXPECT_EQ(err, "");
  ASSERT_NE(options.output, nullptr);
  std::fclose(options.output);
  EXPECT_EQ(std::string(options.output_name), file.dir().file("doc"));
  EXPECT_EQ(std::string(options.input_name), file.path()) << "the input name stays as it was";
  EXPECT_TRUE(file_exists(file.dir().file("doc")));
}

TEST(ReadHeader, WithNoStoredNameAnyOtherInputNameGoesToStandardOutput) {
  // Only the text after the last "." counts, byte for byte.
  const char* const names[] = {"doc.VNT", "doc.vnt.bak", "dir.vnt/doc", "doc", "vnt"};
  for (const char* name : names) {
    HeaderFile file(header(""));
    Options options;
    // No file has this name; the header comes from the stream, so the name alone decides.
    options.input_name = keep_name(name);
    std::string err = capture_stderr([&] { read_header(options, file.stream()); });
    EXPECT_EQ(err, std::string("Input file ") + name +
                       " does not have the .vnt suffix, decompressing to standard output\n");
    EXPECT_EQ(std::string(options.output_name), "<STDOUT>");
    EXPECT_EQ(options.output, stdout);
    EXPECT_EQ(file.rest(), "REST");
  }
}

TEST(ReadHeader, AnInputNamedOnlyTheSuffixGivesAnEmptyNameThatCannotBeOpened) {
  HeaderFile file(header(""));
  ChildOutcome outcome = run_in_child([&] {
    Options options;
    // Taking off the suffix leaves an empty name, which fopen refuses with ENOENT. The two blanks
    // in the message stand around that empty name.
    options.input_name = keep_name(".vnt");
    read_header(options, file.stream());
  });
  EXPECT_EQ(outcome.status, 255);
  EXPECT_EQ(outcome.err, std::string(std::strerror(ENOENT)) + ":  could not be opened wb\n");
}

TEST(ReadHeader, WithNoNamesAtAllTheStandardStreamsAreChosen) {
  HeaderFile file(header(""));
  Options options;
  std::string err = capture_stderr([&] { read_header(options, file.stream()); });
  EXPECT_EQ(err, "");
  EXPECT_EQ(std::string(options.input_name), "<STDIN>");
  EXPECT_EQ(std::string(options.output_name), "<STDOUT>");
  EXPECT_EQ(options.input, stdin);
  EXPECT_EQ(options.output, stdout);

  // Streams already in the record are kept.
  HeaderFile again(header(""));
  Options with_streams;
  with_streams.input = again.stream();
  // Differs from the default, standard output, so a stream that got replaced would be noticed.
  with_streams.output = stderr;
  read_header(with_streams, again.stream());
  EXPECT_EQ(with_streams.input, again.stream());
  EXPECT_EQ(with_streams.output, stderr);
}

TEST(Header, WhatIsWrittenIsReadBack) {
  TempDir dir;
  std::string path = dir.file("round.vnt");
  std::FILE* out = std::fopen(path.c_str(), "wb");
  Options written;
  // The full path goes into the header. On reading, its directory is dropped and the input's put
  // in its place; both are the same here, so the path comes out as it went in.
  written.input_name = keep_name(dir.file("original.xml"));
  write_header(written, out);
  std::fputs("body", out);
  std::fclose(out);

  Options read;
  read.input_name = keep_name(path);
  std::FILE* in = std::fopen(path.c_str(), "rb");
  read_header(read, in);
  ASSERT_NE(read.output, nullptr);
  std::fclose(read.output);
  EXPECT_EQ(std::string(read.output_name), dir.file("original.xml"));
  // The first byte of the body is next, so the reader took exactly what the writer wrote.
  EXPECT_EQ(std::fgetc(in), 'b');
  std::fclose(in);
}

}  // namespace
