/*
 * Formats dates and times and picks separators by one locale. The constructor works out the
 * decimal separator and the long time format once, and the other methods only read them. The time
 * format loses its zone in three steps: the zone letters go, then the brackets they leave empty,
 * then the separators left at either end.
 */
#include "platform/qt_regional.h"

namespace tarvik {

namespace {

bool isTrimmable(QChar c) {
    return c.isSpace() || c == u',' || c == u';';
}

// Removes the empty brackets left where a zone stood, as in "HH:mm:ss (t)".
QString dropEmptyBrackets(const QString& format) {
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // Brackets inside quoted text are literal and stay. A doubled quote flips the flag twice
        // and so changes nothing.
        if (c == u'\'') {
            quoted = !quoted;
        }
        if (!quoted && (c == u'(' || c == u'[')) {
            const QChar close = c == u'(' ? u')' : u']';
            qsizetype j = i + 1;
            while (j < format.size() && format[j].isSpace()) {
                ++j;
            }
            if (j < format.size() && format[j] == close) {
                // Moves to the closing bracket, and the loop's own step goes past it. "()" and "(
                // )" vanish, "(x)" stays.
                i = j;
                continue;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace

// The other two values are computed from locale_, so it must be declared before them in the class.
// An empty decimal point falls back to a full stop, since front() needs at least one character.
QtRegional::QtRegional(QLocale locale)
    : locale_(std::move(locale)),
      decimalSeparator_(locale_.decimalPoint().isEmpty() ? QChar(u'.')
                                                         : locale_.decimalPoint().front()),
      longTimeFormat_(timeFormatWithoutZone(locale_)) {}

QChar QtRegional::decimalSeparator() const {
    return decimalSeparator_;
}

QChar QtRegional::listSeparator() const {
    // A comma can't separate both decimals and items: with a decimal comma the list reads
    // "1,5;2,5".
    return decimalSeparator_ == u',' ? QChar(u';') : QChar(u',');
}

QString QtRegional::shortDate(QDate date) const {
    return locale_.toString(date, QLocale::ShortFormat);
}

QString QtRegional::longTime(QTime time) const {
    return locale_.toString(time, longTimeFormat_);
}

QString QtRegional::timeFormatWithoutZone(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::LongFormat);
    // The letter t (any run of it) outside quoted text is the time zone.
    QString stripped;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'') {
            quoted = !quoted;
        } else if (!quoted && c == u't') {
            continue;
        }
        stripped += c;
    }
    stripped = dropEmptyBrackets(stripped);
    // Trims what the zone leaves at the ends: "HH:mm:ss, t" has become "HH:mm:ss, " and ends as
    // "HH:mm:ss".
    qsizetype begin = 0;
    qsizetype end = stripped.size();
    while (begin < end && isTrimmable(stripped[begin])) {
        ++begin;
    }
    while (end > begin && isTrimmable(stripped[end - 1])) {
        --end;
    }
    stripped = stripped.mid(begin, end - begin);
    // Guards against a format that held nothing but the zone.
    return stripped.isEmpty() ? QStringLiteral("HH:mm:ss") : stripped;
}

}  // namespace tarvik
