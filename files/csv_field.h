#pragma once

#include <QChar>
#include <QString>

namespace tarvik {

// A field in double quotes, the quotes inside it doubled.
QString csvQuoted(const QString& text);
// The field as it is, or quoted where it holds the separator, a double quote or a line break,
// so that a reader gets it back whole instead of shifting the fields behind it.
QString csvField(const QString& text, QChar separator);

}  // namespace tarvik
