/*
 * Prints a finished layout as C++ source: a file header with the row count, the transition table
 * as one 16 by 16 block per state, then the NUL and accept tables with one entry per line. The
 * layout is only read, and a single column width, measured before anything is written, aligns all
 * three tables. The comments beside the numbers come from one description per state, built from
 * its label and accept entry.
 */
#include "table_source.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "scanner_tables.h"

namespace {

// Indexed by rule number, so the order must follow TokenRule; the empty string fills the place of
// RULE_NONE.
const char* const RULE_NAMES[] = {
    "",
    "start tag",
    "end tag",
    "empty-element tag",
    "back-reference marker",
    "comment",
    "processing instruction",
    "word",
    "separator run",
    "lone \"<\"",
    "lone \">\"",
    "line break",
};

// The label as a C string literal. "??" is broken up so that no trigraph, and no
// backslash at the end of a comment line, can form.
std::string quoted(const std::string& bytes) {
  std::string out = "\"";
  char previous = 0;
  for (char c : bytes) {
    // Where char is signed, bytes from 0x80 up would be negative; as unsigned values they go to
    // the hex branch as two digits.
    unsigned char b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '?' && previous == '?') {
      // Only a question mark that follows another is escaped, so three in a row come out as ?\?\?.
      out += "\\?";
    } else if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
    previous = c;
  }
  return out + "\"";
}

// Builds the text from the state's number, its label and its rule, for example: state 7 after
// "ab": accepts rule 7, word. A state that accepts nothing gets no rule part.
std::string describe(const TableLayout& layout, int state) {
  std::string text = "state " + std::to_string(state);
  if (state == NO_STATE) return text + ": no state";
  if (state == START_STATE) text += " (start)";
  if (state == END_OF_BUFFER_STATE) {
    text += " " + layout.labels[state];
  } else if (!layout.labels[state].empty()) {
    text += " after " + quoted(layout.labels[state]);
  }
  int rule = layout.accepts[state];
  // Tested before the lookup below, so that the marker is never used as an index into RULE_NAMES.
  if (rule == END_OF_BUFFER_ACTION) return text + ": its own accept marker";
  if (rule > 0) text += ": accepts rule " + std::to_string(rule) + ", " + RULE_NAMES[rule];
  return text;
}

}  // namespace

void write_table_source(const TableLayout& layout, std::ostream& out) {
  const int rows = static_cast<int>(layout.transitions.size());
  // The widest entry sets the width, minus sign included: -120 makes it 4. It starts at 2 because
  // the ruler's labels, such as _A, need two characters.
  int width = 2;
  for (const auto& row : layout.transitions) {
    for (int32_t entry : row)
      width = std::max(width, static_cast<int>(std::to_string(entry).size()));
  }

  out << "// Written by the table builder from the eleven token rules; edit the rules, not this.\n"
         "// A full row of 256 entries per state makes each byte of the walk one look-up, with\n"
         "// no map from bytes to classes. See scanner_tables.h for what the entries mean.\n"
         "#include \"scanner_tables.h\"\n\n"
         "namespace {\n"
         "constexpr int32_t ROWS = "
      << rows
      << ";\n"
         "}  // namespace\n\n"
         "const int32_t scanner_state_count = ROWS;\n\n";

  // The same width as a line's "        /* 0_ */ ", then each label over its column.
  std::string ruler = "    //           ";
  for (int column = 0; column < 16; ++column) {
    char label[8];
    char cell[24];
    std::snprintf(label, sizeof label, "_%X", column);
    // The two spaces match the comma and the space that follow each number in the rows, which
    // keeps label and column in step.
    std::snprintf(cell, sizeof cell, "%*s  ", width, label);
    ruler += cell;
  }
  while (!ruler.empty() && ruler.back() == ' ') ruler.pop_back();

  out << "const int32_t transition_table[ROWS][BYTE_VALUES] = {\n";
  for (int state = 0; state < rows; ++state) {
    out << "    // " << describe(layout, state) << "\n" << ruler << "\n    {\n";
    // The row comment gives a byte's high hex digit and the ruler its low one: 'a', 0x61, is in
    // row 6_ under _1.
    for (int high = 0; high < 16; ++high) {
      char line[32];
      std::snprintf(line, sizeof line, "        /* %X_ */ ", high);
      out << line;
      for (int low = 0; low < 16; ++low) {
        char cell[32];
        std::snprintf(cell, sizeof cell, "%*d,", width, layout.transitions[state][high * 16 + low]);
        out << cell << (low == 15 ? "\n" : " ");
      }
    }
    out << "    },\n";
  }
  out << "};\n"
         "static_assert(sizeof(transition_table) == sizeof(int32_t) * BYTE_VALUES * ROWS,\n"
         "              \"one full row of 32-bit entries per state\");\n\n";

  // Each entry carries the same description as the state's block in the transition table, so a
  // state can be followed from one table to another.
  auto write_column = [&](const char* name, const std::vector<int32_t>& values) {
    out << "const int32_t " << name << "[ROWS] = {\n";
    for (int state = 0; state < rows; ++state) {
      char cell[32];
      std::snprintf(cell, sizeof cell, "    %*d,  // ", width, values[state]);
      out << cell << describe(layout, state) << "\n";
    }
    out << "};\n"
           "static_assert(sizeof("
        << name << ") == sizeof(int32_t) * ROWS, \"one entry per state\");\n\n";
  };
  write_column("nul_transition_table", layout.nul_transitions);
  write_column("accept_table", layout.accepts);
}
