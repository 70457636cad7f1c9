#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace tarvik::testing {

// The JSON document an export wrote (the test fails when it is none).
QJsonObject exportedJson(const QString& path);
// The lines of the CSV file an export wrote: UTF-8 after a byte-order mark, each ended by
// CR LF (the test fails when it is not).
QStringList exportedCsvLines(const QString& path);

}  // namespace tarvik::testing
