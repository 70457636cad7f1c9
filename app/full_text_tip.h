#pragma once

class QLineEdit;

namespace tarvik::shell {

// While the line is too narrow to show all of its text, hovering shows the whole text as the
// line's tool tip. The text itself is left as it is.
void tipFullTextWhenCut(QLineEdit* edit);

}  // namespace tarvik::shell
