#pragma once
// Reads a file by position through a small cache of blocks, for extractions that
// jump between nested elements and back.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Positions count from `base`, the file position of the transformed text's first
// byte. Reads go through one descriptor by position (pread), so they never move
// the descriptor's own offset and can share it with a stream that reads it in order.
// The cache is direct-mapped: block b sits in slot b % SLOT_COUNT, so a jump and the
// return from it usually find both blocks held. The file must not change while read.
class FileReader {
 public:
  static constexpr size_t BLOCK_SIZE = 4096;
  static constexpr size_t SLOT_COUNT = 1024;

  // Does not take ownership of `descriptor`; `name` is used only in the report of a
  // read failure.
  FileReader(int descriptor, uint64_t base, std::string name);
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Moves the read position; no read happens until the next byte is asked for.
  void seek(uint64_t position) {
    position_ = position;
    cursor_ = end_ = nullptr;
  }
  // The position of the next byte to read.
  uint64_t position() const {
    return cursor_ != nullptr ? block_position_ + static_cast<uint64_t>(cursor_ - block_) : position_;
  }

  // The next byte, or END at the end of the file. A read failure counts as the end;
  // it is reported once on standard error and `failed` turns true.
  int get() {
    if (cursor_ < end_) return static_cast<unsigned char>(*cursor_++);
    if (!load()) return END;
    return static_cast<unsigned char>(*cursor_++);
  }

  // Takes the bytes before the next `stop`, at most to the end of the current block,
  // and sets `run` to them; the view lasts until the next read or seek. Returns `stop`
  // when it was found (and consumed, not part of `run`), END at the end of the file
  // (with `run` empty), and MORE when the block ended first.
  int take_run(char stop, std::string_view* run);
  // As take_run, appending the run to `out`.
  int copy_run(char stop, std::string& out) {
    std::string_view run;
    int found = take_run(stop, &run);
    out.append(run.data(), run.size());
    return found;
  }
  // As copy_run, but goes on across blocks until `stop` or the end of the file.
  int copy_until(char stop, std::string& out);

  // The position just past the last `byte` in the file, or 0 when it holds none.
  // Reads backward from the end of the file, outside the cache; a read failure is
  // reported as for get, and the bytes not read count as not holding `byte`.
  uint64_t end_of_last(char byte);

  bool failed() const { return failed_; }

  static constexpr int END = -1;
  static constexpr int MORE = -2;

 private:
  bool load();
  void report_failure(int error);

  int descriptor_;
  uint64_t base_;
  std::string name_;
  std::unique_ptr<char[]> blocks_;         // SLOT_COUNT blocks of BLOCK_SIZE bytes, touched when used
  std::vector<uint64_t> slot_block_;       // the block number in each slot; NO_BLOCK when free
  std::vector<uint32_t> slot_size_;        // bytes held in each slot; less than a block at the end
  uint64_t position_ = 0;                  // the read position while no block is current
  uint64_t block_position_ = 0;            // the position of the current block's first byte
  const char* block_ = nullptr;            // the current block's first byte
  const char* cursor_ = nullptr;           // the next byte to read; null when no block is current
  const char* end_ = nullptr;              // past the current block's last byte
  bool failed_ = false;
};
