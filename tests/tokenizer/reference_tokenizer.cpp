/*
 * Cuts a byte string into tokens by deciding at each position from the first byte alone. Only "<"
 * needs more: markup_at() picks a checker by the second byte, and the checker returns either a
 * kind and an end position or an empty Markup. When it is empty, the "<" becomes a one-byte
 * separator and scanning goes on right after it, so nothing has to be undone. The functions work
 * on positions in the shared Input and keep no state.
 */
#include "reference_tokenizer.h"

#include "token_kind.h"

namespace {

const char CR = '\r';
const char LF = '\n';

bool is_letter(unsigned char b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }
bool is_digit(unsigned char b) { return b >= '0' && b <= '9'; }
// Bytes from 0x80 up count as name and word characters, so a multi-byte UTF-8 character is never
// split.
bool is_name_start(unsigned char b) { return is_letter(b) || b == '_' || b >= 0x80; }
bool is_name_char(unsigned char b) {
  return is_name_start(b) || is_digit(b) || b == '.' || b == ':' || b == '-';
}
bool is_blank(unsigned char b) { return b == ' ' || b == '\t'; }
bool is_word_char(unsigned char b) { return is_digit(b) || is_letter(b) || b >= 0x80; }
// Defined as what the other classes leave over, so that each byte has a class; NUL, quotes and "_"
// end up here.
bool is_sep_char(unsigned char b) {
  return !(b == CR || b == LF || b == '<' || b == '>' || is_word_char(b));
}
bool is_base62_digit(unsigned char b) { return is_digit(b) || is_letter(b); }

// The input with bounds: byte(i) of a position past the end is "none".
class Input {
 public:
  explicit Input(std::string_view bytes) : bytes_(bytes) {}
  std::size_t size() const { return bytes_.size(); }
  bool has(std::size_t i) const { return i < bytes_.size(); }
  // Does not check the position: call has() first. is() does so itself and is false past the end.
  unsigned char at(std::size_t i) const { return static_cast<unsigned char>(bytes_[i]); }
  bool is(std::size_t i, char c) const { return has(i) && bytes_[i] == c; }

 private:
  std::string_view bytes_;
};

struct Markup {
  int kind = TOKEN_END;  // TOKEN_END: no markup
  std::size_t end = 0;   // just after the markup's last byte
};

std::size_t skip_blanks(const Input& in, std::size_t i) {
  while (in.has(i) && is_blank(in.at(i))) ++i;
  return i;
}

std::size_t skip_name_chars(const Input& in, std::size_t i) {
  while (in.has(i) && is_name_char(in.at(i))) ++i;
  return i;
}

// A quoted value whose opening quote may follow blanks at `i`; the position after
// the closing quote, or 0 when there is none.
std::size_t value_end(const Input& in, std::size_t i) {
  i = skip_blanks(in, i);
  // Zero can mean "none" because a real end lies at least two bytes after `i`.
  if (!in.is(i, '"') && !in.is(i, '\'')) return 0;
  const unsigned char quote = in.at(i);
  for (std::size_t j = i + 1; in.has(j); ++j) {
    if (in.at(j) == quote) return j + 1;
  }
  return 0;
}

// Checks a tag whose name should start at `i`. In "<a b='1'>" the name ends at 2, the value at 8,
// and the ">" found there gives end 9. The closing ">" or "/>" must follow the name or value
// directly, so "<a >" is no tag.
Markup tag_check(const Input& in, std::size_t i, bool end_tag) {
  if (!in.has(i) || !is_name_start(in.at(i))) return {};
  std::size_t k = skip_name_chars(in, i);
  bool splittable = false;
  // A name with a second possible name start can be read as a tag name and an attribute name run
  // together: "<ab='x'>" passes as "a" and "b='x'", while "<a='x'>" does not.
  for (std::size_t n = i + 1; n < k; ++n) splittable = splittable || is_name_start(in.at(n));
  bool value_read = false;
  for (;;) {
    const std::size_t j = skip_blanks(in, k);
    // Applies only straight after the tag name; once a value is read, a bare "=" is refused.
    if (in.is(j, '=') && !value_read && splittable) {
      k = value_end(in, j + 1);
    } else if (in.has(j) && is_name_start(in.at(j))) {
      const std::size_t equals = skip_blanks(in, skip_name_chars(in, j));
      if (!in.is(equals, '=')) return {};
      k = value_end(in, equals + 1);
    } else if (in.is(j, '>') && j == k) {
      return {end_tag ? TOKEN_END_TAG : TOKEN_START_TAG, j + 1};
    } else if (!end_tag && in.is(j, '/') && in.is(j + 1, '>') && j == k) {
      return {TOKEN_EMPTY_TAG, j + 2};
    } else {
      return {};
    }
    if (k == 0) return {};
    value_read = true;
  }
}

Markup comment(const Input& in, std::size_t p) {
  if (!in.is(p + 2, '-') || !in.is(p + 3, '-')) return {};
  for (std::size_t i = p + 4; in.has(i + 1); ++i) {
    if (in.at(i) == '-' && in.at(i + 1) == '-') {
      // The first "--" decides: without a ">" behind it there is no comment, even if "-->" comes
      // later. The shortest comment is "<!---->".
      if (in.is(i + 2, '>')) return {TOKEN_WORD, i + 3};
      return {};
    }
  }
  return {};
}

Markup processing_instruction(const Input& in, std::size_t p) {
  std::size_t i = p + 2;
  while (in.has(i) && in.at(i) != CR && in.at(i) != LF && in.at(i) != '<' && in.at(i) != '>') ++i;
  if (in.is(i, '>') && i >= p + 4 && in.at(i - 1) == '?') return {TOKEN_WORD, i + 1};
  return {};
}

Markup reference_marker(const Input& in, std::size_t p) {
  std::size_t i = p + 2;
  while (in.has(i) && is_base62_digit(in.at(i))) ++i;
  // At least one digit is required, so "<@>" is no marker.
  if (i > p + 2 && in.is(i, '>')) return {TOKEN_REFERENCE, i + 1};
  return {};
}

Markup markup_at(const Input& in, std::size_t p) {
  if (!in.has(p + 1)) return {};
  switch (in.at(p + 1)) {
    case '!':
      return comment(in, p);
    case '?':
      return processing_instruction(in, p);
    case '@':
      return reference_marker(in, p);
    case '/':
      return tag_check(in, p + 2, true);
    default:
      return tag_check(in, p + 1, false);
  }
}

}  // namespace

std::vector<ReferenceToken> reference_tokens(std::string_view input) {
  const Input in(input);
  std::vector<ReferenceToken> tokens;
  std::size_t p = 0;
  while (in.has(p)) {
    const unsigned char b = in.at(p);
    int kind;
    // Each token takes at least this one byte, so the loop ends and the lengths add up to the
    // input's size.
    std::size_t end = p + 1;
    if (b == '<') {
      const Markup markup = markup_at(in, p);
      kind = markup.kind == TOKEN_END ? TOKEN_SEPARATOR : markup.kind;
      if (markup.kind != TOKEN_END) end = markup.end;
    } else if (b == '>') {
      kind = TOKEN_SEPARATOR;
    } else if (b == CR) {
      kind = TOKEN_NEWLINE;
      if (in.is(p + 1, LF)) end = p + 2;
    } else if (b == LF) {
      kind = TOKEN_NEWLINE;
    } else if (is_word_char(b)) {
      kind = TOKEN_WORD;
      while (in.has(end) && is_word_char(in.at(end))) ++end;
    } else {
      kind = TOKEN_SEPARATOR;
      while (in.has(end) && is_sep_char(in.at(end))) ++end;
    }
    tokens.push_back({kind, end - p});
    p = end;
  }
  return tokens;
}
