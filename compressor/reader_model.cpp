#include "reader_model.h"

#include <cstring>

#include "text_entry.h"

void ReaderModel::feed(const char* bytes, size_t length, uint64_t at) {
  const char* p = bytes;
  const char* const end = bytes + length;
  while (p < end) {
    switch (segment_) {
      case OUTSIDE: {
        const void* angle = std::memchr(p, '<', static_cast<size_t>(end - p));
        if (angle == nullptr) {
          p = end;
          break;
        }
        p = static_cast<const char*>(angle);
        segment_ = AFTER_ANGLE;
        tag_start_ = at + static_cast<uint64_t>(p - bytes);
        ++p;
        break;
      }
      case AFTER_ANGLE: {
        const char c = *p;
        if (c == '<') {
          // The extractor drops the earlier "<" and begins the tag here.
          dropped_angle();
          tag_start_ = at + static_cast<uint64_t>(p - bytes);
          ++p;
          break;
        }
        // Inside a started element "<@" is a back-reference read up to the next ">":
        // unless it is one the writer is writing, the element comes out wrong. The
        // tag ends at the same ">" either way.
        if (c == '@' && tag_start_ != own_reference_at_) kill_all();
        tag_head_[0] = '<';
        tag_head_[1] = c;
        tag_length_ = 2;
        if (c == '>') {
          tag_last_ = '<';
          collecting_ = false;
          segment_ = OUTSIDE;
          complete_tag(at + static_cast<uint64_t>(p - bytes));
          ++p;
          break;
        }
        tag_last_ = c;
        collecting_ = c == '/' && waiting_count_ != 0;
        if (collecting_) tag_bytes_.assign("</", 2);
        segment_ = IN_TAG;
        ++p;
        break;
      }
      case IN_TAG: {
        const void* found = std::memchr(p, '>', static_cast<size_t>(end - p));
        const char* stop = found ? static_cast<const char*>(found) : end;
        const size_t span = static_cast<size_t>(stop - p);
        if (span != 0) {
          for (size_t i = 0; tag_length_ + i < 4 && i < span; ++i) tag_head_[tag_length_ + i] = p[i];
          if (collecting_) {
            if (tag_bytes_.size() + span < longest_end_tag_) {
              tag_bytes_.append(p, span);
            } else {
              collecting_ = false;  // longer than every end tag waited for
            }
          }
          tag_length_ += span;
          tag_last_ = stop[-1];
        }
        if (found == nullptr) {
          p = end;
          break;
        }
        if (collecting_) tag_bytes_.push_back('>');
        ++tag_length_;
        segment_ = OUTSIDE;
        complete_tag(at + static_cast<uint64_t>(stop - bytes));
        p = stop + 1;
        break;
      }
    }
  }

  // The copy reads a run of "<" alternately as a possible back-reference and as the
  // byte after one, and every other byte leaves it at rest (the writer's own
  // back-references end with ">").
  if (length != 0) {
    size_t run = 0;
    while (run < length && bytes[length - 1 - run] == '<') ++run;
    if (run == length) {
      copy_after_angle_ = copy_after_angle_ != (run % 2 == 1);
    } else {
      copy_after_angle_ = run % 2 == 1;
    }
  }
}

void ReaderModel::feed_own_reference(const char* bytes, size_t length, uint64_t at) {
  own_reference_at_ = at;
  if (segment_ != OUTSIDE || length < 4) {
    feed(bytes, length, at);
    return;
  }
  // What feed does for a tag that begins "<@" and holds no other "<" or ">".
  tag_start_ = at;
  tag_head_[0] = '<';
  tag_head_[1] = '@';
  tag_head_[2] = bytes[2];
  if (length > 4) tag_head_[3] = bytes[3];
  tag_length_ = length;
  tag_last_ = bytes[length - 2];
  collecting_ = false;
  complete_tag(at + length - 1);
  copy_after_angle_ = false;
}

bool ReaderModel::tag_is_text_tag() const {
  if (tag_length_ >= 2 && tag_head_[1] == '?') return true;
  if (tag_length_ >= 4 && tag_head_[1] == '!' && tag_head_[2] == '-' && tag_head_[3] == '-') {
    return true;
  }
  return tag_last_ == '/';
}

void ReaderModel::complete_tag(uint64_t last) {
  if (text_phase_ != NO_TEXT) {
    const bool text_tag = tag_is_text_tag();
    if (text_phase_ == INSIDE_TEXT) {
      if (!text_tag) fail_text();
    } else {
      // The text extraction must end exactly where the text ends, on a tag it keeps out.
      if (!text_tag && tag_start_ == text_end_) {
        text_entry_->extractable = true;
        text_entry_ = nullptr;
        text_phase_ = NO_TEXT;
      } else {
        fail_text();
      }
    }
  }
  if (collecting_) {
    resolve_end_tag(last);
    collecting_ = false;
  }
}

void ReaderModel::resolve_end_tag(uint64_t last) {
  std::vector<Waiting>* bucket;
  if (!tracked_.empty() && tracked_.back().end_tag == tag_bytes_) {
    bucket = tracked_.back().waiting;
  } else {
    auto found = waiting_.find(tag_bytes_);
    if (found == waiting_.end()) return;
    bucket = &found->second;
  }
  // Every element still waiting for this tag ends here: exactly when it is its own end tag.
  for (const Waiting& w : *bucket) {
    if (w.first >= tracked_.size()) continue;
    Tracked& t = tracked_[w.first];
    if (t.serial != w.second || !alive(t)) continue;
    const bool own = t.serial == own_end_serial_ && tag_start_ == own_end_start_ &&
                     last == own_end_last_;
    t.status = own ? EXACT : CUT_WRONG;
  }
  waiting_count_ -= bucket->size();
  bucket->clear();
}

void ReaderModel::dropped_angle() {
  kill_all();
  if (text_phase_ != NO_TEXT) fail_text();
}

void ReaderModel::fail_text() {
  text_entry_ = nullptr;
  text_phase_ = NO_TEXT;
}

int64_t ReaderModel::track_element(std::string_view reader_start_tag) {
  const size_t n = reader_start_tag.size();
  if (n < 2 || reader_start_tag[n - 1] != '>' || reader_start_tag[n - 2] == '/') return -1;
  Tracked t;
  t.serial = next_serial_++;
  t.end_tag = reader_end_tag(reader_start_tag);
  t.status = ALIVE;
  if (t.end_tag.size() > longest_end_tag_) longest_end_tag_ = t.end_tag.size();
  if (!tracked_.empty() && tracked_.back().end_tag == t.end_tag) {
    t.waiting = tracked_.back().waiting;
  } else {
    auto found = waiting_.find(t.end_tag);
    if (found == waiting_.end()) found = waiting_.emplace(t.end_tag, std::vector<Waiting>()).first;
    t.waiting = &found->second;
  }
  t.waiting->emplace_back(tracked_.size(), t.serial);
  ++waiting_count_;
  tracked_.push_back(std::move(t));
  return static_cast<int64_t>(tracked_.back().serial);
}

void ReaderModel::expect_own_end_tag(int64_t handle, uint64_t at, size_t length) {
  own_end_serial_ = static_cast<uint64_t>(handle);
  own_end_start_ = at;
  own_end_last_ = at + length - 1;
}

bool ReaderModel::finish_element(int64_t handle) {
  own_end_serial_ = UINT64_MAX;
  if (tracked_.empty() || tracked_.back().serial != static_cast<uint64_t>(handle)) return false;
  const bool exact = tracked_.back().status == EXACT;
  tracked_.pop_back();
  return exact;
}

void ReaderModel::begin_text(TextEntry* entry, uint64_t) {
  fail_text();
  // A text begins after a ">" or at the start; anything else could not be cut out from here.
  if (segment_ != OUTSIDE) return;
  text_entry_ = entry;
  text_phase_ = INSIDE_TEXT;
}

void ReaderModel::end_text(uint64_t at) {
  if (text_phase_ != INSIDE_TEXT) return;
  if (segment_ != OUTSIDE) {
    fail_text();
    return;
  }
  text_phase_ = AWAITING_TAG;
  text_end_ = at;
}

bool text_ends_outside_tags(std::string_view text) {
  bool outside = true;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    if (outside) {
      const size_t angle = text.find('<', i);
      if (angle == std::string_view::npos) return true;
      outside = false;
      i = angle + 1;
      continue;
    }
    // Just after a "<": another "<" begins the tag anew; anything else opens it.
    if (text[i] == '<') {
      ++i;
      continue;
    }
    const size_t close = text.find('>', i);
    if (close == std::string_view::npos) return false;
    outside = true;
    i = close + 1;
  }
  return outside;
}

std::string reader_end_tag(std::string_view start_tag) {
  size_t name_end = 1;
  while (name_end < start_tag.size() && start_tag[name_end] != ' ' && start_tag[name_end] != '>') {
    ++name_end;
  }
  // "</", the name, ">": made at its full length at once, then filled in.
  std::string end_tag(name_end + 2, '>');
  end_tag[0] = '<';
  end_tag[1] = '/';
  if (name_end > 1) std::memcpy(&end_tag[2], start_tag.data() + 1, name_end - 1);
  return end_tag;
}
