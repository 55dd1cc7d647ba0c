/*
 * Runs a callback with descriptor 2 pointing at a temporary file, then returns what the file
 * holds. capture_stderr does this in place and restores the descriptor afterwards. run_in_child
 * forks first, so a callback that ends the process ends only the child, and the wait status
 * becomes the outcome.
 */
#include "stderr_capture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "test_files.h"

namespace {

// The status a child reports when `body` returned; no code under test uses it.
constexpr int RETURNED_STATUS = 77;

}  // namespace

std::string capture_stderr(const std::function<void()>& body) {
  TempDir dir;
  std::string path = dir.file("stderr");
  // Sends out earlier text first, or it would land in the file.
  std::fflush(stderr);
  std::cerr.flush();
  int saved = dup(2);
  std::FILE* sink = std::fopen(path.c_str(), "wb");
  if (saved < 0 || sink == nullptr) std::abort();
  dup2(fileno(sink), 2);
  body();
  std::fflush(stderr);
  std::cerr.flush();
  dup2(saved, 2);
  close(saved);
  std::fclose(sink);
  return read_file(path);
}

ChildOutcome run_in_child(const std::function<void()>& body) {
  TempDir dir;
  std::string path = dir.file("stderr");
  // Otherwise the child would inherit unwritten output and write it a second time.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    std::FILE* sink = std::fopen(path.c_str(), "wb");
    if (sink == nullptr) _exit(126);
    dup2(fileno(sink), 2);
    body();
    std::fflush(nullptr);
    _exit(RETURNED_STATUS);
  }
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  ChildOutcome outcome;
  outcome.err = read_file(path);
  if (WIFEXITED(wstatus)) {
    outcome.returned = WEXITSTATUS(wstatus) == RETURNED_STATUS;
    outcome.status = WEXITSTATUS(wstatus);
  } else {
    outcome.status = 128 + WTERMSIG(wstatus);
  }
  return outcome;
}
