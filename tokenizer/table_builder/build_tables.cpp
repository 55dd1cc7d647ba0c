// Builds the scanner's tables from the token rules and writes them as C++ source
// to the file named on the command line.
#include <cstdio>
#include <fstream>
#include <string>

#include "automaton.h"
#include "table_layout.h"
#include "table_source.h"
#include "token_rules.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s output.cpp\n", argv[0]);
    return 1;
  }
  Dfa dfa;
  std::string error;
  if (!determinize(compile_rules(token_rules()), dfa, error)) {
    std::fprintf(stderr, "%s: the token rules are unsound: %s\n", argv[0], error.c_str());
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  write_table_source(lay_out_tables(minimize(dfa)), out);
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: could not write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
