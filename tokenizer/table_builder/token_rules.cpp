/*
 * Builds the token grammar from small byte sets, joined first into shared pieces such as names and
 * attributes and then into one pattern per rule. Rules may overlap, as "<" alone also begins every
 * tag; nothing here settles which one wins.
 */
#include "token_rules.h"

#include "token_rule.h"

namespace {

const unsigned CR = 0x0D;
const unsigned LF = 0x0A;

ByteSet letters() { return byte_range('A', 'Z') | byte_range('a', 'z'); }
ByteSet digits() { return byte_range('0', '9'); }
ByteSet high_bytes() { return byte_range(0x80, 0xFF); }

// Bytes 0x80 to 0xFF count as letters: bytes are never decoded.
ByteSet name_start() { return letters() | bytes_of("_") | high_bytes(); }
ByteSet name_char() { return name_start() | digits() | bytes_of(".:-"); }
ByteSet blank() { return bytes_of(" \t"); }
ByteSet word_char() { return digits() | letters() | high_bytes(); }
// Defined as what the other rules leave over, NUL included, so every single byte matches some
// rule. Taking a byte out of word_char moves it here by itself.
ByteSet sep_char() {
  ByteSet set = word_char() | bytes_of("<>");
  set.set(CR);
  set.set(LF);
  return ~set;
}
ByteSet base62_digit() { return digits() | letters(); }
ByteSet all_but(std::string_view bytes) { return ~bytes_of(bytes); }

}  // namespace

std::vector<std::pair<int, Pattern>> token_rules() {
  const Pattern name = sequence({any_of(name_start()), zero_or_more(any_of(name_char()))});
  const Pattern blanks = zero_or_more(any_of(blank()));
  // A value runs to the next quote of its own kind and may hold "<", ">" and line breaks, so <a
  // b=">"> is one tag.
  const Pattern value = either({
      sequence({text("\""), zero_or_more(any_of(all_but("\""))), text("\"")}),
      sequence({text("'"), zero_or_more(any_of(all_but("'"))), text("'")}),
  });
  const Pattern attribute = sequence({blanks, name, blanks, text("="), blanks, value});
  const Pattern attributes = zero_or_more(attribute);
  // A dash counts only together with a following byte that is not a dash, so the body cannot run
  // past "--": in <!--a-b--> the pieces are "a" and "-b".
  const Pattern comment_piece =
      either({any_of(all_but("-")), sequence({text("-"), any_of(all_but("-"))})});
  const Pattern instruction_byte = any_of(all_but("\r\n<>"));

  return {
      {RULE_START_TAG, sequence({text("<"), name, attributes, text(">")})},
      {RULE_END_TAG, sequence({text("</"), name, attributes, text(">")})},
      {RULE_EMPTY_TAG, sequence({text("<"), name, attributes, text("/>")})},
      {RULE_REFERENCE, sequence({text("<@"), one_or_more(any_of(base62_digit())), text(">")})},
      {RULE_COMMENT, sequence({text("<!--"), zero_or_more(comment_piece), text("-->")})},
      {RULE_PROCESSING_INSTRUCTION,
       sequence({text("<?"), one_or_more(instruction_byte), text("?>")})},
      {RULE_WORD, one_or_more(any_of(word_char()))},
      {RULE_SEPARATOR_RUN, one_or_more(any_of(sep_char()))},
      {RULE_LONE_OPEN, text("<")},
      {RULE_LONE_CLOSE, text(">")},
      {RULE_LINE_BREAK, either({text("\r\n"), text("\n"), text("\r")})},
  };
}
