/*
 * Turns read-out grids and conductor totals into CSV bytes and saves them under a name the user
 * picks. The builders only return names or bytes; saveReportFile does the asking, writing and
 * confirming.
 */
#include "files/report_csv.h"

#include "files/atomic_file.h"
#include "link/cp1251.h"
#include "link/messages.h"
#include "window/platform_error.h"

namespace tarvik {

namespace {

const QString SavedText = QStringLiteral("Podaci uspesno upisani!");
const QByteArray LineEnd = QByteArrayLiteral("\r\n");

}  // namespace

QString dailyReportsFileName(const QString& BNum) {
    return QStringLiteral("DI_") + BNum + QStringLiteral(".CSV");
}

QString ticketHistoryFileName(const QString& TNum) {
    return QStringLiteral("Karta_") + TNum + QStringLiteral(".CSV");
}

QString conductorTotalsFileName(const QString& ONum) {
    return QStringLiteral("Kondukter_") + ONum + QStringLiteral(".CSV");
}

QChar reportFieldSeparator(const Regional& regional) {
    const QChar separator = regional.listSeparator();
    return separator.isNull() ? QChar(u',') : separator;
}

QByteArray readoutGridCsv(const Grid& grid, QChar separator) {
    QByteArray bytes;
    // Row 0 is left out, and the row count is fixed whatever the grid holds: an empty row of four
    // columns still gives three separators and a line end.
    for (int r = 1; r <= ReportFileRows; ++r) {
        QString line;
        for (int c = 0; c < grid.cols(); ++c) {
            if (c > 0) {
                line += separator;
            }
            line += grid.cell(c, r);
        }
        bytes += toCp1251(line);
        bytes += LineEnd;
    }
    return bytes;
}

QByteArray conductorTotalsCsv(const QString& ONum, const QString& OQTY, const QString& OTTL,
                              QChar separator) {
    // With a semicolon, 12, 40 and 900 give 12;40;900.
    return toCp1251(ONum + separator + OQTY + separator + OTTL) + LineEnd;
}

void saveReportFile(Dialogs& dialogs, const QString& defaultName, const QByteArray& bytes) {
    const auto path = dialogs.saveFileName(defaultName, ReportCsvFilter);
    if (!path) {
        return;
    }
    // A failed write throws PlatformError, so the confirmation below appears only once the file is
    // in place.
    replaceFileContents(*path, bytes);
    dialogs.messageBox(NoticeCaption, SavedText);
}

}  // namespace tarvik
