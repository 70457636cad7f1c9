/*
 * Reads the fleet inventory into a list of printers and stops at the first fault. readFleet loads
 * the file and hands its bytes to parseFleet, which takes each line through decoding, the skipping
 * of blanks and comments, the checks of name and port, and the search for a repeated name; the
 * printers as a set are checked last. An empty string means no problem throughout, and the
 * caller's list is replaced only on success.
 */
#include "cli/fleet_file.h"

#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include "cli/port_names.h"
#include "files/regular_file.h"

namespace tarvik::cli {

namespace {

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Compares with ASCII ranges because QChar::isLetter would let accented letters through too.
bool isNameCharacter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
           c == QLatin1Char('_') || c == QLatin1Char('-');
}

// The field of the line that starts at or after `at` (blanks skipped); `at` moves past it.
QString nextField(const QString& line, qsizetype& at) {
    // At the end of the line the field comes out empty, which is how parseFleet notices a missing
    // name or port.
    while (at < line.size() && isBlank(line[at])) {
        ++at;
    }
    const qsizetype start = at;
    while (at < line.size() && !isBlank(line[at])) {
        ++at;
    }
    return line.mid(start, at - start);
}

// What is wrong with the characters of a line: not UTF-8, or a control character other than
// a tab.
QString textProblem(const QByteArray& bytes, QString& line) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoded text goes out through `line` even when a problem is returned; it is meant for
    // use only after an empty result.
    line = utf8(bytes);
    if (utf8.hasError()) {
        return QStringLiteral("red nije ispravan UTF-8 tekst");
    }
    for (const QChar c : line) {
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\t')) {
            return QStringLiteral("kontrolni znak 0x%1 u redu")
                .arg(c.unicode(), 2, 16, QLatin1Char('0'));
        }
    }
    return {};
}

}  // namespace

QString printerNameProblem(const QString& name) {
    if (name.isEmpty()) {
        return QStringLiteral("ime je prazno");
    }
    // 64 characters pass, 65 do not.
    if (name.size() > MaxPrinterNameLength) {
        return QStringLiteral("ime %1 je duze od %2 znakova").arg(name).arg(MaxPrinterNameLength);
    }
    for (const QChar c : name) {
        if (!isNameCharacter(c)) {
            return QStringLiteral(
                       "ime \"%1\" sme da sadrzi samo slova A-Z i a-z, cifre, '.', '_' i '-'")
                .arg(name);
        }
    }
    if (name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char('-'))) {
        return QStringLiteral("ime \"%1\" ne sme da pocne sa '.' ili '-'").arg(name);
    }
    return {};
}

QString parseFleet(const QByteArray& text, const QString& fileName, const QString& folder,
                   QList<Printer>& printers) {
    QList<Printer> found;
    // Names letter case aside, as a file system may compare them, to their lines.
    QHash<QString, int> lineOfName;
    // Split as bytes before decoding, so a bad sequence is reported with its own line. A newline
    // at the end of the text yields one more, empty line, which is skipped.
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString where = QStringLiteral("%1:%2").arg(fileName).arg(i + 1);
        const auto fault = [&](const QString& what) {
            return QStringLiteral("%1: %2").arg(where, what);
        };
        QByteArray bytes = lines[i];
        // Takes off the CR of a CRLF line end; a CR elsewhere stays and is refused as a control
        // character.
        if (bytes.endsWith('\r')) {
            bytes.chop(1);
        }
        QString line;
        // Comes before the skipping of comments, so bad bytes in a comment line stop the reading
        // too.
        if (const QString problem = textProblem(bytes, line); !problem.isEmpty()) {
            return fault(problem);
        }
        qsizetype at = 0;
        const QString name = nextField(line, at);
        if (name.isEmpty() || name.startsWith(QLatin1Char('#'))) {
            continue;
        }
        if (const QString problem = printerNameProblem(name); !problem.isEmpty()) {
            return fault(problem);
        }
        const QString port = nextField(line, at);
        if (port.isEmpty()) {
            return fault(QStringLiteral("posle imena %1 nedostaje port").arg(name));
        }
        if (const QString problem = portNameProblem(port); !problem.isEmpty()) {
            return fault(problem);
        }
        if (const auto seen = lineOfName.constFind(name.toCaseFolded());
            seen != lineOfName.cend()) {
            return fault(QStringLiteral("ime %1 je vec dato u redu %2").arg(name).arg(*seen));
        }
        lineOfName.insert(name.toCaseFolded(), static_cast<int>(i + 1));
        // `at` now stands behind the port, so the rest of the line is the note, inner blanks kept;
        // a '#' in it is ordinary text.
        found.push_back({resolvedPortName(port, folder), name, line.mid(at).trimmed(), where});
    }
    if (found.isEmpty()) {
        return QStringLiteral("%1: u inventaru nije naveden nijedan stampac").arg(fileName);
    }
    // Needs the complete list, so it runs after the loop, and its text is returned without a line
    // number added here.
    if (const QString problem = portSetProblem(found); !problem.isEmpty()) {
        return problem;
    }
    printers = found;
    return {};
}

QString readFleet(const QString& path, QList<Printer>& printers) {
    QByteArray text;
    const QString tooLarge =
        QStringLiteral("inventar je veci od %1 MiB").arg(MaxFleetBytes / (1024 * 1024));
    if (const QString why = readRegularFile(path, MaxFleetBytes, tooLarge, text); !why.isEmpty()) {
        return QStringLiteral("%1: %2").arg(path, why);
    }
    // The absolute folder lets relative ports resolve from the inventory's place, however `path`
    // was written.
    return parseFleet(text, path, QFileInfo(path).absolutePath(), printers);
}

}  // namespace tarvik::cli
