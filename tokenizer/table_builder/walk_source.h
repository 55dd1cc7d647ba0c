#pragma once
// Writes the walk of the tables over a window of bytes as C++ source: one piece of
// code per state, each looking up its own row (see the header it writes).
#include <ostream>

#include "table_layout.h"

void write_walk_source(const TableLayout& layout, std::ostream& out);
