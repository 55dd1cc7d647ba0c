// Builds the scanner's tables from the token rules and writes them, and the walk
// over them, as C++ source to the two files named on the command line.
#include <cstdio>
#include <fstream>
#include <string>

#include "automaton.h"
#include "table_layout.h"
#include "table_source.h"
#include "token_rules.h"
#include "walk_source.h"

namespace {

bool write_file(const char* path, const TableLayout& layout,
                void (*write)(const TableLayout&, std::ostream&)) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  write(layout, out);
  out.close();
  if (!out) std::fprintf(stderr, "vorn_table_builder: could not write %s\n", path);
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s tables.cpp walk.h\n", argv[0]);
    return 1;
  }
  Dfa dfa;
  std::string error;
  if (!determinize(compile_rules(token_rules()), dfa, error)) {
    std::fprintf(stderr, "%s: the token rules are unsound: %s\n", argv[0], error.c_str());
    return 1;
  }
  const TableLayout layout = lay_out_tables(minimize(dfa));

  return write_file(argv[1], layout, write_table_source) &&
                 write_file(argv[2], layout, write_walk_source)
             ? 0
             : 1;
}
