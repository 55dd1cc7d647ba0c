/*
 * Digests a message in 64-byte blocks, whatever sizes it arrives in. The update overloads all end
 * in the one taking bytes and a length, which tops up pending_block, passes full blocks to
 * process_block and keeps the remainder for the next call. process_block folds a block into
 * chain_words, so data must be fed in message order. finalize sends the padding and the bit count
 * down the same path, then turns chain_words into digest_bytes, which hex_digest and raw_digest
 * read. No public method reopens an object, so each one serves a single message.
 */
#include "md5.h"

#include <cassert>
#include <iostream>

namespace {

// 0x80 and zeros: the first `pad length` bytes of it end every message.
constexpr uint8_t PAD_BLOCK[64] = {0x80};

// The starting chain fixed by the MD5 standard; a change to any of the four words would change the
// digests.
constexpr uint32_t START_A = 0x67452301;
constexpr uint32_t START_B = 0xefcdab89;
constexpr uint32_t START_C = 0x98badcfe;
constexpr uint32_t START_D = 0x10325476;

void byte_copy(uint8_t* to, const uint8_t* from, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) to[i] = from[i];
}

void byte_fill(uint8_t* to, uint8_t value, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) to[i] = value;
}

// Least significant byte first, one byte at a time, so the result does not depend
// on the machine's byte order or on the alignment of `bytes`.
void bytes_to_words(uint32_t* words, const uint8_t* bytes, uint32_t length) {
  // `length` must be a multiple of 4, since each turn reads four bytes. Bytes 01 02 03 04 become
  // 0x04030201. The casts come before the shifts because a plain uint8_t promotes to int, where a
  // top byte of 0x80 or more would reach the sign bit.
  for (uint32_t i = 0, j = 0; j < length; ++i, j += 4) {
    words[i] = static_cast<uint32_t>(bytes[j]) | static_cast<uint32_t>(bytes[j + 1]) << 8 |
               static_cast<uint32_t>(bytes[j + 2]) << 16 |
               static_cast<uint32_t>(bytes[j + 3]) << 24;
  }
}

// The inverse of bytes_to_words, with `length` again in bytes and a multiple of 4. Given
// bit_count, whose low word comes first, it yields one 64-bit little-endian number.
void words_to_bytes(uint8_t* bytes, const uint32_t* words, uint32_t length) {
  for (uint32_t i = 0, j = 0; j < length; ++i, j += 4) {
    bytes[j] = static_cast<uint8_t>(words[i]);
    bytes[j + 1] = static_cast<uint8_t>(words[i] >> 8);
    bytes[j + 2] = static_cast<uint8_t>(words[i] >> 16);
    bytes[j + 3] = static_cast<uint8_t>(words[i] >> 24);
  }
}

// `s` must lie in 1 to 31, because a shift by 32 is undefined; the rounds pass 4 to 23.
inline uint32_t rotate_left(uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

// The round functions, in forms with fewer operations than the textbook ones but
// the same truth tables. The message word and constant are added first: they do
// not wait for the previous step.
inline uint32_t f(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
inline uint32_t h(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t i(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

// One step replaces only `a`, and its sums wrap modulo 2^32 as MD5 requires. The other three words
// are read as they stand, so the order of the steps matters.
inline void ff(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t) {
  a = rotate_left(a + x + t + f(b, c, d), s) + b;
}
// g as a sum of its two disjoint halves: the half without b can start before b is known.
inline void gg(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t) {
  a = rotate_left(a + x + t + (c & ~d) + (b & d), s) + b;
}
inline void hh(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t) {
  a = rotate_left(a + x + t + h(b, c, d), s) + b;
}
inline void ii(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t) {
  a = rotate_left(a + x + t + i(b, c, d), s) + b;
}

}  // namespace

MD5::MD5() { reset_state(); }

// A null file feeds nothing, so the result is the finalized digest of the empty message.
MD5::MD5(std::FILE* file) {
  reset_state();
  update(file);
  finalize();
}

MD5::MD5(std::istream& stream) {
  reset_state();
  update(stream);
  finalize();
}

// pending_block and digest_bytes stay unset: a zero bit count means no byte is waiting, and the
// digest is not read until finalized is true.
void MD5::reset_state() {
  finalized = false;
  bit_count[0] = 0;
  bit_count[1] = 0;
  chain_words[0] = START_A;
  chain_words[1] = START_B;
  chain_words[2] = START_C;
  chain_words[3] = START_D;
}

void MD5::update(const uint8_t* data, uint32_t length) {
  if (finalized) {
    std::cerr << "MD5::update:  No se puede actualizar una firma finalizada!" << std::endl;
    return;
  }
  // Bytes already waiting, 0 to 63. The low word is enough, as 64 divides the 2^29 bytes it can
  // count.
  uint32_t index = (bit_count[0] >> 3) % BLOCK_BYTES;

  // The shift loses the top three bits of `length`, which `length >> 29` adds to the high word.
  // For 0x20000001 bytes the low word gains 8 and the high word 1. A sum smaller than its addend
  // shows that the low word wrapped, hence the carry.
  uint32_t added_bits = length << 3;
  bit_count[0] += added_bits;
  if (bit_count[0] < added_bits) ++bit_count[1];
  bit_count[1] += length >> 29;

  uint32_t part = BLOCK_BYTES - index;
  uint32_t next = 0;
  // With 60 bytes waiting and 100 new ones, 4 complete the waiting block, bytes 4 to 67 are
  // compressed in place and the last 32 go to the front of pending_block. A shorter input skips
  // all this and is appended at `index`.
  if (length >= part) {
    byte_copy(pending_block + index, data, part);
    process_block(pending_block);
    // Whole blocks are compressed where the caller keeps them, never copied.
    for (next = part; next + BLOCK_BYTES - 1 < length; next += BLOCK_BYTES) {
      process_block(data + next);
    }
    index = 0;
  }
  byte_copy(pending_block + index, data + next, length - next);
}

void MD5::update(const char* data, uint32_t length) {
  // Viewing chars as unsigned chars is allowed by the aliasing rules.
  update(reinterpret_cast<const uint8_t*>(data), length);
}

void MD5::update(std::string_view bytes) {
  // A piece fits the 32-bit length and is a multiple of 64, so splitting leaves the block
  // alignment as it was.
  constexpr size_t MAX_PIECE = 0x80000000u;
  const char* data = bytes.data();
  size_t remaining = bytes.size();
  // The body runs once even for an empty view, so feeding a finished digest is still reported; the
  // test of finalized keeps that to one message rather than one per piece.
  do {
    size_t piece = remaining < MAX_PIECE ? remaining : MAX_PIECE;
    update(data, static_cast<uint32_t>(piece));
    data += piece;
    remaining -= piece;
  } while (remaining != 0 && !finalized);
}

void MD5::update(std::FILE* file) {
  if (file == nullptr) return;
  uint8_t buffer[1024];
  size_t got;
  // A read error ends the input like its end: what was read before still counts.
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    update(buffer, static_cast<uint32_t>(got));
  }
  // Reached even when the digest was already finalized, so the caller must not use a non-null file
  // afterwards.
  std::fclose(file);
}

void MD5::update(std::istream& stream) {
  char buffer[1024];
  while (stream.good()) {
    stream.read(buffer, sizeof buffer);
    // A short last read sets eof and fail, but its bytes still count.
    update(buffer, static_cast<uint32_t>(stream.gcount()));
  }
}

void MD5::finalize() {
  if (finalized) {
    std::cerr << "MD5::finalize:  Ya se ha finalizado la firma!" << std::endl;
    return;
  }
  // The length is taken before the pad is fed, which counts too.
  uint8_t length_bytes[8];
  words_to_bytes(length_bytes, bit_count, 8);

  uint32_t index = (bit_count[0] >> 3) % BLOCK_BYTES;
  // Leaves exactly 8 bytes of a block for the length. Three waiting bytes take 53 of padding (3 +
  // 53 + 8 = 64); sixty take 60 and spill into a second block (60 + 60 + 8 = 128). The result is 1
  // to 64, which PAD_BLOCK can supply.
  uint32_t pad_length = index <= 55 ? 56 - index : 120 - index;
  update(PAD_BLOCK, pad_length);
  update(length_bytes, 8);

  // The length bytes have just completed the last block, so the chain is final here. The flag is
  // set last because update refuses data once it is true.
  words_to_bytes(digest_bytes, chain_words, 16);
  byte_fill(pending_block, 0, BLOCK_BYTES);
  finalized = true;
}

std::string MD5::hex_digest() const {
  if (!finalized) {
    std::cerr << "MD5::hex_digest:  No se puede obtener la firma si no se ha "
              << "finalizado el proceso!" << std::endl;
    return std::string();
  }
  static constexpr char HEX[] = "0123456789abcdef";
  std::string text(32, '0');
  for (int k = 0; k < 16; ++k) {
    // The high half of each byte comes first, so 0xd4 is written as "d4".
    text[2 * k] = HEX[digest_bytes[k] >> 4];
    text[2 * k + 1] = HEX[digest_bytes[k] & 0x0f];
  }
  return text;
}

std::vector<uint8_t> MD5::raw_digest() const {
  if (!finalized) {
    std::cerr << "MD5::raw_digest:  No se puede obtener la firma si no se ha "
              << "finalizado el proceso!" << std::endl;
    return std::vector<uint8_t>();
  }
  return std::vector<uint8_t>(digest_bytes, digest_bytes + 16);
}

void MD5::process_block(const uint8_t* block) {
  uint32_t x[16];
  bytes_to_words(x, block, BLOCK_BYTES);
  assert(!finalized);

  // The rounds work on copies because the old chain is still needed for the additions at the end.
  uint32_t a = chain_words[0];
  uint32_t b = chain_words[1];
  uint32_t c = chain_words[2];
  uint32_t d = chain_words[3];

  // Round 1
  ff(a, b, c, d, x[0], 7, 0xd76aa478);
  // The roles rotate by one word per step, so each step uses the word just computed and four steps
  // renew all four.
  ff(d, a, b, c, x[1], 12, 0xe8c7b756);
  ff(c, d, a, b, x[2], 17, 0x242070db);
  ff(b, c, d, a, x[3], 22, 0xc1bdceee);
  ff(a, b, c, d, x[4], 7, 0xf57c0faf);
  ff(d, a, b, c, x[5], 12, 0x4787c62a);
  ff(c, d, a, b, x[6], 17, 0xa8304613);
  ff(b, c, d, a, x[7], 22, 0xfd469501);
  ff(a, b, c, d, x[8], 7, 0x698098d8);
  ff(d, a, b, c, x[9], 12, 0x8b44f7af);
  ff(c, d, a, b, x[10], 17, 0xffff5bb1);
  ff(b, c, d, a, x[11], 22, 0x895cd7be);
  ff(a, b, c, d, x[12], 7, 0x6b901122);
  ff(d, a, b, c, x[13], 12, 0xfd987193);
  ff(c, d, a, b, x[14], 17, 0xa679438e);
  ff(b, c, d, a, x[15], 22, 0x49b40821);

  // Round 2
  gg(a, b, c, d, x[1], 5, 0xf61e2562);
  // Each round uses every message word once, in its own order: here the index starts at 1 and
  // moves by 5 modulo 16, in round 3 it starts at 5 and moves by 3, in round 4 at 0 and by 7.
  gg(d, a, b, c, x[6], 9, 0xc040b340);
  gg(c, d, a, b, x[11], 14, 0x265e5a51);
  gg(b, c, d, a, x[0], 20, 0xe9b6c7aa);
  gg(a, b, c, d, x[5], 5, 0xd62f105d);
  gg(d, a, b, c, x[10], 9, 0x02441453);
  gg(c, d, a, b, x[15], 14, 0xd8a1e681);
  gg(b, c, d, a, x[4], 20, 0xe7d3fbc8);
  gg(a, b, c, d, x[9], 5, 0x21e1cde6);
  gg(d, a, b, c, x[14], 9, 0xc33707d6);
  gg(c, d, a, b, x[3], 14, 0xf4d50d87);
  gg(b, c, d, a, x[8], 20, 0x455a14ed);
  gg(a, b, c, d, x[13], 5, 0xa9e3e905);
  gg(d, a, b, c, x[2], 9, 0xfcefa3f8);
  gg(c, d, a, b, x[7], 14, 0x676f02d9);
  gg(b, c, d, a, x[12], 20, 0x8d2a4c8a);

  // Round 3
  hh(a, b, c, d, x[5], 4, 0xfffa3942);
  hh(d, a, b, c, x[8], 11, 0x8771f681);
  hh(c, d, a, b, x[11], 16, 0x6d9d6122);
  hh(b, c, d, a, x[14], 23, 0xfde5380c);
  hh(a, b, c, d, x[1], 4, 0xa4beea44);
  hh(d, a, b, c, x[4], 11, 0x4bdecfa9);
  hh(c, d, a, b, x[7], 16, 0xf6bb4b60);
  hh(b, c, d, a, x[10], 23, 0xbebfbc70);
  hh(a, b, c, d, x[13], 4, 0x289b7ec6);
  hh(d, a, b, c, x[0], 11, 0xeaa127fa);
  hh(c, d, a, b, x[3], 16, 0xd4ef3085);
  hh(b, c, d, a, x[6], 23, 0x04881d05);
  hh(a, b, c, d, x[9], 4, 0xd9d4d039);
  hh(d, a, b, c, x[12], 11, 0xe6db99e5);
  hh(c, d, a, b, x[15], 16, 0x1fa27cf8);
  hh(b, c, d, a, x[2], 23, 0xc4ac5665);

  // Round 4
  ii(a, b, c, d, x[0], 6, 0xf4292244);
  ii(d, a, b, c, x[7], 10, 0x432aff97);
  ii(c, d, a, b, x[14], 15, 0xab9423a7);
  ii(b, c, d, a, x[5], 21, 0xfc93a039);
  ii(a, b, c, d, x[12], 6, 0x655b59c3);
  ii(d, a, b, c, x[3], 10, 0x8f0ccc92);
  ii(c, d, a, b, x[10], 15, 0xffeff47d);
  ii(b, c, d, a, x[1], 21, 0x85845dd1);
  ii(a, b, c, d, x[8], 6, 0x6fa87e4f);
  ii(d, a, b, c, x[15], 10, 0xfe2ce6e0);
  ii(c, d, a, b, x[6], 15, 0xa3014314);
  ii(b, c, d, a, x[13], 21, 0x4e0811a1);
  ii(a, b, c, d, x[4], 6, 0xf7537e82);
  ii(d, a, b, c, x[11], 10, 0xbd3af235);
  ii(c, d, a, b, x[2], 15, 0x2ad7d2bb);
  ii(b, c, d, a, x[9], 21, 0xeb86d391);

  // Adding to the old chain, instead of replacing it, makes the digest depend on all earlier
  // blocks.
  chain_words[0] += a;
  chain_words[1] += b;
  chain_words[2] += c;
  chain_words[3] += d;

  // Nothing of the message is kept past its block.
  for (uint32_t& word : x) word = 0;
}

std::ostream& operator<<(std::ostream& out, MD5 digest) { return out << digest.hex_digest(); }
