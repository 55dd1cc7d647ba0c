// The command lines of the built programs: messages, exit status and which files
// exist afterwards. The transformed bytes are another matter and are not looked at.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "run_program.h"
#include "test_files.h"

namespace {

// Every row of the table expects its program's mark first on standard error, even with a usage
// error or -v.
const std::string VORN_MARK = "!VORN!\n";
const std::string UNVORN_MARK = "!UNVORN!\n";
const std::string VORN_USAGE = "Usage: vorn [-v] [-b block_size] [infile] [outfile]\n";
const std::string UNVORN_USAGE = "Usage: unvorn [-v] [infile] [outfile]\n";
const std::string BANNER = "VORN Transformation version 0.90\n";
// Plain text: nothing in it for either program to remark on.
const std::string DOCUMENT = "plain text\n";

// For "missing" with mode "rb" this gives the system's text for ENOENT, then ": missing could not
// be opened rb" and a line end.
std::string cannot_open(const std::string& path, const char* mode, int error = ENOENT) {
  return std::strerror(error) + (": " + path) + " could not be opened " + mode + "\n";
}

// One command line and all that is checked after it. The args leave out the program's own name.
struct ProgramCase {
  const char* program;
  std::vector<std::string> args;
  std::string err;  // everything on standard error
  int status;
  std::vector<std::string> created;  // the files the run leaves besides doc.xml and in.vnt
  std::vector<std::string> absent;   // paths elsewhere that the run must not create
};

std::vector<std::string> files_in(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory is listed in no particular order, so the names are sorted to compare equal to a
  // sorted expectation.
  std::sort(names.begin(), names.end());
  return names;
}

// Every case runs in a fresh directory holding only doc.xml and in.vnt.
const std::vector<ProgramCase>& program_cases() {
  // Built on the first call and kept, so the returned reference stays valid. In these rows status
  // 1 goes with nothing but the mark on standard error, 0 with the banner, and 255 with a usage,
  // option or file message. An option takes the next argument whatever it looks like: in "-b -v
  // doc.xml" the -v is the block size, so no banner is expected and doc.xml.vnt is written.
  static const std::vector<ProgramCase> cases = {
      {"vorn", {}, VORN_MARK, 1, {}, {}},
      {"vorn", {"doc.xml"}, VORN_MARK, 1, {"doc.xml.vnt"}, {}},
      {"vorn", {"doc.xml", "out"}, VORN_MARK, 1, {"out"}, {}},
      {"vorn", {"-b", "512", "doc.xml"}, VORN_MARK, 1, {"doc.xml.vnt"}, {}},
      {"vorn", {"-b", "12abc"}, VORN_MARK, 1, {}, {}},
      {"vorn", {"-b", "-v", "doc.xml"}, VORN_MARK, 1, {"doc.xml.vnt"}, {}},
      {"vorn", {"-b", "0", "doc.xml", "out"}, VORN_MARK, 1, {"out"}, {}},
      {"vorn", {"-b"}, VORN_MARK + VORN_USAGE, 255, {}, {}},
      {"vorn", {"-b", "1", "-b", "2"}, VORN_MARK + "redundant option -b\n" + VORN_USAGE, 255, {}, {}},
      {"vorn", {"-b", "-3", "doc.xml"}, VORN_MARK + "level must be >= 0", 255, {}, {}},
      {"vorn", {"-v"}, VORN_MARK + BANNER, 0, {}, {}},
      {"vorn", {"-v", "a", "b", "c"}, VORN_MARK + BANNER, 0, {}, {}},
      {"vorn", {"-v", "doc.xml"}, VORN_MARK + BANNER, 0, {}, {}},
      {"vorn", {"-v", "-v"}, VORN_MARK + VORN_USAGE, 255, {}, {}},
      {"vorn", {"-v", "-b"}, VORN_MARK + VORN_USAGE, 255, {}, {}},
      {"vorn", {"a", "b", "c"}, VORN_MARK + VORN_USAGE, 255, {}, {}},
      {"vorn", {"doc.xml", "-v"}, VORN_MARK, 1, {"-v"}, {}},
      // The suffix goes onto any name, also one that has it already.
      {"vorn", {"in.vnt"}, VORN_MARK, 1, {"in.vnt.vnt"}, {}},
      {"vorn", {"./doc.xml"}, VORN_MARK, 1, {"doc.xml.vnt"}, {}},
      // Only exactly "-b" is the option.
      {"vorn", {"-b5"}, VORN_MARK + cannot_open("-b5", "rb"), 255, {}, {}},
      {"vorn", {"-x"}, VORN_MARK + cannot_open("-x", "rb"), 255, {}, {}},
      {"vorn", {"missing"}, VORN_MARK + cannot_open("missing", "rb"), 255, {}, {}},
      {"vorn", {"missing", "out"}, VORN_MARK + cannot_open("missing", "rb"), 255, {}, {}},
      {"vorn", {"doc.xml", "nodir/out"}, VORN_MARK + cannot_open("nodir/out", "wb"), 255, {}, {}},
      {"vorn", {"doc.xml", "doc.xml"}, VORN_MARK + "vorn: doc.xml and doc.xml are the same file\n",
       255, {}, {}},
      {"vorn", {"doc.xml", "./doc.xml"},
       VORN_MARK + "vorn: doc.xml and ./doc.xml are the same file\n", 255, {}, {}},
      // A device is not emptied by opening it, so it may be both.
      {"vorn", {"/dev/null", "/dev/null"}, VORN_MARK, 1, {}, {"/dev/null.vnt"}},

      {"unvorn", {}, UNVORN_MARK, 1, {}, {}},
      {"unvorn", {"in.vnt"}, UNVORN_MARK, 1, {}, {}},
      {"unvorn", {"in.vnt", "restored"}, UNVORN_MARK, 1, {"restored"}, {}},
      // One name always goes to standard output, whatever its suffix.
      {"unvorn", {"doc.xml"}, UNVORN_MARK, 1, {}, {}},
      {"unvorn", {"-v"}, UNVORN_MARK + BANNER, 0, {}, {}},
      {"unvorn", {"-v", "a", "b", "c"}, UNVORN_MARK + BANNER, 0, {}, {}},
      {"unvorn", {"-v", "-v"}, UNVORN_MARK + UNVORN_USAGE, 255, {}, {}},
      {"unvorn", {"a", "b", "c"}, UNVORN_MARK + UNVORN_USAGE, 255, {}, {}},
      {"unvorn", {"-b", "5"}, UNVORN_MARK + cannot_open("-b", "rb"), 255, {}, {}},
      {"unvorn", {"doc.xml", "-b"}, UNVORN_MARK, 1, {"-b"}, {}},
      {"unvorn", {"missing"}, UNVORN_MARK + cannot_open("missing", "rb"), 255, {}, {}},
      {"unvorn", {"missing", "out"}, UNVORN_MARK + cannot_open("missing", "rb"), 255, {}, {}},
      {"unvorn", {"in.vnt", "in.vnt"}, UNVORN_MARK + "unvorn: in.vnt and in.vnt are the same file\n",
       255, {}, {}},
  };
  return cases;
}

TEST(CommandLines, CommandLinesGiveTheirMessagesStatusesAndFiles) {
  for (const ProgramCase& c : program_cases()) {
    TempDir dir;
    write_file(dir.file("doc.xml"), DOCUMENT);
    // Holds the same plain text as doc.xml, so only the names tell the two inputs apart.
    write_file(dir.file("in.vnt"), DOCUMENT);
    std::string shown = std::string(c.program);
    for (const std::string& a : c.args) shown += " " + a;

    ProgramResult result = run_program(program_path(c.program), c.args, "", dir.path());
    EXPECT_EQ(result.err, c.err) << shown;
    EXPECT_EQ(result.status, c.status) << shown;
    // The listing must match completely, so an unexpected file fails the case just as a missing
    // one does. For "vorn doc.xml out" it is doc.xml, in.vnt, out.
    std::vector<std::string> expected = c.created;
    expected.push_back("doc.xml");
    expected.push_back("in.vnt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files_in(dir.path()), expected) << shown;
    // The listing covers only the fresh directory, so paths outside it, such as /dev/null.vnt, are
    // checked one by one.
    for (const std::string& path : c.absent) EXPECT_FALSE(file_exists(path)) << shown << ": " << path;
    // The inputs are never touched, whatever the command line.
    EXPECT_EQ(read_file(dir.file("doc.xml")), DOCUMENT) << shown;
    EXPECT_EQ(read_file(dir.file("in.vnt")), DOCUMENT) << shown;
  }
}

TEST(CommandLines, AnOutputThatIsTheInputThroughALinkIsRefused) {
  // The names differ but lead to one file, so comparing names would not reveal it. Where args
  // holds only doc.xml, the link sits at the name the program makes up by adding its suffix.
  struct LinkCase {
    const char* program;
    std::vector<std::string> args;
    // True makes a symbolic link; false makes a hard link, a second directory entry for the same
    // file.
    bool symbolic;
    const char* link;  // made to point at doc.xml
    std::string err;
  };
  const LinkCase cases[] = {
      {"vorn", {"doc.xml"}, true, "doc.xml.vnt",
       VORN_MARK + "vorn: doc.xml and doc.xml.vnt are the same file\n"},
      {"vorn", {"doc.xml"}, false, "doc.xml.vnt",
       VORN_MARK + "vorn: doc.xml and doc.xml.vnt are the same file\n"},
      {"vorn", {"doc.xml", "other"}, true, "other",
       VORN_MARK + "vorn: doc.xml and other are the same file\n"},
      {"unvorn", {"doc.xml", "other"}, false, "other",
       UNVORN_MARK + "unvorn: doc.xml and other are the same file\n"},
  };
  for (const LinkCase& c : cases) {
    TempDir dir;
    write_file(dir.file("doc.xml"), DOCUMENT);
    std::string target = dir.file("doc.xml");
    std::string link = dir.file(c.link);
    // The local variable link hides the system function of that name, hence the leading colons.
    ASSERT_EQ(c.symbolic ? symlink(target.c_str(), link.c_str()) : ::link(target.c_str(), link.c_str()), 0);

    ProgramResult result = run_program(program_path(c.program), c.args, "", dir.path());
    EXPECT_EQ(result.err, c.err) << c.link;
    EXPECT_EQ(result.status, 255) << c.link;
    // Opening the output for writing with truncation would already have emptied the document, so
    // whole contents show that the refusal came first.
    EXPECT_EQ(read_file(target), DOCUMENT) << "the input is left whole: " << c.link;
  }
}

// Runs `program` with its standard input and output opened on files, as a shell's
// "<", ">>" or "1<>" would, and its standard error sent to `err_path`.
int run_with_streams(const std::string& program, const std::vector<std::string>& args,
                     const std::string& in_path, const std::string& out_path, int out_flags,
                     const std::string& err_path) {
  // The files are opened in the child, so the test program's own standard streams stay as they
  // are.
  pid_t pid = fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    // Without an input path, /dev/null gives an immediate end of input.
    int in = in_path.empty() ? open("/dev/null", O_RDONLY) : open(in_path.c_str(), O_RDONLY);
    // The mode 0644 matters only if out_flags contains O_CREAT; the flags used below open a file
    // that exists already.
    int out = open(out_path.c_str(), out_flags, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // 126 here and 127 after a failed execv differ from the expected 1 and 255, so a broken setup
    // cannot pass for a result. _exit also keeps the child from flushing stdio buffers copied from
    // the parent.
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // execv needs the program as the first entry and a null pointer after the last. The pointers
    // refer to strings owned by the caller, which live on in the child until the program is
    // replaced.
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int wstatus = 0;
  // A signal can interrupt the wait. Without the retry wstatus would stay 0 and read as an exit
  // with status 0.
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  // A program killed by signal 11 gives 139, so a crash cannot be mistaken for status 1 or 255.
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

TEST(CommandLines, AStandardOutputThatIsTheInputIsRefused) {
  // The document is the output in every case; input_on_stdin decides whether it is also standard
  // input or is named in args.
  struct StreamCase {
    const char* program;
    std::vector<std::string> args;
    bool input_on_stdin;
    int out_flags;
    bool emptied_first;  // the output was opened with truncation, as ">" does
    std::string err;
    int status;
  };
  // Appended output would lengthen the very file that is being read.
  const int APPEND = O_WRONLY | O_APPEND;
  const int OVERWRITE = O_RDWR;  // "1<>": no truncation, writes from the start
  const StreamCase cases[] = {
      {"vorn", {}, true, APPEND, false,
       VORN_MARK + "vorn: <STDIN> and <STDOUT> are the same file\n", 255},
      {"vorn", {}, true, OVERWRITE, false,
       VORN_MARK + "vorn: <STDIN> and <STDOUT> are the same file\n", 255},
      {"unvorn", {}, true, APPEND, false,
       UNVORN_MARK + "unvorn: <STDIN> and <STDOUT> are the same file\n", 255},
      {"unvorn", {"DOC"}, false, APPEND, false,
       UNVORN_MARK + "unvorn: DOC and <STDOUT> are the same file\n", 255},
      // Already emptied, the input has nothing to lose: an ordinary, empty run.
      {"vorn", {}, true, O_WRONLY | O_TRUNC, true, VORN_MARK, 1},
  };
  for (const StreamCase& c : cases) {
    TempDir dir;
    std::string doc = dir.file("doc.xml");
    write_file(doc, DOCUMENT);
    // "DOC" stands for the document's path, which only the directory decides.
    auto placed = [&](std::string text) {
      // Each search starts again at the front, so the loop relies on the inserted path not
      // containing "DOC" in capitals; its ending doc.xml does not match.
      for (size_t at; (at = text.find("DOC")) != std::string::npos;) text.replace(at, 3, doc);
      return text;
    };
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(placed(a));
    int status = run_with_streams(program_path(c.program), args, c.input_on_stdin ? doc : "", doc,
                                  c.out_flags, dir.file("err"));
    std::string shown = std::string(c.program) + (c.args.empty() ? " <doc.xml" : " doc.xml");
    EXPECT_EQ(status, c.status) << shown;
    // The message names the document by its path, so the expected text gets the same replacement
    // as the arguments.
    EXPECT_EQ(read_file(dir.file("err")), placed(c.err)) << shown;
    // With O_TRUNC the document was emptied by the open, before the program started, so there are
    // no contents left to compare.
    if (!c.emptied_first) {
      EXPECT_EQ(read_file(doc), DOCUMENT) << "the input is left whole: " << shown;
    }
  }
}

TEST(CommandLines, ArgumentsOfAnyLengthOrBytesAreNames) {
  TempDir dir;
  const std::string odd_name("\xFF\x80 \x01name", 9);
  write_file(dir.file(odd_name), DOCUMENT);
  ProgramResult odd = run_program(program_path("vorn"), {odd_name}, "", dir.path());
  EXPECT_EQ(odd.err, VORN_MARK);
  EXPECT_EQ(odd.status, 1);
  EXPECT_TRUE(file_exists(dir.file(odd_name + ".vnt")));

  // Far beyond what a file name may have, so opening fails with ENAMETOOLONG instead of ENOENT,
  // yet short enough to be passed as one argument.
  const std::string long_name(100000, 'n');
  for (const char* program : {"vorn", "unvorn"}) {
    ProgramResult result = run_program(program_path(program), {long_name}, "", dir.path());
    EXPECT_EQ(result.status, 255) << program;
    // The whole name must come back in the message, so a program that cut it to a fixed buffer
    // would fail here.
    EXPECT_NE(result.err.find(cannot_open(long_name, "rb", ENAMETOOLONG)), std::string::npos)
        << program;
  }
}

}  // namespace
