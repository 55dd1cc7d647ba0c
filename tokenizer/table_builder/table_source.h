#pragma once
// Writes the tables as C++ source that defines what scanner_tables.h declares.
#include <ostream>

#include "table_layout.h"

void write_table_source(const TableLayout& layout, std::ostream& out);
