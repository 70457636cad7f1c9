#include "files/csv_lines.h"

#include <QIODevice>
#include <algorithm>

namespace tarvik {

CsvLines readCsvLines(QIODevice& in, int most, int maxLength) {
    CsvLines out;
    qsizetype lineStart = 0;
    qsizetype at = 0;
    // A CR ended the last line: an LF right after it belongs to that line end.
    bool afterCr = false;
    while (static_cast<int>(out.lines.size()) < most) {
        if (at == out.bytes.size()) {
            // As much as the line being read may still hold, and the byte that would pass its
            // bound: the input is never read further than one byte behind a line too long.
            const qsizetype end = out.bytes.size();
            const qint64 block = lineStart + maxLength + 1 - end;
            out.bytes.resize(end + static_cast<qsizetype>(block));
            const qint64 read = in.read(out.bytes.data() + end, block);
            out.bytes.resize(end + static_cast<qsizetype>(std::max<qint64>(read, 0)));
            if (read <= 0) {
                if (read < 0 || !in.atEnd()) {
                    out.deviceError = in.errorString();
                } else if (lineStart < out.bytes.size()) {
                    out.lines.push_back({lineStart, out.bytes.size() - lineStart});
                }
                break;
            }
        }
        const char* bytes = out.bytes.constData();
        if (afterCr) {
            afterCr = false;
            if (bytes[at] == '\n') {
                lineStart = ++at;
                continue;
            }
        }
        // On to the line's end, or to the end of what was read.
        const qsizetype end = out.bytes.size();
        while (at < end && bytes[at] != '\n' && bytes[at] != '\r' && at - lineStart < maxLength) {
            ++at;
        }
        if (at == end) {
            continue;
        }
        if (bytes[at] == '\n' || bytes[at] == '\r') {
            out.lines.push_back({lineStart, at - lineStart});
            afterCr = bytes[at] == '\r';
            lineStart = ++at;
            continue;
        }
        out.tooLong = true;
        break;
    }
    return out;
}

}  // namespace tarvik
