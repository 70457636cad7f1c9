#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

#include "window/dialogs.h"
#include "window/grid.h"
#include "window/regional.h"

namespace tarvik {

inline const QString ReportCsvFilter =
    QStringLiteral("CSV fajlovi (*.csv)|*.csv|Svi fajlovi (*.*)|*.*");
// Every report file has one line per record row, filled or not.
inline constexpr int ReportFileRows = 3000;

// Default file names, built from the text the edit holds at the moment of the save.
QString dailyReportsFileName(const QString& BNum);
QString ticketHistoryFileName(const QString& TNum);
QString conductorTotalsFileName(const QString& ONum);

// The field separator: the first character of the regional list separator, or a comma.
QChar reportFieldSeparator(const Regional& regional);

// Record rows 1 to 3000 of a read-out grid, the cells of a row joined by the separator, each
// line ended by CR LF, Windows-1251. Texts go as they are shown: no header line, no quoting.
QByteArray readoutGridCsv(const Grid& grid, QChar separator);
// The one line of a conductor's totals: number, quantity, amount.
QByteArray conductorTotalsCsv(const QString& ONum, const QString& OQTY, const QString& OTTL,
                              QChar separator);

// The save steps of the three report buttons: propose the default name, write the file unless
// the user cancelled, confirm.
void saveReportFile(Dialogs& dialogs, const QString& defaultName, const QByteArray& bytes);

}  // namespace tarvik
