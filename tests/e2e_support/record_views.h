#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>

#include "window/main_window_state.h"

namespace tarvik::testing {

// The printer's records (as the simulator's state file holds them) in the window's terms, and
// the records a write of the window's rows stores.
using Row = QStringList;

std::string describe(const Row& row);

// A text field up to its first zero byte; control characters left out when asked.
QString textOf(const QByteArray& field, bool skipControls = false);
quint32 le32(const QByteArray& bytes, int at);
quint32 le16(const QByteArray& bytes, int at);

// A company line as a read into an empty grid leaves its row: columns 1 to 5.
Row companyRow(const QByteArray& line);
Row companyRowShown(const Grid& g, int r);
// The line record a write of the row stores.
QByteArray companyRecordOf(const Row& row);

// A conductor as the edit lines show it: name and password digits.
Row conductorRow(const QByteArray& record);
Row conductorRowShown(const MainWindowState& w, int n);

// Hundredths from a grid's number text with a comma: "12", "12,5", "12,05".
std::optional<quint64> hundredthsOf(const QString& text);
QString numberText(std::optional<quint64> hundredths);
// A price text with a comma and two decimals.
QString priceText(quint32 hundredths);

// An article's name, price, letter as the read shows them (the price as hundredths), and its
// two counters (the amount as hundredths).
Row articleRow(const QByteArray& article);
Row salesRow(const QByteArray& article);
Row articleRowShown(const Grid& g, int r);
Row salesRowShown(const Grid& g, int r);
// The first 38 bytes of the article record a write of the row stores.
QByteArray articleRecordOf(const QString& name, quint32 hundredths, int tax);

// Logo pictures of 256 x 128 dots and the chunks the printer stores of them.
constexpr int LogoWidth = 256;
constexpr int LogoHeight = 128;
QImage picture(const std::function<bool(int, int)>& dot);
bool patternDot(int x, int y);
// Chunk n of a picture as the printer stores it: rows 8n to 8n + 7, a bit a dot.
QByteArray chunkOf(const QImage& image, int n);

// The rows of a read: all as the printer holds them, or, when the window said the read failed,
// each either as the printer holds it or left as it was before the read.
template <typename Shown, typename Held>
void expectRowsRead(const char* what, int first, int last, bool succeeded, const Row& untouched,
                    Shown shown, Held held) {
    int wrong = 0;
    for (int r = first; r <= last && wrong < 10; ++r) {
        const Row got = shown(r);
        const Row want = held(r);
        if (got != want && (succeeded || got != untouched)) {
            ++wrong;
            ADD_FAILURE() << what << " " << r << ": shows [" << describe(got)
                          << "], the printer holds [" << describe(want) << "]";
        }
    }
}

}  // namespace tarvik::testing
