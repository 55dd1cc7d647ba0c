#pragma once
// ReaderModel: the writer's view of how unvorn will read the transformed text, kept in
// step with every byte written, so that the writer only ever writes a back-reference
// that expands to exactly the bytes it replaces.
//
// The copy of unvorn takes every "<" directly followed by "@" as a back-reference.
// The extractor cuts an element from its start tag up to the first tag equal to
// "</" + name + ">", or a text up to the first tag that is not a comment, a processing
// instruction or an empty-element tag; it drops a "<" directly followed by another.
// Where the extractor's tags begin and end is the same for every offset it may start
// at once past the first two bytes of a start tag, and every write of the compressor
// but a text ends with ">", after which both readers are at rest. So one segmentation
// of the whole output serves every element and every text at once, each byte is looked
// at once, and the cost is linear in the output.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "quick_hash.h"

struct TextEntry;

class ReaderModel {
 public:
  // Follows `length` bytes written at offset `at`.
  void feed(const char* bytes, size_t length, uint64_t at);

  // The same as feed for bytes that hold no "<"; nothing to look at between tags.
  void feed_without_angle(const char* bytes, size_t length, uint64_t at) {
    if (segment_ != OUTSIDE) {
      feed(bytes, length, at);
    } else if (length != 0) {
      copy_after_angle_ = false;
    }
  }
  // Follows the writer's own back-reference ("<@", digits, ">"), written at `at`, as
  // feed would; in one step when it stands between tags.
  void feed_own_reference(const char* bytes, size_t length, uint64_t at);
  // A back-reference written now would be read as one by both readers.
  bool reference_fits_here() const { return segment_ == OUTSIDE && !copy_after_angle_; }

  // Starts following the element whose start tag has been fed up to and including its
  // first ">" (`reader_start_tag`, what the extractor reads as the start tag). Returns
  // its handle, or -1 when the extractor would take that tag for an empty-element tag
  // and so could never cut the element out.
  int64_t track_element(std::string_view reader_start_tag);
  // The element's own end tag, `length` bytes, is about to be written at `at`.
  void expect_own_end_tag(int64_t handle, uint64_t at, size_t length);
  // After that end tag: true when the extractor, started at the element's offset, gives
  // back exactly the element. Stops following it.
  bool finish_element(int64_t handle);

  // A new text is about to be written at `at`; its entry is marked extractable once the
  // extractor is known to cut exactly this text out at `at`.
  void begin_text(TextEntry* entry, uint64_t at);
  // The text written since begin_text has ended at `at`.
  void end_text(uint64_t at);

 private:
  enum Segment : uint8_t {
    OUTSIDE,      // between tags
    AFTER_ANGLE,  // just after a "<" that begins a tag
    IN_TAG,       // inside a tag, up to the next ">"
  };
  enum TextPhase : uint8_t {
    NO_TEXT,
    INSIDE_TEXT,     // the text is being written
    AWAITING_TAG,    // written; the first tag after it decides
  };
  enum Status : uint8_t { ALIVE, EXACT, CUT_WRONG };

  // A tracked element waiting for its end tag: its place on the stack and its serial,
  // which tells a stale entry from a live one.
  using Waiting = std::pair<size_t, uint64_t>;
  struct Tracked {
    uint64_t serial;
    std::string end_tag;  // the tag at which the extractor ends this element
    Status status;
    std::vector<Waiting>* waiting;  // the elements waiting for the same end tag
  };
  struct EndTagHash {
    size_t operator()(const std::string& tag) const { return quick_hash(tag); }
  };

  void complete_tag(uint64_t last);
  bool tag_is_text_tag() const;
  void dropped_angle();
  void kill_all() { alive_floor_ = next_serial_; }
  bool alive(const Tracked& t) const { return t.status == ALIVE && t.serial >= alive_floor_; }
  void resolve_end_tag(uint64_t last);
  void fail_text();

  Segment segment_ = OUTSIDE;
  // The tag being read: where its "<" stands, its length so far, its first four bytes
  // and its byte before the closing ">".
  uint64_t tag_start_ = 0;
  uint64_t tag_length_ = 0;
  char tag_head_[4] = {};
  char tag_last_ = 0;
  // The tag begins with "</" and may equal a tracked element's end tag: its bytes.
  bool collecting_ = false;
  std::string tag_bytes_;

  // The copy's state: a "<" read as possibly beginning a back-reference is the last byte.
  bool copy_after_angle_ = false;
  uint64_t own_reference_at_ = UINT64_MAX;

  // Elements written in full from their start tag on and not yet ended, innermost last.
  std::vector<Tracked> tracked_;
  uint64_t next_serial_ = 0;
  uint64_t alive_floor_ = 0;  // tracked elements with a smaller serial can no longer be cut out
  std::unordered_map<std::string, std::vector<Waiting>, EndTagHash> waiting_;  // by end tag
  size_t waiting_count_ = 0;
  size_t longest_end_tag_ = 0;
  uint64_t own_end_serial_ = UINT64_MAX;
  uint64_t own_end_start_ = 0;
  uint64_t own_end_last_ = 0;

  TextEntry* text_entry_ = nullptr;
  TextPhase text_phase_ = NO_TEXT;
  uint64_t text_end_ = 0;
};

// True when the extractor, reading `text` from its first byte, is between tags after its
// last byte (no "<" left open); only then may a back-reference follow the text.
bool text_ends_outside_tags(std::string_view text);

// The tag at which the extractor ends the element with this start tag: "</", the bytes
// after "<" up to the first space or ">", then ">".
std::string reader_end_tag(std::string_view start_tag);
