#pragma once

namespace tarvik {

// The advance width of a WinAnsiEncoding byte in Helvetica (or Helvetica-Bold), in thousandths
// of the font size.
int helveticaWidth(char byte, bool bold);

}  // namespace tarvik
