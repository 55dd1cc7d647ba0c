// The round trip in process: vorn's transformation of any input, restored by unvorn
// from the named file, gives back the input less exactly the bytes that vorn
// reported as not carried, and vorn reports nothing it does not define.
//
// vorn's reports name what it dropped: a marker token by its text (the k-th report
// is the k-th marker token of the input, as the tokenizer without back-up cuts it),
// a NUL byte or a "<" before "@" by its input offset.
#include <algorithm>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "compressor.h"
#include "fuzz_entry.h"
#include "fuzz_restore.h"
#include "fuzz_streams.h"
#include "input_buffer.h"
#include "reference_tokenizer.h"
#include "token_kind.h"

namespace {

bool is_decimal(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool starts_with(std::string_view text, std::string_view head) {
  return text.substr(0, head.size()) == head;
}

// "<line>: <name> (inicio)" or "(cierre)"; the name is what the mismatch check reads.
bool is_tag_line(std::string_view line, std::string_view which) {
  size_t colon = line.find(": ");
  if (colon == std::string_view::npos || !is_decimal(line.substr(0, colon))) return false;
  if (!ends_with(line, which)) return false;
  std::string_view name = line.substr(colon + 2, line.size() - colon - 2 - which.size());
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == ':';
  });
}

// The offsets in "at input byte 17;" or "at input bytes 3-5, 9;", appended to `out`.
bool read_offsets(std::string_view line, std::vector<uint64_t>& out) {
  size_t at = line.find(" at input byte");
  if (at == std::string_view::npos) return false;
  at += std::strlen(" at input byte");
  if (at < line.size() && line[at] == 's') ++at;
  if (at >= line.size() || line[at] != ' ') return false;
  size_t end = line.find(';', at);
  if (end == std::string_view::npos) return false;
  std::string_view list = line.substr(at + 1, end - at - 1);
  while (!list.empty()) {
    size_t comma = list.find(", ");
    std::string_view piece = list.substr(0, comma);
    size_t dash = piece.find('-');
    std::string_view first = piece.substr(0, dash);
    std::string_view last = dash == std::string_view::npos ? first : piece.substr(dash + 1);
    if (!is_decimal(first) || !is_decimal(last) || first.size() > 12 || last.size() > 12) return false;
    uint64_t from = std::stoull(std::string(first));
    uint64_t to = std::stoull(std::string(last));
    if (to < from || to - from > (uint64_t{1} << 24)) return false;
    for (uint64_t offset = from; offset <= to; ++offset) out.push_back(offset);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 2);
  }
  return true;
}

struct Reports {
  std::vector<std::string> markers;
  std::vector<uint64_t> nul_offsets;
  std::vector<uint64_t> angle_offsets;
};

Reports read_reports(const std::string& err) {
  Reports reports;
  std::vector<std::string_view> lines;
  std::string_view rest(err);
  fuzz_require(rest.empty() || rest.back() == '\n', "vorn's reports end with a line end");
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    lines.push_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  const std::string_view MARKER_HEAD = "Conflicto con la etiqueta ";
  const std::string_view MARKER_TAIL = " - Omitida.";
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (line == "Error mal formado!") {
      if (i + 2 < lines.size() && is_tag_line(lines[i + 1], " (inicio)") && is_tag_line(lines[i + 2], " (cierre)")) {
        i += 2;
      } else {
        fuzz_require(i + 1 < lines.size() && is_tag_line(lines[i + 1], " (cierre)"),
                     "a mismatch report is complete");
        i += 1;
      }
    } else if (starts_with(line, MARKER_HEAD) && ends_with(line, MARKER_TAIL)) {
      reports.markers.emplace_back(line.substr(MARKER_HEAD.size(),
                                               line.size() - MARKER_HEAD.size() - MARKER_TAIL.size()));
    } else if (starts_with(line, "line ") && line.find("NUL byte") != std::string_view::npos) {
      fuzz_require(read_offsets(line, reports.nul_offsets), "a NUL loss report names its input offsets");
    } else if (starts_with(line, "line ") && line.find("\"<\" dropped before \"@\"") != std::string_view::npos) {
      fuzz_require(read_offsets(line, reports.angle_offsets), "a \"<\" loss report names its input offsets");
    } else {
      std::fprintf(stderr, "unexpected report: %.*s\n", static_cast<int>(line.size()), line.data());
      fuzz_require(false, "vorn writes only the reports it defines");
    }
  }
  return reports;
}

// The input less the bytes that the reports name, each checked to be what its
// report says it is.
std::string carried_bytes(const std::string& input, const Reports& reports) {
  std::vector<bool> dropped(input.size(), false);
  size_t nul_count = 0;
  for (char byte : input) nul_count += byte == '\0';
  fuzz_require(reports.nul_offsets.size() == nul_count, "every NUL byte of the input is reported dropped");
  for (uint64_t offset : reports.nul_offsets) {
    fuzz_require(offset < input.size() && input[offset] == '\0', "a reported NUL byte is a NUL byte");
    fuzz_require(!dropped[offset], "no byte is reported twice");
    dropped[offset] = true;
  }
  size_t marker = 0;
  size_t at = 0;
  for (const ReferenceToken& token : reference_tokens(input)) {
    if (token.kind == TOKEN_REFERENCE) {
      fuzz_require(marker < reports.markers.size(), "every marker token of the input is reported");
      fuzz_require(reports.markers[marker] == input.substr(at, token.length), "markers are reported in order");
      ++marker;
      for (size_t i = at; i < at + token.length; ++i) dropped[i] = true;
    }
    at += token.length;
  }
  fuzz_require(marker == reports.markers.size(), "only marker tokens of the input are reported as markers");
  // The "@" follows in what is carried: NUL bytes and marker tokens may stand between.
  for (uint64_t offset : reports.angle_offsets) {
    fuzz_require(offset < input.size() && input[offset] == '<', "a reported \"<\" is a \"<\"");
    fuzz_require(!dropped[offset], "no byte is reported twice");
    size_t next = offset + 1;
    while (next < input.size() && dropped[next]) ++next;
    fuzz_require(next < input.size() && input[next] == '@', "a reported \"<\" stands before an \"@\"");
    dropped[offset] = true;
  }
  // No "<" is dropped that unvorn's copy would not take for the start of a
  // back-reference: right before it, the copy must be at rest, not just after a "<"
  // (which writes the next byte unexamined).
  std::vector<bool> angle_dropped(input.size(), false);
  for (uint64_t offset : reports.angle_offsets) angle_dropped[offset] = true;
  std::string carried;
  bool after_angle = false;
  for (size_t i = 0; i < input.size(); ++i) {
    if (angle_dropped[i]) fuzz_require(!after_angle, "a \"<\" is dropped only where the copy would read \"<@\"");
    if (dropped[i]) continue;
    carried.push_back(input[i]);
    after_angle = !after_angle && input[i] == '<';
  }
  return carried;
}

std::string transform(std::string& input, const std::string& path, std::string& err) {
  std::FILE* source = fmemopen(input.data(), input.size(), "rb");
  fuzz_require(source != nullptr, "a stream over the input opens");
  std::FILE* target = std::fopen(path.c_str(), "wb");
  fuzz_require(target != nullptr, "the transformed file opens");
  std::ostringstream reports;
  std::streambuf* standard = std::cerr.rdbuf(reports.rdbuf());
  // The tokenizer serves one input per process; a fresh one for each run.
  reset_scanner();
  compress_document(source, target);
  std::cerr.rdbuf(standard);
  reset_scanner();
  std::fclose(source);
  fuzz_require(std::fclose(target) == 0, "the transformed file is written");
  err = reports.str();

  std::FILE* written = std::fopen(path.c_str(), "rb");
  fuzz_require(written != nullptr, "the transformed file reopens");
  std::string transformed;
  int byte;
  while ((byte = std::fgetc(written)) != EOF) transformed.push_back(static_cast<char>(byte));
  std::fclose(written);
  return transformed;
}

std::string restore(const std::string& path, size_t limit) {
  Restored restored = restore_named_file(path, limit);
  fuzz_require(restored.complete, "unvorn restores the transformed file completely");
  fuzz_require(!restored.overflowed, "unvorn restores no more bytes than vorn read");
  return restored.bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string path = scratch_path("round_trip.vnt");
  std::string input(reinterpret_cast<const char*>(data), size);
  std::string err;
  std::string transformed = transform(input, path, err);
  fuzz_require(transformed.find('\0') == std::string::npos, "the transformed text holds no NUL byte");
  std::string carried = carried_bytes(input, read_reports(err));
  std::string restored = restore(path, input.size() + 1);
  if (restored != carried) {
    std::fprintf(stderr, "transformed: %zu bytes; restored %zu bytes, expected %zu\n", transformed.size(),
                 restored.size(), carried.size());
  }
  fuzz_require(restored == carried, "unvorn gives back the input less what vorn reported as not carried");
  return 0;
}
