/*
 * Works out which notes a stored harvest leaves for a person, each a code and a text, and turns
 * the list into the JSON kept with the run and back. runAttention only builds the list;
 * writeRunAttention puts it into the run's row with an UPDATE, so that row must exist by then. The
 * codes stay apart from the wording, which carries the numbers.
 */
#include "store/run_attention.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "records/daily_reports.h"
#include "store/number_list.h"

namespace tarvik {

namespace {

// Writer and reader share these keys: with a key changed, entries stored before would read back
// with that string empty.
const QString kCode = QStringLiteral("code");
const QString kText = QStringLiteral("text");

// "izvestaji 5-7, karte 12", the kinds that have numbers only.
QString kindsText(const std::vector<int>& reports, const std::vector<int>& tickets) {
    // Stays empty when neither kind has numbers, which runAttention takes as nothing to report.
    QStringList kinds;
    if (!reports.empty()) {
        kinds << QStringLiteral("izvestaji ") + numberList(reports);
    }
    if (!tickets.empty()) {
        kinds << QStringLiteral("karte ") + numberList(tickets);
    }
    return kinds.join(QStringLiteral(", "));
}

// The printer's records past the last number a read can ask for stay in the printer only: its
// memory has to be emptied, after which its numbering starts again at 1.
void addPastLast(std::vector<RunAttention>& attention, int last, const QString& kind,
                 const QString& kinds) {
    constexpr int kLast = ReadoutWalk::LastNumber;
    if (last <= kLast) {
        return;
    }
    // Each arg fills the lowest marker left, so the calls must keep the order of the markers; %2
    // stands twice and gets `last` in both places. The range named starts one past the limit, the
    // first number that cannot be read.
    attention.push_back(
        {QStringLiteral("past-3000"),
         QStringLiteral("uredjaj ima %1 do broja %2, a citaju se samo brojevi do %3: %4 %5-%2 "
                        "nisu u bazi; neka servis isprazni memoriju uredjaja po uputstvu "
                        "proizvodjaca (berba zatim cita novu istoriju od broja 1)")
             .arg(kind)
             .arg(last)
             .arg(kLast)
             .arg(kinds)
             .arg(kLast + 1)});
}

}  // namespace

std::vector<RunAttention> runAttention(const PrinterHarvest& harvest, const StoredHarvest& stored) {
    std::vector<RunAttention> attention;
    if (harvest.amountPending) {
        attention.push_back({QStringLiteral("pending-amount"),
                             QStringLiteral("iznos na cekanju: uradite dnevni izvestaj")});
    }
    // The state names the report still open: the last closed one is the one before it.
    addPastLast(attention, harvest.state.report - 1, QStringLiteral("izvestaje"),
                QStringLiteral("izvestaji"));
    // Passed as it is, unlike the report above, where an open report 8 means that 7 is the last
    // closed one.
    addPastLast(attention, harvest.state.lastTicket, QStringLiteral("karte"),
                QStringLiteral("karte"));
    if (stored.newHistory) {
        attention.push_back(
            {QStringLiteral("new-history"),
             QStringLiteral("nova istorija %1 od %2: numeracija uredjaja je krenula ispocetka")
                 .arg(stored.history)
                 .arg(stored.historyBegan.toString(Qt::ISODate))});
    }
    if (const QString gaps = kindsText(stored.reportGaps, stored.ticketGaps); !gaps.isEmpty()) {
        attention.push_back({QStringLiteral("gaps"), QStringLiteral("praznine: ") + gaps});
    }
    if (const QString conflicts = kindsText(stored.reportConflicts, stored.ticketConflicts);
        !conflicts.isEmpty()) {
        attention.push_back({QStringLiteral("conflicts"), QStringLiteral("sukobi: ") + conflicts});
    }
    return attention;
}

QString attentionColumn(const std::vector<RunAttention>& attention) {
    if (attention.empty()) {
        return QStringLiteral("");
    }
    QJsonArray array;
    for (const RunAttention& a : attention) {
        array.append(QJsonObject{{kCode, a.code}, {kText, a.text}});
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

std::vector<RunAttention> attentionFromColumn(const QString& column) {
    std::vector<RunAttention> attention;
    // A text that does not parse gives a null document, whose array is empty, so the loop does not
    // run.
    for (const QJsonValue& item : QJsonDocument::fromJson(column.toUtf8()).array()) {
        // An element that is no object becomes an empty one and still adds an entry, with both
        // strings empty.
        const QJsonObject object = item.toObject();
        attention.push_back({object.value(kCode).toString(), object.value(kText).toString()});
    }
    return attention;
}

void writeRunAttention(SqlTransaction& transaction, qint64 runId,
                       const std::vector<RunAttention>& attention) {
    transaction.run(QStringLiteral("UPDATE harvest_runs SET attention = ? WHERE id = ?"),
                    {attentionColumn(attention), runId});
}

}  // namespace tarvik
