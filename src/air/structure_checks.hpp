// The record's structure, checked before anything is cut: the lines the layout fixes are where
// it puts them, the lines a value is cut from are whole and their columns where the layout has
// them, segments and passengers come in order, and a tax line follows its fare line. A line
// swapped, cut short or shifted by a column would otherwise be cut into a wrong value, posted
// without a word.
#pragma once

#include "air/air_file.hpp"
#include "air/extraction.hpp"

namespace varnok::air {

// Throws ImplausibleTicket naming the line (and the columns) and what was expected there.
void checkStructure(const AirFile& file, FileKind kind);

}  // namespace varnok::air
