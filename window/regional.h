#pragma once

#include <QChar>
#include <QDate>
#include <QString>
#include <QTime>

namespace tarvik {

// The user's regional settings: separators and the date and time renderings.
class Regional {
  public:
    virtual ~Regional() = default;
    virtual QChar decimalSeparator() const = 0;
    virtual QChar listSeparator() const = 0;
    virtual QString shortDate(QDate date) const = 0;
    // Hours, minutes and seconds, as in 14:05:00; no time-zone name.
    virtual QString longTime(QTime time) const = 0;
};

}  // namespace tarvik
