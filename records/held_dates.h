#pragma once

#include <QDate>
#include <QString>

namespace tarvik {

// The dates the printer's clock and its tax record can hold: the year travels as year - 2000 in
// one byte, and the printer reads a 0 there as 2004, so 2001 to 2099.
inline constexpr int FirstHeldYear = 2001;
inline constexpr int LastHeldYear = 2099;

inline QDate firstHeldDate() {
    return QDate(FirstHeldYear, 1, 1);
}

inline QDate lastHeldDate() {
    return QDate(LastHeldYear, 12, 31);
}

inline bool isHeldDate(QDate date) {
    return date.isValid() && date >= firstHeldDate() && date <= lastHeldDate();
}

// Why a date outside them is refused.
inline const QString DateNotHeldText =
    QStringLiteral("Kasa cuva samo datume od 2001. do 2099. godine.");

}  // namespace tarvik
