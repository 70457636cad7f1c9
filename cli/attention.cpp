/*
 * Turns a run's attention items into text or JSON, keeping the vector's order and any duplicates.
 */
#include "cli/attention.h"

#include <QJsonObject>
#include <QStringList>

namespace tarvik::cli {

QString attentionText(const std::vector<RunAttention>& attention) {
    QStringList texts;
    for (const RunAttention& a : attention) {
        texts << a.text;
    }
    // The separator goes only between items, so no items give an empty string.
    return texts.join(QStringLiteral("; "));
}

QJsonArray attentionJson(const std::vector<RunAttention>& attention) {
    QJsonArray array;
    for (const RunAttention& a : attention) {
        array.append(
            QJsonObject{{QStringLiteral("code"), a.code}, {QStringLiteral("text"), a.text}});
    }
    // Without items this is an empty array, not null.
    return array;
}

}  // namespace tarvik::cli
