#pragma once

#include <QLocale>

#include "platform/system_locale.h"
#include "window/regional.h"

namespace tarvik {

// The user's regional settings from the system locale. The separators and the time format are
// read once, when it is made: Qt reads the system locale once on Linux.
class QtRegional : public Regional {
  public:
    explicit QtRegional(QLocale locale = systemLocale());

    QChar decimalSeparator() const override;
    // Linux has no list separator of its own: ";" beside a decimal comma, "," otherwise.
    QChar listSeparator() const override;
    QString shortDate(QDate date) const override;
    QString longTime(QTime time) const override;

    // The locale's long time format without its time-zone part.
    static QString timeFormatWithoutZone(const QLocale& locale);

  private:
    QLocale locale_;
    QChar decimalSeparator_;
    QString longTimeFormat_;
};

}  // namespace tarvik
