#pragma once
// The MD5 message digest, fed in pieces. Misuse (feeding or finishing a finished
// digest, asking for the result of an unfinished one) writes one line on std::cerr
// and changes nothing; the process goes on.
#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

class MD5 {
 public:
  // An open digest of no bytes.
  MD5();
  // Digests the whole file at once and closes it; the result is finalized.
  explicit MD5(std::FILE* file);
  // Digests the stream until it is no longer good; the result is finalized.
  explicit MD5(std::istream& stream);

  // Feeds `length` bytes. Allocates nothing; copies only what completes a waiting
  // block or stays as a remainder shorter than a block.
  void update(const uint8_t* data, uint32_t length);
  void update(const char* data, uint32_t length);
  // Feeds every byte of `bytes`, whatever its length.
  void update(std::string_view bytes);
  // Feeds the file in reads of at most 1024 bytes up to its end or a read error,
  // then closes it.
  void update(std::FILE* file);
  // Feeds the stream in reads of at most 1024 bytes while it is good; it stays open.
  void update(std::istream& stream);

  // Pads, appends the length and fixes the digest. Allocates nothing.
  void finalize();

  // 32 lower-case hexadecimal digits, a new string per call; empty before finalize.
  std::string hex_digest() const;
  // The 16 digest bytes, a new vector per call; empty before finalize.
  std::vector<uint8_t> raw_digest() const;

 private:
  static constexpr uint32_t BLOCK_BYTES = 64;

  void reset_state();
  void process_block(const uint8_t* block);

  uint32_t chain_words[4];
  uint32_t bit_count[2];  // bits fed so far, low word first; always a whole number of bytes
  uint8_t pending_block[BLOCK_BYTES];  // the first (bit_count[0] / 8) % 64 bytes are waiting
  uint8_t digest_bytes[16];            // valid once finalized
  bool finalized;
};

// Writes the hex digest, with no line end. An unfinished digest writes nothing here.
std::ostream& operator<<(std::ostream& out, MD5 digest);
