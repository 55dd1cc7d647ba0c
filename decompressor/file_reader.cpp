/*
 * Loads file blocks into cache slots with pread and serves bytes and runs from the block under the
 * cursor. Only load fills a slot: it is called when the cursor is null or at the block's end, and
 * works out the block anew from position(). Read errors all pass through report_failure.
 * end_of_last uses its own buffer and leaves the read position alone.
 */
#include "file_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "command_line.h"

namespace {

constexpr uint64_t NO_BLOCK = ~uint64_t{0};

}  // namespace

FileReader::FileReader(int descriptor, uint64_t base, std::string name)
    : descriptor_(descriptor),
      base_(base),
      name_(std::move(name)),
      blocks_(new char[SLOT_COUNT * BLOCK_SIZE]),
      slot_block_(SLOT_COUNT, NO_BLOCK),
      slot_size_(SLOT_COUNT, 0) {}

// Position 5000 gives block 1, slot 1 and byte 904 within it; block 1025 would take the same slot.
bool FileReader::load() {
  uint64_t position = this->position();
  uint64_t block = position / BLOCK_SIZE;
  size_t slot = static_cast<size_t>(block % SLOT_COUNT);
  char* data = blocks_.get() + slot * BLOCK_SIZE;
  if (slot_block_[slot] != block) {
    // Freed before the first read, because pread overwrites the old block's bytes and a failure
    // halfway must not leave them findable under the old number.
    slot_block_[slot] = NO_BLOCK;
    size_t held = 0;
    uint64_t from = base_ + block * BLOCK_SIZE;
    while (held < BLOCK_SIZE) {
      ssize_t got = pread(descriptor_, data + held, BLOCK_SIZE - held, static_cast<off_t>(from + held));
      if (got > 0) {
        held += static_cast<size_t>(got);
      } else if (got == 0) {
        break;
      } else if (errno != EINTR) {
        report_failure(errno);
        // What was not read stays unknown, so the block is not kept.
        position_ = position;
        cursor_ = end_ = nullptr;
        return false;
      }
    }
    slot_block_[slot] = block;
    slot_size_[slot] = static_cast<uint32_t>(held);
  }
  size_t within = static_cast<size_t>(position - block * BLOCK_SIZE);
  position_ = position;
  if (within >= slot_size_[slot]) {
    cursor_ = end_ = nullptr;
    return false;
  }
  block_position_ = block * BLOCK_SIZE;
  block_ = data;
  cursor_ = data + within;
  end_ = data + slot_size_[slot];
  return true;
}

int FileReader::take_run(char stop, std::string_view* run) {
  if (cursor_ >= end_ && !load()) {
    *run = std::string_view();
    return END;
  }
  const char* from = cursor_;
  // Most runs inside nested elements are empty: a tag follows a tag.
  if (*from == stop) {
    cursor_ = from + 1;
    *run = std::string_view();
    // Unsigned, so that a stop byte such as 0xFF cannot come out as -1 and pass for END.
    return static_cast<unsigned char>(stop);
  }
  size_t available = static_cast<size_t>(end_ - from);
  const void* hit = std::memchr(from, stop, available);
  if (hit != nullptr) {
    const char* at = static_cast<const char*>(hit);
    *run = std::string_view(from, static_cast<size_t>(at - from));
    cursor_ = at + 1;
    return static_cast<unsigned char>(stop);
  }
  *run = std::string_view(from, available);
  // The cursor rests at the block's end, so the next call loads the following block. load never
  // succeeds with nothing to read, so each MORE brings at least one byte.
  cursor_ = end_;
  return MORE;
}

int FileReader::copy_until(char stop, std::string& out) {
  int found;
  do {
    found = copy_run(stop, out);
  } while (found == MORE);
  return found;
}

void FileReader::report_failure(int error) {
  if (!failed_) {
    const char* program = program_name();
    print_to(stderr, "%s%scannot read %s: %s\n", program, *program ? ": " : "", name_.c_str(),
             std::strerror(error));
  }
  failed_ = true;
}

uint64_t FileReader::end_of_last(char byte) {
  struct stat info;
  if (fstat(descriptor_, &info) != 0) {
    report_failure(errno);
    return 0;
  }
  uint64_t size = static_cast<uint64_t>(info.st_size);
  uint64_t end = size > base_ ? size - base_ : 0;
  char chunk[BLOCK_SIZE];
  while (end > 0) {
    size_t want = static_cast<size_t>(end < BLOCK_SIZE ? end : BLOCK_SIZE);
    // With 5000 bytes after base_, the first pass reads 904 to 4999 and the second 0 to 903; a hit
    // at index 10 of the first returns 915.
    uint64_t from = end - want;
    ssize_t got = pread(descriptor_, chunk, want, static_cast<off_t>(base_ + from));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      report_failure(errno);
      return 0;
    }
    // Bytes missing from a short read (a file that shrank) count as not `byte`.
    for (size_t i = static_cast<size_t>(got); i-- > 0;) {
      if (chunk[i] == byte) return from + i + 1;
    }
    end = from;
  }
  return 0;
}
