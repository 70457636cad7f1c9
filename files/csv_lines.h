#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

class QIODevice;

namespace tarvik {

// The lines at the head of a device, read in blocks of several lines. A line ends with CR LF,
// LF or CR; the last one may end with the input instead.
struct CsvLines {
    struct Line {
        qsizetype start;
        qsizetype length;
    };
    // The bytes read (a block may reach past the last line) and where each line stands in them.
    QByteArray bytes;
    std::vector<Line> lines;
    // Why reading stopped before the input ended or enough lines were read: the next line is
    // longer than the bound, or the device failed (its message).
    bool tooLong = false;
    QString deviceError;
};

// Reads up to `most` lines of at most `maxLength` bytes each (line end not counted). Reading
// stops at the first longer line, right behind its bound: a file without line ends is never
// read whole.
CsvLines readCsvLines(QIODevice& in, int most, int maxLength);

}  // namespace tarvik
