#pragma once

#include <QStringList>

namespace tarvik {
class MainForm;
}

namespace tarvik::cli {

// Before articles-write's write, after its read and its file's load: each article the file does
// not name is written as the read brought it, byte for byte (its 32 name bytes, its tax index and
// its price), not from its grid row, which shows a name without its control bytes and no letter
// for a tax index past the nine; the articles the file names are written from their rows. The
// printer refuses a tax index past the nine: such an article is written with the first letter,
// as a restore writes it, and a note of each goes to the returned list.
QStringList holdArticlesNotInFile(MainForm& form);

}  // namespace tarvik::cli
