/*
 * Checks how QtRegional turns a QLocale into the long time and the separators that are shown. One
 * test compares fixed texts for nine locales, the next sweeps the locales Qt knows for leftovers
 * of the time zone, and the last ties the list separator to the decimal one. The locale is passed
 * in explicitly each time, so the sweep alone depends on the machine, through its time zone.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include "platform/qt_regional.h"

namespace tarvik {
namespace {

struct LongTimeCase {
    const char* locale;
    const char* expected;
};

TEST(QtRegionalTest, LongTimeShowsTheLocalesClockWithoutTheZone) {
    const LongTimeCase cases[] = {
        {"C", "14:05:00"},        {"de_DE", "14:05:00"},     {"sr_Latn_RS", "14:05:00"},
        {"en_US", "2:05:00 PM"},  {"eu_ES", "14:05:00"},     {"be_BY", "14:05:00"},
        {"bg_BG", "14:05:00 ч."}, {"nn_NO", "kl. 14:05:00"}, {"da_DK", "14.05.00"},
    };
    for (const LongTimeCase& c : cases) {
        const QtRegional regional{QLocale(QString::fromLatin1(c.locale))};
        EXPECT_EQ(regional.longTime(QTime(14, 5, 0)), QString::fromUtf8(c.expected)) << c.locale;
    }
}

TEST(QtRegionalTest, NoLocaleKeepsTheZoneNameInTheLongTime) {
    const QTime time(14, 5, 0);
    // contains() is true for an empty string, so without the assertion below an empty abbreviation
    // would match every locale and fail the first check in the loop.
    const QString zone = QTimeZone::systemTimeZone().abbreviation(QDateTime::currentDateTime());
    ASSERT_FALSE(zone.isEmpty());
    int withZone = 0;
    for (const QLocale& locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript,
                                                          QLocale::AnyTerritory)) {
        if (!locale.toString(time, QLocale::LongFormat).contains(zone)) {
            continue;
        }
        ++withZone;
        const QString shown = QtRegional(locale).longTime(time);
        EXPECT_FALSE(shown.contains(zone))
            << locale.name().toStdString() << ": " << shown.toStdString();
        // Taking the zone out of "14:05:00 (CET)" can leave a trailing space or an empty pair of
        // brackets; this and the next two checks catch both.
        EXPECT_EQ(shown, shown.trimmed()) << locale.name().toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("()"))) << locale.name().toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("[]"))) << locale.name().toStdString();
    }
    // Had no locale's long format held the zone, the loop would have passed without checking
    // anything.
    EXPECT_GT(withZone, 0);
}

TEST(QtRegionalTest, ListSeparatorFollowsTheDecimalSeparator) {
    const QtRegional comma{QLocale(QStringLiteral("sr_Latn_RS"))};
    EXPECT_EQ(comma.decimalSeparator(), QChar(u','));
    EXPECT_EQ(comma.listSeparator(), QChar(u';'));
    const QtRegional point{QLocale(QStringLiteral("en_US"))};
    EXPECT_EQ(point.decimalSeparator(), QChar(u'.'));
    EXPECT_EQ(point.listSeparator(), QChar(u','));
}

}  // namespace
}  // namespace tarvik
