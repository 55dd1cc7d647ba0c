#pragma once
// Cuts out of a transformed file the element or text that a back-reference stands
// for, with the back-references inside an element expanded at every depth.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "digit_text.h"
#include "file_reader.h"
#include "offset_set.h"

// Receives the leading bytes of an expansion that grew past what is held.
class ExpansionSink {
 public:
  // Returns false when no more of the expansion is wanted; the extraction then stops.
  virtual bool take(std::string_view bytes) = 0;

 protected:
  ~ExpansionSink() = default;
};

// The bounds on nesting; see Extractor.
struct ExtractorLimits {
  // About 50 MiB at this depth: a frame, a slot or two of the offset set and an end tag
  // for each level.
  size_t max_depth = size_t{1} << 20;      // at most 2^32 - 1
  size_t end_tag_bytes = size_t{8} << 20;  // the end tags of all frames together
  // Cuts in a run after which no back-reference inside an element is followed any
  // more. Cut references can multiply with every level of a damaged file, each
  // costing work that yields nothing; a sound file has none.
  uint64_t cut_budget = 100000;
};

// One extractor serves every extraction of a run on one file. Nesting costs no call
// stack and no further file handle: the extractions under way are frames on an
// explicit stack over one reader, and every nested expansion is appended in place to
// the one result buffer, so a byte is not copied once per level.
//
// Bounds, each reported on standard error when it cuts an expansion short (the same
// bytes on every run):
// - a back-reference to the offset of an extraction under way would nest without
//   end; it expands to nothing;
// - a back-reference that would nest deeper than `max_depth` expands to nothing;
// - an element whose end tag does not fit beside those of the elements around it
//   (`end_tag_bytes` in all) yields nothing;
// - after `cut_budget` cuts, every back-reference inside an element expands to
//   nothing, so that the work of a run stays linear in what it reads and writes.
class Extractor {
 public:
  explicit Extractor(FileReader& file, ExtractorLimits limits = ExtractorLimits());
  Extractor(const Extractor&) = delete;
  Extractor& operator=(const Extractor&) = delete;

  // Appends to `result` the expansion of what stands at `offset`. When `sink` is not
  // null and `result` reaches `hold_bytes` (or 64 KiB, if it holds a NUL byte, past
  // which nothing of an expansion is written), its bytes so far are handed to `sink`
  // and dropped, as often as needed, until the sink wants no more; the bytes of one
  // tag are held until the tag is complete. Returns true when the whole expansion is in
  // `result`, false when a part went to `sink`. The end of the file and read failures
  // end the extraction (see FileReader::failed).
  bool extract(uint32_t offset, std::string& result, ExpansionSink* sink = nullptr,
               size_t hold_bytes = 0);

  // Back-references cut short so far, reported or not.
  uint64_t cut_count() const { return cuts_; }
  // Writes the total of the cuts left unreported, if there were any.
  void report_unreported_cuts() const;

 private:
  struct Frame {
    uint64_t resume;        // where the enclosing extraction reads on once this one ends
    uint32_t offset;        // where this extraction began; held in `active_` meanwhile
    uint32_t end_tag_size;  // bytes of its end tag on top of `end_tags_`; 0 until started
  };
  static_assert(sizeof(Frame) == 16, "a frame per nesting level, a million levels deep");
  enum class Step { ENDED, NESTED, STOPPED };

  Step advance_top();
  bool enter(uint32_t offset);
  void leave();
  bool start_element(std::string_view start_tag);
  std::string_view end_tag() const;
  bool started() const { return frames_.back().end_tag_size != 0; }

  uint64_t size() const { return dropped_ + result_->size(); }
  void truncate(uint64_t at) { result_->resize(static_cast<size_t>(at - dropped_)); }
  // Returns false when the sink wants no more.
  bool hand_over_if_full();
  // `format` takes up to three numbers.
  bool no_tag_ends_after_here();
  void report_cut(const char* format, uint32_t first, uint32_t second = 0, uint32_t third = 0);

  FileReader& file_;
  ExtractorLimits limits_;
  std::vector<Frame> frames_;
  std::string end_tags_;  // the end tags of the started frames, bottom to top
  OffsetSet active_;      // the offsets of all frames
  DigitText digits_;
  uint64_t cuts_ = 0;
  // Just past the file's last ">"; found when first needed. A tag that begins at or
  // after it cannot end, and is known for one without being read.
  uint64_t tags_end_ = 0;
  bool tags_end_known_ = false;

  // The extraction in progress. Places in the result are counted from its first
  // byte, including those already handed to the sink.
  std::string* result_ = nullptr;
  ExpansionSink* sink_ = nullptr;
  size_t hold_bytes_ = 0;
  uint64_t dropped_ = 0;      // bytes handed to the sink
  size_t nul_checked_ = 0;    // the bytes of `result_` before this are known to hold no NUL
  uint64_t frame_start_ = 0;  // where the top frame's bytes begin; read only until it starts
};

// Opens the file `file_name` for reading, cuts out the expansion at `offset` and
// closes the file again. Gives the empty text when the file cannot be opened. The
// whole expansion is held in memory.
std::string extract_element(const std::string& file_name, uint32_t offset);
