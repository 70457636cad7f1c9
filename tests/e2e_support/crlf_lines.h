#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <vector>

namespace tarvik::testing {

// The lines of a saved file: each must end with CR LF, and no other CR or LF may occur.
inline std::vector<QByteArray> crlfLines(const QByteArray& bytes) {
    std::vector<QByteArray> lines;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype end = bytes.indexOf("\r\n", at);
        if (end < 0) {
            ADD_FAILURE() << "the last line has no CR LF";
            break;
        }
        const QByteArray line = bytes.mid(at, end - at);
        EXPECT_FALSE(line.contains('\r') || line.contains('\n'))
            << "a lone CR or LF in line " << lines.size() + 1;
        lines.push_back(line);
        at = end + 2;
    }
    return lines;
}

}  // namespace tarvik::testing
