// generate_document: writes a large, well-formed, catalogue-like document to standard
// output, the same bytes for the same size and seed on every run.
//
//   generate_document <bytes> [seed]
//
// Records are written until at least <bytes> bytes are out, then the root is closed,
// so the document is a little longer than asked. The mix is chosen to exercise a
// structural transformer: many records and subtrees that repeat exactly, short texts
// drawn from small pools, some long unique texts, nested sections, attributes, comments,
// empty-element tags, line breaks and indentation. Every name is matched, every
// attribute value is quoted with a blank before the attribute, and the text never holds
// "<@" or a NUL byte.
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// splitmix64: small, fast, and fully determined by the seed on every platform.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A value in [0, bound); bound > 0.
  uint32_t below(uint32_t bound) { return static_cast<uint32_t>(next() % bound); }
  bool chance(uint32_t percent) { return below(100) < percent; }

 private:
  uint64_t state_;
};

template <size_t N>
const char* pick(Random& random, const char* const (&pool)[N]) {
  return pool[random.below(static_cast<uint32_t>(N))];
}

const char* const NAMES[] = {"ruler",  "eraser", "pen",    "pencil", "stapler", "folder",
                             "marker", "binder", "tape",   "clip",   "sharpener",
                             "envelope", "notebook", "scissors", "glue", "cr\xC3\xA8me"};
const char* const COLORS[] = {"red", "black", "blue", "green", "white", "yellow"};
const char* const SHELVES[] = {"A", "B", "C", "D"};
const char* const COUNTS[] = {"0", "1", "5", "12", "24", "100"};
const char* const SUPPLIERS[] = {"Papierwerk", "Office Line", "M\xC3\xBCller & Sohn",
                                 "Nordstift", "Carta Viva"};
const char* const COUNTRIES[] = {"DE", "FR", "IT", "NL", "SE"};
const char* const KINDS[] = {"tool", "paper", "storage", "writing"};
const char* const TAGS[] = {"office", "school", "metal", "plastic", "recycled", "bulk"};
const char* const SECTIONS[] = {"desk", "archive", "studio", "warehouse"};
const char* const WORDS[] = {
    "the",     "a",       "of",      "sturdy",   "light",    "grip",    "edge",   "steel",
    "coated",  "smooth",  "for",     "daily",    "use",      "with",    "soft",   "case",
    "refill",  "classic", "compact", "precision", "matte",   "finish",  "and",    "long",
    "lasting", "ink",     "paper",   "fold",     "archive",  "quality", "fine",   "tip"};

class Document {
 public:
  Document(uint64_t target, uint64_t seed) : target_(target), seed_(seed), random_(seed) {}

  void write_all() {
    out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<catalog>\n";
    char line[96];
    std::snprintf(line, sizeof line, "  <!-- generated catalogue, seed %" PRIu64 " -->\n",
                  seed_);
    out_ += line;
    while (written_ + out_.size() < target_) {
      if (random_.chance(20)) {
        write_section();
      } else {
        write_record(1);
      }
      if (out_.size() >= CHUNK) drain();
    }
    out_ += "</catalog>\n";
    drain();
  }

  bool ok() const { return ok_; }

 private:
  static constexpr size_t CHUNK = 1 << 20;

  void indent(int depth) { out_.append(static_cast<size_t>(depth) * 2, ' '); }

  void element(int depth, const char* name, const char* text) {
    indent(depth);
    out_ += '<';
    out_ += name;
    out_ += '>';
    out_ += text;
    out_ += "</";
    out_ += name;
    out_ += ">\n";
  }

  // A record: either a copy of one of a few fixed templates (a whole repeated
  // subtree), or one assembled from small pools, so its parts repeat while it may not.
  void write_record(int depth) {
    if (random_.chance(35)) {
      write_template(depth, random_.below(6));
      return;
    }
    ++serial_;
    indent(depth);
    out_ += "<item id=\"" + std::to_string(serial_) + "\" kind=\"" + pick(random_, KINDS) +
            "\">\n";
    element(depth + 1, "name", pick(random_, NAMES));
    element(depth + 1, "color", pick(random_, COLORS));
    write_stock(depth + 1);
    indent(depth + 1);
    uint32_t supplier = random_.below(5);
    out_ += std::string("<supplier country=\"") + COUNTRIES[supplier] + "\">" +
            SUPPLIERS[supplier] + "</supplier>\n";
    if (random_.chance(40)) write_tags(depth + 1);
    if (random_.chance(15)) write_description(depth + 1);
    if (random_.chance(10)) {
      indent(depth + 1);
      out_ += "<discontinued/>\n";
    }
    indent(depth);
    out_ += "</item>\n";
  }

  void write_template(int depth, uint32_t which) {
    indent(depth);
    out_ += "<item kind=\"";
    out_ += KINDS[which % 4];
    out_ += "\">\n";
    element(depth + 1, "name", NAMES[which]);
    element(depth + 1, "color", COLORS[which]);
    indent(depth + 1);
    out_ += "<stock><shelf>A</shelf><count>12</count></stock>\n";
    indent(depth + 1);
    out_ += "<supplier country=\"DE\">Papierwerk</supplier>\n";
    indent(depth);
    out_ += "</item>\n";
  }

  void write_stock(int depth) {
    indent(depth);
    out_ += "<stock><shelf>";
    out_ += pick(random_, SHELVES);
    out_ += "</shelf><count>";
    out_ += pick(random_, COUNTS);
    out_ += "</count></stock>\n";
  }

  void write_tags(int depth) {
    indent(depth);
    out_ += "<tags>";
    uint32_t count = 1 + random_.below(3);
    for (uint32_t i = 0; i < count; ++i) {
      out_ += "<tag>";
      out_ += pick(random_, TAGS);
      out_ += "</tag>";
    }
    out_ += "</tags>\n";
  }

  // A long text, unique through its serial number and its word sequence, sometimes
  // broken over several lines.
  void write_description(int depth) {
    indent(depth);
    out_ += "<description>";
    out_ += "No. " + std::to_string(serial_) + ":";
    uint32_t words = 20 + random_.below(120);
    for (uint32_t i = 0; i < words; ++i) {
      if (i % 16 == 15 && random_.chance(50)) {
        out_ += '\n';
        indent(depth + 1);
      } else {
        out_ += ' ';
      }
      out_ += pick(random_, WORDS);
    }
    out_ += ".</description>\n";
  }

  // A nested section: a few records and, now and then, a subsection inside.
  void write_section() {
    indent(1);
    out_ += std::string("<section name=\"") + pick(random_, SECTIONS) + "\">\n";
    if (random_.chance(30)) {
      indent(2);
      out_ += "<!-- restocked weekly -->\n";
    }
    uint32_t records = 1 + random_.below(5);
    for (uint32_t i = 0; i < records; ++i) write_record(2);
    if (random_.chance(40)) {
      indent(2);
      out_ += "<shelf-group level=\"2\">\n";
      uint32_t inner = 1 + random_.below(3);
      for (uint32_t i = 0; i < inner; ++i) write_record(3);
      indent(2);
      out_ += "</shelf-group>\n";
    }
    indent(1);
    out_ += "</section>\n";
  }

  void drain() {
    if (!out_.empty() && std::fwrite(out_.data(), 1, out_.size(), stdout) != out_.size()) {
      ok_ = false;
    }
    written_ += out_.size();
    out_.clear();
  }

  uint64_t target_;
  uint64_t seed_;
  Random random_;
  std::string out_;
  uint64_t written_ = 0;
  uint64_t serial_ = 0;
  bool ok_ = true;
};

bool parse_number(const char* text, uint64_t* value) {
  if (*text == '\0' || *text == '-') return false;
  errno = 0;
  char* end = nullptr;
  unsigned long long parsed = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0') return false;
  *value = parsed;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t bytes = 0;
  uint64_t seed = 1;
  if (argc < 2 || argc > 3 || !parse_number(argv[1], &bytes) ||
      (argc == 3 && !parse_number(argv[2], &seed))) {
    std::fputs("Usage: generate_document <bytes> [seed]\n", stderr);
    return 2;
  }
  Document document(bytes, seed);
  document.write_all();
  if (!document.ok() || std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("generate_document: write error\n", stderr);
    return 1;
  }
  return 0;
}
