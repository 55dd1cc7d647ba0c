#include "extractor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "command_line.h"

namespace {

// Cuts beyond this many are counted but not each reported, so that a damaged file
// cannot flood standard error.
constexpr uint64_t REPORTED_CUTS = 20;

// Past its first NUL byte nothing of an expansion is written, however much more of it
// there is. One that holds a NUL is handed over to the sink once it is this long,
// without waiting for the hold to fill, so that a damaged file cannot make every
// reference expand a long run of bytes that nobody will see.
constexpr size_t NUL_HAND_OVER_BYTES = size_t{64} << 10;

// A processing instruction, a comment or an empty-element tag: it belongs to a text.
// `tag` is complete: it begins with "<" and ends with ">".
bool is_text_tag(std::string_view tag) {
  if (tag.size() >= 2 && tag[1] == '?') return true;
  if (tag.size() >= 4 && tag.compare(0, 4, "<!--") == 0) return true;
  return tag.size() >= 3 && tag[tag.size() - 2] == '/';
}

// The bytes after "<" up to the first blank (0x20) or ">"; no other byte ends it.
std::string_view element_name(std::string_view start_tag) {
  size_t end = start_tag.find_first_of(" >", 1);
  return start_tag.substr(1, end - 1);
}

}  // namespace

Extractor::Extractor(FileReader& file, ExtractorLimits limits) : file_(file), limits_(limits) {}

bool Extractor::extract(uint32_t offset, std::string& result, ExpansionSink* sink,
                        size_t hold_bytes) {
  result_ = &result;
  sink_ = sink;
  hold_bytes_ = hold_bytes;
  dropped_ = 0;
  nul_checked_ = result.size();
  // Every extraction leaves the stack, the end tags and the offset set empty.

  enter(offset);
  while (!frames_.empty()) {
    Step step = advance_top();
    if (step == Step::ENDED) {
      leave();
    } else if (step == Step::STOPPED) {
      while (!frames_.empty()) leave();
    }
  }
  bool whole = dropped_ == 0;
  result_ = nullptr;
  sink_ = nullptr;
  return whole;
}

// Reads for the top frame until it ends or a back-reference in it opens a frame.
Extractor::Step Extractor::advance_top() {
  std::string& result = *result_;
  for (;;) {
    if (!hand_over_if_full()) return Step::STOPPED;
    int byte = file_.copy_run('<', result);
    if (byte == FileReader::MORE) continue;
    if (byte == FileReader::END) return Step::ENDED;

    // The file ends inside this tag: nothing of it is kept. Telling it here costs
    // nothing, where reading it could cost the rest of the file at every reference.
    if (no_tag_ends_after_here()) return Step::ENDED;

    uint64_t tag_start = size();
    result.push_back('<');
    // Of "<" twice in a row the first is dropped: the tag begins anew.
    do {
      byte = file_.get();
    } while (byte == '<');
    if (byte == FileReader::END) {
      truncate(tag_start);
      return Step::ENDED;
    }

    if (byte == '@' && started()) {
      truncate(tag_start);
      digits_.clear();
      std::string_view run;
      while ((byte = file_.take_run('>', &run)) != '>') {
        if (byte == FileReader::END) return Step::ENDED;
        digits_.append(run);
      }
      digits_.append(run);
      if (enter(digits_.decode())) return Step::NESTED;
      continue;
    }

    result.push_back(static_cast<char>(byte));
    if (byte != '>') {
      if (file_.copy_until('>', result) == FileReader::END) {
        truncate(tag_start);
        return Step::ENDED;
      }
      result.push_back('>');
    }
    std::string_view tag(result.data() + (tag_start - dropped_),
                         static_cast<size_t>(size() - tag_start));
    if (started()) {
      if (tag == end_tag()) return Step::ENDED;
    } else if (tag_start == frame_start_) {
      // Nothing collected yet: any tag but a text tag starts an element.
      if (!is_text_tag(tag) && !start_element(tag)) {
        truncate(frame_start_);
        return Step::ENDED;
      }
    } else if (!is_text_tag(tag)) {
      // A text ends at the first tag that does not belong to it.
      truncate(tag_start);
      return Step::ENDED;
    }
  }
}

bool Extractor::enter(uint32_t offset) {
  if (frames_.empty()) {
    active_.insert(offset);
  } else if (cuts_ >= limits_.cut_budget) {
    if (cuts_ == limits_.cut_budget) {
      const char* program = program_name();
      print_to(stderr,
               "%s%safter %" PRIu64 " back-references cut short, no back-reference inside an "
               "element is expanded any more\n",
               program, *program ? ": " : "", cuts_);
    }
    ++cuts_;
    return false;
  } else if (frames_.size() >= limits_.max_depth && !active_.contains(offset)) {
    report_cut("the back-reference to offset %" PRIu32 " inside the element at offset %" PRIu32
               " would nest deeper than %" PRIu32 " levels; it expands to nothing",
               offset, frames_.back().offset, static_cast<uint32_t>(limits_.max_depth));
    return false;
  } else if (frames_.size() >= limits_.max_depth || !active_.insert(offset)) {
    report_cut("the back-reference to offset %" PRIu32 " inside the element at offset %" PRIu32
               " leads back into its own expansion; it expands to nothing",
               offset, frames_.back().offset);
    return false;
  }
  frames_.push_back(Frame{file_.position(), offset, 0});
  frame_start_ = size();
  file_.seek(offset);
  return true;
}

void Extractor::leave() {
  Frame done = frames_.back();
  frames_.pop_back();
  active_.erase(done.offset);
  end_tags_.resize(end_tags_.size() - done.end_tag_size);
  if (!frames_.empty()) file_.seek(done.resume);
}

bool Extractor::start_element(std::string_view start_tag) {
  std::string_view name = element_name(start_tag);
  size_t size = name.size() + 3;
  if (end_tags_.size() + size > limits_.end_tag_bytes) {
    report_cut("the end tag of the element at offset %" PRIu32
               " does not fit beside those of the elements around it; it expands to nothing",
               frames_.back().offset);
    return false;
  }
  end_tags_ += "</";
  end_tags_ += name;
  end_tags_ += '>';
  frames_.back().end_tag_size = static_cast<uint32_t>(size);
  return true;
}

bool Extractor::no_tag_ends_after_here() {
  if (!tags_end_known_) {
    tags_end_ = file_.end_of_last('>');
    tags_end_known_ = true;
  }
  return file_.position() >= tags_end_;
}

std::string_view Extractor::end_tag() const {
  size_t size = frames_.back().end_tag_size;
  return std::string_view(end_tags_).substr(end_tags_.size() - size);
}

bool Extractor::hand_over_if_full() {
  if (sink_ == nullptr) return true;
  if (result_->size() < hold_bytes_) {
    if (result_->size() < NUL_HAND_OVER_BYTES) return true;
    if (nul_checked_ > result_->size()) nul_checked_ = result_->size();
    const size_t unchecked = result_->size() - nul_checked_;
    bool nul = std::memchr(result_->data() + nul_checked_, '\0', unchecked) != nullptr;
    nul_checked_ = result_->size();
    if (!nul) return true;
  }
  bool wanted = sink_->take(*result_);
  dropped_ += result_->size();
  result_->clear();
  nul_checked_ = 0;
  return wanted;
}

void Extractor::report_cut(const char* format, uint32_t first, uint32_t second, uint32_t third) {
  ++cuts_;
  if (cuts_ > REPORTED_CUTS) return;
  char what[160];
  std::snprintf(what, sizeof what, format, first, second, third);
  const char* program = program_name();
  print_to(stderr, "%s%s%s\n", program, *program ? ": " : "", what);
  if (cuts_ == REPORTED_CUTS) {
    print_to(stderr, "%s%sfurther back-references cut short are not reported one by one\n",
             program, *program ? ": " : "");
  }
}

void Extractor::report_unreported_cuts() const {
  if (cuts_ <= REPORTED_CUTS) return;
  const char* program = program_name();
  print_to(stderr, "%s%s%" PRIu64 " back-references were cut short in all\n", program,
           *program ? ": " : "", cuts_);
}

std::string extract_element(const std::string& file_name, uint32_t offset) {
  std::string result;
  int descriptor = open(file_name.c_str(), O_RDONLY);
  if (descriptor < 0) return result;
  FileReader file(descriptor, 0, file_name);
  Extractor extractor(file);
  extractor.extract(offset, result);
  extractor.report_unreported_cuts();
  close(descriptor);
  return result;
}
