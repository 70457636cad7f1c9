/*
 * Turns the simulator's two text outputs, its state file and its frame log, into values a test can
 * compare. The state reader starts from a zero-filled set of records and lays the file's lines
 * over it one at a time. Lines whose record has a fixed size go through a lookup that gives both
 * the destination and the length the bytes must have. The log reader is separate and shares
 * nothing with it.
 */
#include "tests/e2e_support/printer_records.h"

#include <QFile>

namespace tarvik::testing {

namespace {

// Where an entry of the given key and index goes, with the size it must have; nullptr for the
// keys of records these tests do not look at.
QByteArray* slotOf(PrinterRecords& r, const QByteArray& key, int index, int& size) {
    // The range tests here are what keep the array subscripts in bounds. Records numbered from 1
    // use their number as the index, so element 0 stays unused. `size` is written only when a slot
    // is returned.
    if (key == "company" && index >= 1 && index <= 20) {
        size = PrinterRecords::CompanyBytes;
        return &r.company[size_t(index)];
    }
    if (key == "conductor" && index >= 1 && index <= 9) {
        size = PrinterRecords::ConductorBytes;
        return &r.conductors[size_t(index)];
    }
    // One article line carries both parts of the record, 38 + 9 = 47 bytes, with the sales
    // counters starting at byte 38.
    if (key == "article" && index >= 1 && index <= PrinterRecords::Articles) {
        size = PrinterRecords::ArticleBytes + PrinterRecords::SalesBytes;
        return &r.articles[size_t(index)];
    }
    if (key == "totals" && index >= 1 && index <= 9) {
        size = PrinterRecords::TotalsBytes;
        return &r.totals[size_t(index)];
    }
    // Chunks count from 0, unlike the other records. Sixteen of 256 bytes make 4096 bytes, one bit
    // for each of the 256 x 128 dots.
    if (key == "logo.chunk" && index >= 0 && index < 16) {
        size = 256;
        return &r.logoChunks[size_t(index)];
    }
    return nullptr;
}

}  // namespace

// One element more than there are articles, so that article 3000 is `articles[3000]`. `tax` and
// `current` are not filled here, so a test can tell a left-out record from one of zeros.
PrinterRecords::PrinterRecords()
    : articles(size_t(Articles + 1), QByteArray(ArticleBytes + SalesBytes, '\0')) {
    company.fill(QByteArray(CompanyBytes, '\0'));
    conductors.fill(QByteArray(ConductorBytes, '\0'));
    logoChunks.fill(QByteArray(256, '\0'));
    totals.fill(QByteArray(TotalsBytes, '\0'));
}

std::optional<PrinterRecords> readPrinterRecords(const QString& path, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot open ") + path;
        return std::nullopt;
    }
    PrinterRecords records;
    int lineNo = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        // Counted before blank and comment lines are skipped, so the number in an error message is
        // the line's place in the file.
        ++lineNo;
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        // Each single space separates, so two in a row would add an empty field and change the
        // field count the branches below test.
        const QList<QByteArray> fields = line.split(' ');
        const QByteArray& key = fields.front();
        if (key == "logo.flag" && fields.size() == 2) {
            // `fromHex` skips characters that are not hex digits instead of failing, so the size
            // check is what notices a damaged value.
            const QByteArray flag = QByteArray::fromHex(fields[1]);
            if (flag.size() != 1) {
                error = QStringLiteral("bad logo flag in line %1").arg(lineNo);
                return std::nullopt;
            }
            records.logoFlag = quint8(flag[0]);
            continue;
        }
        if (fields.size() == 2 && (key == "tax" || key == "current")) {
            (key == "tax" ? records.tax : records.current) = QByteArray::fromHex(fields[1]);
            continue;
        }
        if (key == "clock.offset" && fields.size() == 2) {
            const QByteArray offset = QByteArray::fromHex(fields[1]);
            if (offset.size() != 8) {
                error = QStringLiteral("bad clock offset in line %1").arg(lineNo);
                return std::nullopt;
            }
            quint64 value = 0;
            // The first byte is the lowest: 3C followed by seven zero bytes is 60 seconds, and
            // eight FF bytes are -1 after the cast to signed. Without the `quint8` step a byte of
            // 0x80 or more could be sign-extended and set all the higher bits.
            for (int i = 0; i < 8; ++i) {
                value |= quint64(quint8(offset[i])) << (8 * i);
            }
            records.clockOffsetSeconds = qint64(value);
            continue;
        }
        // Lines of another shape are passed over, not reported, so the file may hold entries these
        // tests do not use.
        if (fields.size() != 3) {
            continue;
        }
        if (key == "report" || key == "ticket") {
            (key == "report" ? records.reports : records.tickets)[fields[1].toInt()] =
                QByteArray::fromHex(fields[2]);
            continue;
        }
        bool numbered = false;
        const int index = fields[1].toInt(&numbered);
        int size = 0;
        QByteArray* slot = numbered ? slotOf(records, key, index, size) : nullptr;
        if (slot == nullptr) {
            continue;
        }
        const QByteArray bytes = QByteArray::fromHex(fields[2]);
        // A wrong length fails the whole read, because the row views index these records at fixed
        // offsets, up to byte 46 of an article.
        if (bytes.size() != size) {
            error = QStringLiteral("line %1 holds %2 bytes, not %3")
                        .arg(lineNo)
                        .arg(bytes.size())
                        .arg(size);
            return std::nullopt;
        }
        *slot = bytes;
    }
    return records;
}

// A log that cannot be opened gives an empty list, the same result as a log without requests.
std::vector<LoggedRequest> requestsReceived(const QString& logPath) {
    QFile file(logPath);
    std::vector<LoggedRequest> requests;
    if (!file.open(QIODevice::ReadOnly)) {
        return requests;
    }
    const QByteArray tag = " RX ";
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        const qsizetype at = line.indexOf(tag);
        if (at < 0 || line.contains("(skipped")) {
            continue;
        }
        // "2026-12-22 14:03:27.212895 RX 5F 00 02 54 41 0D": local time to the microsecond.
        const QDateTime when = QDateTime::fromString(QString::fromLatin1(line.left(at).chopped(3)),
                                                     QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        // `when` lost the last three digits of the stamp, .212895 becoming .212, because `zzz`
        // reads milliseconds. `fromHex` passes over the spaces between the bytes, so the example
        // line gives a frame of six.
        requests.push_back({when, QByteArray::fromHex(line.mid(at + tag.size()))});
    }
    return requests;
}

}  // namespace tarvik::testing
