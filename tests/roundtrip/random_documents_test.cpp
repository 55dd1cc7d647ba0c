// Many small documents, drawn from a fixed seed, through both libraries in this
// process: documents full of the cases where the writer's rules and the readers' differ
// must come back byte for byte; and well-formed ones, where they agree, must be
// transformed exactly as a plain recursive writer of the format does it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base62.h"
#include "compressor.h"
#include "decompressor.h"
#include "options.h"
#include "test_files.h"

namespace {

// Keeps standard error quiet for its lifetime: the documents hold mismatched end tags
// on purpose, and their reports would bury the test's own output.
class QuietErrors {
 public:
  QuietErrors() : saved_(dup(2)) {
    std::fflush(stderr);
    std::FILE* null = std::fopen("/dev/null", "w");
    dup2(fileno(null), 2);
    std::fclose(null);
  }
  ~QuietErrors() {
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
  }

 private:
  int saved_;
};

std::string compress_to_file(const std::string& input, const std::string& path) {
  const std::string source_path = path + ".in";
  write_file(source_path, input);
  std::FILE* in = std::fopen(source_path.c_str(), "rb");
  std::FILE* out = std::fopen(path.c_str(), "wb");
  compress_document(in, out);
  std::fclose(in);
  std::fclose(out);
  return read_file(path);
}

std::string restore_from_file(const std::string& path) {
  std::string name = path;
  std::string stdout_name = "<STDOUT>";
  Options options;
  options.input_name = &name[0];
  options.input = std::fopen(path.c_str(), "rb");
  options.output_name = &stdout_name[0];
  options.output = std::tmpfile();
  restore_document(options);
  std::fflush(options.output);
  std::rewind(options.output);
  std::string restored;
  int c;
  while ((c = std::fgetc(options.output)) != EOF) restored.push_back(static_cast<char>(c));
  std::fclose(options.input);
  std::fclose(options.output);
  return restored;
}

// Elements drawn from start tags and texts that exercise every disagreement, with
// earlier elements drawn again so that repeats are common.
class HazardousDocuments {
 public:
  explicit HazardousDocuments(uint32_t seed) : random_(seed) {}

  std::string next() {
    pool_.clear();
    std::string doc;
    const int parts = 1 + below(4);
    for (int i = 0; i < parts; ++i) {
      doc += element(0);
      if (chance(50)) doc += pick(TEXTS);
    }
    if (chance(30)) doc = "<r>" + doc + (chance(70) ? "</r>" : "");
    return doc;
  }

 private:
  static constexpr const char* TEXTS[] = {
      "x", "y", "\n", " ", "x y", "<!-- c -->", "<?p?>", "<e/>", "1 < 2", "a<", "<", ">",
      "<!-- > -->", "<!--</a>-->", "</>", "<>", "<!DOCTYPE q>", "<e b=\">\"/>", "z<<", "&amp;",
      "@", "<<b>", "< a>", "\r\n", "<!-- <b> -->"};
  static constexpr const char* START_TAGS[] = {
      "<a>", "<b>", "<a x=\"1\">", "<a\tb=\"1\">", "<ab=\"1\">", "<a b=\"/>\">", "<a b=\"x>y\">",
      "<a b=\"></a>\">", "<a.b>", "<c>", "<a b=\"<<\">"};
  static constexpr const char* NAMES[] = {"a", "b", "a", "a", "a", "a", "a", "a", "a.b", "c", "a"};
  static constexpr const char* ODD_END_TAGS[] = {"</a>", "</b>", "</c>", "</a.c>", "</a x=\"1\">"};

  int below(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }
  bool chance(int percent) { return below(100) < percent; }
  template <size_t N>
  const char* pick(const char* const (&items)[N]) {
    return items[below(static_cast<int>(N))];
  }

  std::string element(int depth) {
    if (!pool_.empty() && chance(40)) return pool_[static_cast<size_t>(below(static_cast<int>(pool_.size())))];
    const int which = chance(70) ? below(3) : below(static_cast<int>(std::size(START_TAGS)));
    std::string e = START_TAGS[which];
    const int parts = below(4);
    for (int i = 0; i < parts; ++i) {
      if (chance(50)) e += chance(80) ? TEXTS[below(4)] : pick(TEXTS);
      if (depth < 4 && chance(60)) e += element(depth + 1);
    }
    e += chance(80) ? "</" + std::string(NAMES[which]) + ">" : pick(ODD_END_TAGS);
    pool_.push_back(e);
    return e;
  }

  std::mt19937 random_;
  std::vector<std::string> pool_;
};

TEST(RandomDocuments, HazardousDocumentsComeBackByteForByte) {
  TempDir dir;
  const std::string path = dir.file("doc.vnt");
  HazardousDocuments documents(20240601);
  int with_references = 0;
  QuietErrors quiet;
  for (int i = 0; i < 1500; ++i) {
    const std::string doc = documents.next();
    // "<@" that the copy would take for a back-reference is dropped and reported, a loss
    // of its own (tested with the program); here every byte must come back.
    if (doc.find("<@") != std::string::npos) continue;
    const std::string transformed = compress_to_file(doc, path);
    with_references += transformed.find("<@") != std::string::npos;
    ASSERT_EQ(restore_from_file(path), doc) << "document " << i << ": " << doc << "\ntransformed: " << transformed;
  }
  // The draw is meant to exercise back-references, not only texts written in full.
  EXPECT_GT(with_references, 500);
}

// A well-formed element: no name stands inside an element of the same name, every
// value is quoted, texts hold no "<" but in comments, processing instructions and
// empty-element tags.
struct Node {
  bool is_text = false;
  std::string text;       // a text
  std::string start_tag;  // an element
  std::string end_tag;
  std::vector<Node> children;
};

std::string render(const Node& n) {
  if (n.is_text) return n.text;
  std::string out = n.start_tag;
  for (const Node& c : n.children) out += render(c);
  return out + n.end_tag;
}

class WellFormedDocuments {
 public:
  explicit WellFormedDocuments(uint32_t seed) : random_(seed) {}

  // The top-level parts and the trailing text.
  std::vector<Node> next(std::string& trailing) {
    pool_.clear();
    std::vector<Node> parts;
    const int count = 1 + below(4);
    for (int i = 0; i < count; ++i) {
      parts.push_back(element(0, {}));
      if (chance(60) && i + 1 < count) parts.push_back(text());
    }
    if (chance(50)) {
      Node root;
      root.start_tag = "<r>";
      root.end_tag = "</r>";
      root.children = parts;
      parts = {root};
    }
    trailing = chance(60) ? text().text : "";
    return parts;
  }

 private:
  static constexpr const char* NAMES[] = {"a", "b", "item", "name", "c", "d"};
  static constexpr const char* ATTRIBUTES[] = {"", " id=\"1\"", " id=\"2\""};
  static constexpr const char* TEXTS[] = {"x", "y", "\n", "  ", "pen", "<!-- c -->", "a<e/>b", "<?p q?>", "\r\n"};

  int below(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }
  bool chance(int percent) { return below(100) < percent; }

  Node text() {
    Node t;
    t.is_text = true;
    t.text = TEXTS[below(static_cast<int>(std::size(TEXTS)))];
    return t;
  }

  static bool holds_any(const Node& n, const std::vector<std::string>& names) {
    if (n.is_text) return false;
    for (const std::string& name : names) {
      if (n.start_tag.compare(1, name.size(), name) == 0 &&
          (n.start_tag[name.size() + 1] == '>' || n.start_tag[name.size() + 1] == ' ')) {
        return true;
      }
    }
    for (const Node& c : n.children) {
      if (holds_any(c, names)) return true;
    }
    return false;
  }

  Node element(int depth, std::vector<std::string> around) {
    if (chance(35)) {
      std::vector<const Node*> fit;
      for (const Node& n : pool_) {
        if (!holds_any(n, around)) fit.push_back(&n);
      }
      if (!fit.empty()) return *fit[static_cast<size_t>(below(static_cast<int>(fit.size())))];
    }
    std::vector<std::string> free;
    for (const char* name : NAMES) {
      bool used = false;
      for (const std::string& a : around) used |= a == name;
      if (!used) free.push_back(name);
    }
    const std::string name = free[static_cast<size_t>(below(static_cast<int>(free.size())))];
    Node e;
    e.start_tag = "<" + name + ATTRIBUTES[below(3)] + ">";
    e.end_tag = "</" + name + ">";
    around.push_back(name);
    const int parts = below(4);
    bool last_was_text = false;
    for (int i = 0; i < parts; ++i) {
      if (!last_was_text && chance(60)) {
        e.children.push_back(text());
        last_was_text = true;
      }
      if (depth < 4 && free.size() > 1 && chance(60)) {
        e.children.push_back(element(depth + 1, around));
        last_was_text = false;
      }
    }
    pool_.push_back(e);
    return e;
  }

  std::mt19937 random_;
  std::vector<Node> pool_;
};

// The format written the plain way: an element repeats when its start tag and its
// children's identities equal an earlier element's, then it is "<@" + the offset of
// the first one + ">"; everything else is written out in document order.
class PlainWriter {
 public:
  std::string write(const std::vector<Node>& parts, const std::string& trailing) {
    for (const Node& n : parts) {
      if (n.is_text) {
        text(n.text);
      } else {
        element(n);
      }
    }
    if (!trailing.empty()) {
      auto found = texts_.find(trailing);
      out_ += found != texts_.end() ? "<@" + encode62(static_cast<uint32_t>(found->second)) + ">" : trailing;
    }
    return out_;
  }

 private:
  std::string key(const Node& e, const std::vector<uint64_t>& ids) const {
    std::string k = e.start_tag.substr(1, e.start_tag.size() - 2);
    for (uint64_t id : ids) k += "+" + encode62(static_cast<uint32_t>(id));
    return k;
  }

  // The identity of an element that repeats one already written, or -1.
  int64_t repeat_of(const Node& e) const {
    std::vector<uint64_t> ids;
    for (const Node& c : e.children) {
      if (c.is_text) {
        auto found = texts_.find(c.text);
        if (found == texts_.end()) return -1;
        ids.push_back(found->second);
      } else {
        const int64_t id = repeat_of(c);
        if (id < 0) return -1;
        ids.push_back(static_cast<uint64_t>(id));
      }
    }
    auto found = elements_.find(key(e, ids));
    return found == elements_.end() ? -1 : static_cast<int64_t>(found->second);
  }

  uint64_t text(const std::string& t) {
    auto found = texts_.find(t);
    const uint64_t id = found != texts_.end() ? found->second : out_.size();
    if (found == texts_.end()) texts_[t] = id;
    out_ += t;
    return id;
  }

  uint64_t element(const Node& e) {
    const int64_t repeat = repeat_of(e);
    if (repeat >= 0) {
      out_ += "<@" + encode62(static_cast<uint32_t>(repeat)) + ">";
      return static_cast<uint64_t>(repeat);
    }
    const uint64_t at = out_.size();
    out_ += e.start_tag;
    std::vector<uint64_t> ids;
    for (const Node& c : e.children) ids.push_back(c.is_text ? text(c.text) : element(c));
    out_ += e.end_tag;
    elements_[key(e, ids)] = at;
    return at;
  }

  std::string out_;
  std::map<std::string, uint64_t> texts_;
  std::map<std::string, uint64_t> elements_;
};

TEST(RandomDocuments, WellFormedDocumentsAreTransformedExactlyAsTheFormatSays) {
  TempDir dir;
  const std::string path = dir.file("doc.vnt");
  WellFormedDocuments documents(7);
  for (int i = 0; i < 1000; ++i) {
    std::string trailing;
    const std::vector<Node> parts = documents.next(trailing);
    std::string doc;
    for (const Node& n : parts) doc += render(n);
    doc += trailing;
    const std::string expected = PlainWriter().write(parts, trailing);
    const std::string transformed = compress_to_file(doc, path);
    ASSERT_EQ(transformed, expected) << "document " << i << ": " << doc;
    ASSERT_EQ(restore_from_file(path), doc) << "document " << i << ": " << doc;
  }
}

}  // namespace
