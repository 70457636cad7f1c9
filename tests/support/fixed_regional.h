/*
 * Supplies separators and date and time formats that do not depend on the machine's settings. The
 * private constructor leaves comma() and point() as the ways to make one, so separators and
 * formats stay matched.
 */
#pragma once

#include "window/regional.h"

namespace tarvik::testing {

// Regional settings fixed for tests: a comma locale (Serbian style) or a point locale
// (English style).
class FixedRegional : public Regional {
  public:
    static FixedRegional comma() { return FixedRegional(',', ';', true); }
    static FixedRegional point() { return FixedRegional('.', ',', false); }

    QChar decimalSeparator() const override { return decimal_; }
    QChar listSeparator() const override { return list_; }
    // Neither form pads with zeros: 5 March 2024 is "5.3.2024" in the comma locale and "3/5/2024"
    // in the point locale.
    QString shortDate(QDate date) const override {
        return european_ ? date.toString(QStringLiteral("d.M.yyyy"))
                         : date.toString(QStringLiteral("M/d/yyyy"));
    }
    QString longTime(QTime time) const override {
        return european_ ? time.toString(QStringLiteral("HH:mm:ss"))
                         : time.toString(QStringLiteral("h:mm:ss AP"));
    }

  private:
    FixedRegional(char decimal, char list, bool european)
        : decimal_(QLatin1Char(decimal)), list_(QLatin1Char(list)), european_(european) {}
    QChar decimal_;
    QChar list_;
    bool european_;
};

}  // namespace tarvik::testing
