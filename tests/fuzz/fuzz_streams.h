#pragma once
// Streams and scratch files for the fuzz targets, which run the programs' library
// functions in process, many times over.
#include <cstdint>
#include <cstdio>
#include <string>

// What a capture stream has taken. Writes beyond `limit` bytes fail, which sets the
// stream's error flag: a hostile transformed text can stand for an astronomically
// long document, and a target must not spend its time writing it.
struct Capture {
  explicit Capture(size_t limit_bytes) : limit(limit_bytes) {}
  size_t limit;
  std::string bytes;  // everything written, up to `limit`
  bool overflowed = false;
};

// A write-only stream into `capture`, which must outlive it; close it with fclose.
std::FILE* open_capture(Capture& capture);

// The path of `name` in this process's scratch directory, made on first use and
// removed with its files when the process ends.
std::string scratch_path(const char* name);

// Replaces the file at `path` by these bytes; false if it cannot.
bool write_scratch(const std::string& path, const uint8_t* data, size_t size);
