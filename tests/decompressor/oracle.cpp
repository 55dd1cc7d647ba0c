/*
 * Expands back-references written as "<@digits>", where the digits are the offset of the text to
 * repeat. oracle_restore copies the file and asks oracle_extract for the expansion at each marker;
 * extract_at follows further markers by calling itself, with under_way as the stack of offsets
 * being expanded. Expansions are kept by number, so a repeated marker neither extracts nor reports
 * its digit errors again.
 */
#include "oracle.h"

#include <algorithm>
#include <map>
#include <vector>

#include "base62.h"

namespace {

bool is_text_tag(const std::string& tag) {
  if (tag.size() >= 2 && tag[1] == '?') return true;
  if (tag.rfind("<!--", 0) == 0) return true;
  return tag.size() >= 3 && tag[tag.size() - 2] == '/';
}

std::string extract_at(std::string_view file, uint32_t offset, std::vector<uint32_t>& under_way) {
  under_way.push_back(offset);
  std::string result, tag, end_tag;
  bool started = false;
  bool in_tag = false;
  size_t at = offset;
  auto next = [&](unsigned char& byte) {
    if (at >= file.size()) return false;
    byte = static_cast<unsigned char>(file[at++]);
    return true;
  };
  unsigned char byte;
  while (next(byte)) {
    // A '<' straight after another starts the tag afresh and the first one is lost, so "<<@8>" is
    // followed here although oracle_restore copies it as it stands.
    if (byte == '<') {
      tag = "<";
      in_tag = true;
      continue;
    }
    if (!in_tag) {
      result += static_cast<char>(byte);
      continue;
    }
    tag += static_cast<char>(byte);
    // Until an element has started, "<@0>" is read as an ordinary tag, so an offset that points at
    // a marker yields the marker itself.
    if (started && byte == '@') {
      std::string digits;
      bool closed = false;
      while (next(byte)) {
        if (byte == '>') {
          closed = true;
          break;
        }
        digits += static_cast<char>(byte);
      }
      if (!closed) break;
      uint32_t number = static_cast<uint32_t>(decode62(digits));
      // Only offsets still being expanded are refused; two markers side by side may both expand
      // the same element, because each call pops its offset at the end.
      if (std::find(under_way.begin(), under_way.end(), number) == under_way.end()) {
        result += extract_at(file, number, under_way);
      }
      tag.clear();
      in_tag = false;
      continue;
    }
    bool complete = byte == '>';
    while (!complete && next(byte)) {
      tag += static_cast<char>(byte);
      complete = byte == '>';
    }
    if (!complete) break;
    in_tag = false;
    if (result.empty()) {
      if (!is_text_tag(tag)) {
        size_t name_end = tag.find_first_of(" >", 1);
        end_tag = "</" + tag.substr(1, name_end - 1) + ">";
        started = true;
      }
      result += tag;
    } else if (!started) {
      // Text came first, so the reading stops before the first element tag: offset 1 in "<a>x</a>"
      // yields "a>x".
      if (!is_text_tag(tag)) break;
      result += tag;
    } else {
      result += tag;
      // Only tags read at this level are compared; an "</a>" brought in by a nested expansion does
      // not end the element.
      if (tag == end_tag) break;
    }
  }
  under_way.pop_back();
  return result;
}

}  // namespace

std::string oracle_extract(std::string_view file, uint32_t offset) {
  std::vector<uint32_t> under_way;
  return extract_at(file, offset, under_way);
}

std::string oracle_restore(std::string_view file) {
  std::map<uint32_t, std::string> cache;
  std::string out;
  size_t at = 0;
  while (at < file.size()) {
    char byte = file[at++];
    if (byte != '<') {
      out += byte;
      continue;
    }
    if (at == file.size()) {
      out += '<';
      break;
    }
    byte = file[at++];
    // The byte after '<' is copied without being looked at as a new '<', which keeps "<<@0>"
    // unexpanded.
    if (byte != '@') {
      out += '<';
      out += byte;
      continue;
    }
    size_t close = file.find('>', at);
    if (close == std::string_view::npos) break;
    uint32_t number = static_cast<uint32_t>(decode62(file.substr(at, close - at)));
    at = close + 1;
    auto found = cache.find(number);
    if (found == cache.end()) found = cache.emplace(number, oracle_extract(file, number)).first;
    // The cut comes after all nesting is expanded, so a NUL deep inside ends the whole expansion.
    // Without a NUL, find gives npos and substr takes everything.
    out += found->second.substr(0, found->second.find('\0'));
  }
  return out;
}
