#pragma once
// Runs a built program as a child process, feeding it bytes on standard input and
// collecting what it writes, so that tests can check bytes, messages and exit status.
#include <string>
#include <vector>

struct ProgramResult {
  std::string out;  // everything written to standard output
  std::string err;  // everything written to standard error
  int status = 0;   // the exit status (0-255), or 128 + the signal number if it was killed
};

// Runs `program` with `args` (the program name is added as argv[0]) in `workdir`
// (the current directory when empty). `input` is written to its standard input,
// which is then closed.
ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                          const std::string& input = "", const std::string& workdir = "");
