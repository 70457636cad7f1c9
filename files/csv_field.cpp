/*
 * Prepares text for one CSV field: with a semicolon as separator, a;b comes out as "a;b" in
 * quotes, 5" as "5""", and ab stays bare.
 */
#include "files/csv_field.h"

namespace tarvik {

QString csvQuoted(const QString& text) {
    QString doubled = text;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

QString csvField(const QString& text, QChar separator) {
    const bool plain = !text.contains(separator) && !text.contains(QLatin1Char('"')) &&
                       !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'));
    return plain ? text : csvQuoted(text);
}

}  // namespace tarvik
