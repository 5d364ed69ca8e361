// The game's font: bold white-to-grey letters with a black outline, one 10 x 9
// cell per character. Text is set at a 9-pixel advance, so each glyph keeps its
// ink in the first 9 columns of its cell.
#pragma once

#include "index_image.h"

namespace qv::sheetgen {

// The 10 x 9 cell of 'A'-'Z', '(', ')', '0'-'9', '!', ':', ';' or '.': the face lies
// in rows 1-7 and columns 1-7, the outline around it reaches rows 0 and 8 and
// columns 0 and 8, and column 9 stays 0. The bottom row is outline only: the
// game cuts digits one row higher and never shows their last row, and a space
// is cut from the bottom row of the "Q".
IndexImage render_glyph(char c);

}  // namespace qv::sheetgen
