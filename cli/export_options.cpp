/*
 * Checks the export's arguments and turns them into the options and the database request the
 * export runs on. The checks run in order and the first that fails returns its message; nullopt
 * means that all passed. `out` is filled along the way, so after a failure it is only partly set.
 * readOnlyWhatIsPrinted() comes last because it needs the grouping and the PDF path.
 */
#include "cli/export_options.h"

#include <QRegularExpression>

namespace tarvik::cli {

namespace {

// An ISO date, YYYY-MM-DD, that exists in the calendar.
std::optional<QDate> isoDate(const QString& text) {
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!shape.match(text).hasMatch()) {
        return std::nullopt;
    }
    // The pattern fixes only the shape; 2023-02-30 passes it and is refused here.
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// The records the files print: the daily reports per printer, per day, or per printer and
// day for the PDF's pages; the tickets for a conductor's or an article's table.
void readOnlyWhatIsPrinted(ExportOptions& out) {
    ExportRequest& request = out.request;
    const bool tickets =
        out.grouping == ExportGrouping::Conductor || out.grouping == ExportGrouping::Article;
    if (tickets) {
        request.ticketKey =
            out.grouping == ExportGrouping::Conductor ? TicketKey::Conductor : TicketKey::Article;
    }
    // The PDF needs the finest split, so it is tested first. Sums per printer and day can still be
    // added up by day or by printer for the table, but not the other way round.
    if (!out.pdfPath.isEmpty()) {
        request.reportSplit = ReportSplit::PrinterDay;
    } else if (tickets) {
        request.reportSplit = ReportSplit::None;
    } else {
        request.reportSplit =
            out.grouping == ExportGrouping::Day ? ReportSplit::Day : ReportSplit::Printer;
    }
}

}  // namespace

std::optional<QString> exportOptionsProblem(const ExportArguments& given, const QStringList& files,
                                            ExportOptions& out) {
    // A null string is an option not given, an empty one an option given without a value.
    if (!given.database.isNull() && given.database.isEmpty()) {
        return QStringLiteral("--db trazi URL baze");
    }
    if (given.from.isEmpty() || given.to.isEmpty()) {
        return QStringLiteral("export trazi --from DATUM i --to DATUM");
    }
    for (const QString& text : {given.from, given.to}) {
        // Passing this check is what makes the dereferences of isoDate() below valid.
        if (!isoDate(text)) {
            return QStringLiteral("neispravan datum %1: ocekuje se YYYY-MM-DD").arg(text);
        }
    }
    out.request.from = *isoDate(given.from);
    out.request.to = *isoDate(given.to);
    out.request.undated = given.undated;
    // Equal dates pass as a period of one day. exportPdf() relies on this order, as a reversed
    // period would leave it no valid count of days.
    if (out.request.from > out.request.to) {
        return QStringLiteral("--from %1 je posle --to %2").arg(given.from, given.to);
    }
    if (!given.by.isEmpty()) {
        const auto grouping = exportGroupingNamed(given.by);
        if (!grouping) {
            return QStringLiteral("nepoznato --by %1: printer, conductor, day ili article")
                .arg(given.by);
        }
        out.grouping = *grouping;
    }
    if (!given.only.isNull()) {
        // split() keeps empty parts, so "A,,B" and a trailing comma are refused, while " A , B "
        // gives A and B.
        for (const QString& name : given.only.split(u',')) {
            if (name.trimmed().isEmpty()) {
                return QStringLiteral("prazan naziv stampaca u --only %1").arg(given.only);
            }
            out.request.printers << name.trimmed();
        }
    }
    if (files.size() > 1) {
        return QStringLiteral("export pise najvise jedan FAJL (i --pdf FAJL)");
    }
    // value(0) gives an empty string when no file was named, which the checks below read as no
    // table.
    out.path = files.value(0);
    out.pdfPath = given.pdf;
    out.json = given.json;
    out.databaseUrl = given.database;
    if (out.path.isEmpty() && out.pdfPath.isEmpty()) {
        return QStringLiteral("export trazi FAJL ili --pdf FAJL");
    }
    if (out.json && out.path.isEmpty()) {
        return QStringLiteral("--json trazi FAJL za tabelu");
    }
    if (!given.by.isEmpty() && out.path.isEmpty()) {
        return QStringLiteral("--by vazi za FAJL sa tabelom, ne za --pdf");
    }
    readOnlyWhatIsPrinted(out);
    return std::nullopt;
}

}  // namespace tarvik::cli
