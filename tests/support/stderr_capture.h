#pragma once
// Running a piece of library code while keeping what it writes on standard error,
// in this process or in a child that may end itself.
#include <functional>
#include <string>

// Runs `body` with file descriptor 2 sent to a temporary file and returns the bytes
// written there, through stdio and std::cerr alike.
std::string capture_stderr(const std::function<void()>& body);

struct ChildOutcome {
  bool returned = false;  // `body` came back instead of ending the process
  int status = -1;        // the exit status (0-255) when it ended itself; 128 + signal if killed
  std::string err;        // everything the child wrote on standard error
};

// Runs `body` in a forked child, for code that ends the process.
ChildOutcome run_in_child(const std::function<void()>& body);
