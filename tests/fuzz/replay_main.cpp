// Runs a fuzz target's entry point over kept inputs, without the fuzzer, so that the
// seed corpus and the regression inputs run in every build.
//
// replay_<target> [--if-exists] PATH...: each PATH is a file or a directory whose
// regular files are replayed in name order. A PATH that does not exist is an error,
// unless --if-exists stands before it.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_entry.h"

namespace {

bool read_whole(const std::string& path, std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  bytes.clear();
  uint8_t block[65536];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.insert(bytes.end(), block, block + got);
  bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

// The regular files that `path` names: itself, or those in it.
bool collect(const std::string& path, std::vector<std::string>& files) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return false;
  if (!S_ISDIR(status.st_mode)) {
    files.push_back(path);
    return true;
  }
  DIR* directory = opendir(path.c_str());
  if (!directory) return false;
  std::vector<std::string> names;
  while (dirent* entry = readdir(directory)) {
    std::string full = path + "/" + entry->d_name;
    struct stat entry_status;
    if (stat(full.c_str(), &entry_status) == 0 && S_ISREG(entry_status.st_mode)) names.push_back(full);
  }
  closedir(directory);
  std::sort(names.begin(), names.end());
  files.insert(files.end(), names.begin(), names.end());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  bool optional = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--if-exists") == 0) {
      optional = true;
      continue;
    }
    struct stat status;
    if (optional && stat(argv[i], &status) != 0) {
      optional = false;
      continue;
    }
    optional = false;
    if (!collect(argv[i], files)) {
      std::fprintf(stderr, "replay: cannot read %s\n", argv[i]);
      return 1;
    }
  }
  std::vector<uint8_t> bytes;
  for (const std::string& file : files) {
    if (!read_whole(file, bytes)) {
      std::fprintf(stderr, "replay: cannot read %s\n", file.c_str());
      return 1;
    }
    std::fprintf(stderr, "replay: %s (%zu bytes)\n", file.c_str(), bytes.size());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  std::printf("replayed %zu inputs\n", files.size());
  return 0;
}
