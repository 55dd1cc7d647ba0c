#pragma once
// Temporary directories and whole-file reads and writes for tests.
#include <string>

// A fresh directory under the system's temporary directory, removed with its
// contents when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of `name` inside the directory.
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);  // aborts the test process if unreadable
bool file_exists(const std::string& path);

// The directory that holds the built programs, as the build set it.
std::string program_path(const std::string& name);
