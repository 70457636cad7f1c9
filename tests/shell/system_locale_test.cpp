/*
 * Checks that names, sizes and file types appear in the script the user's locale asks for, above
 * all Serbian in Latin letters. Two table tests feed withNamedScript and serbianLatin fixed input.
 * The other two work under the process's own locale: they open a calendar and a file dialog,
 * gather the shown texts through the widgets' models into one string and search it, with stricter
 * checks when LC_ALL names a Latin-script locale.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include "platform/qt_dialogs.h"
#include "platform/qt_regional.h"
#include "platform/system_locale.h"

namespace tarvik {
namespace {

// Goes by the Unicode script of each character, so digits, spaces and punctuation don't count, and
// a single Cyrillic letter is enough.
bool hasCyrillic(const QString& text) {
    for (const QChar c : text) {
        if (c.script() == QChar::Script_Cyrillic) {
            return true;
        }
    }
    return false;
}

TEST(SystemLocaleTest, TheScriptModifierOfAUniformSettingNamesTheScript) {
    const QLocale serbian(QLocale::Serbian, QLocale::Serbia);  // as Qt reads sr_RS@latin
    const QLocale uzbek(QLocale::Uzbek, QLocale::Uzbekistan);
    const struct {
        const char* what;
        QLocale system;
        // The modifier takes effect when the three names agree; a code set that is spelled
        // differently or left out does not matter, so sr_RS.utf8@latin, sr_RS.UTF-8@latin and
        // sr_RS@latin still count as one setting.
        LocaleNames names;
        QLocale::Script script;
        const char* december;
    } cases[] = {
        {"sr_RS@latin",
         serbian,
         {"sr_RS.UTF-8@latin", "sr_RS.UTF-8@latin", "sr_RS.UTF-8@latin"},
         QLocale::LatinScript,
         "decembar"},
        {"code sets differ",
         serbian,
         {"sr_RS.utf8@latin", "sr_RS.UTF-8@latin", "sr_RS@latin"},
         QLocale::LatinScript,
         "decembar"},
        {"sr_RS",
         serbian,
         {"sr_RS.UTF-8", "sr_RS.UTF-8", "sr_RS.UTF-8"},
         QLocale::CyrillicScript,
         "децембар"},
        {"uz_UZ@cyrillic",
         uzbek,
         {"uz_UZ.UTF-8@cyrillic", "uz_UZ.UTF-8@cyrillic", "uz_UZ.UTF-8@cyrillic"},
         QLocale::CyrillicScript,
         "декабр"},
        {"a modifier that names no script",
         QLocale(QLocale::Catalan, QLocale::Spain),
         {"ca_ES.UTF-8@valencia", "ca_ES.UTF-8@valencia", "ca_ES.UTF-8@valencia"},
         QLocale::LatinScript,
         "desembre"},
        // Numbers from another locale than the dates: Qt's composed locale stays.
        {"mixed",
         serbian,
         {"en_US.UTF-8", "sr_RS.UTF-8@latin", "sr_RS.UTF-8@latin"},
         QLocale::CyrillicScript,
         "децембар"},
        {"C", QLocale::c(), {"C.UTF-8", "C.UTF-8", "C.UTF-8"}, QLocale::LatinScript, "December"},
    };
    for (const auto& c : cases) {
        const QLocale mapped = withNamedScript(c.system, c.names);
        // A locale that reports no particular script is counted as Latin, so each row of the table
        // can state a definite script.
        EXPECT_EQ(mapped.script() == QLocale::AnyScript ? QLocale::LatinScript : mapped.script(),
                  c.script)
            << c.what;
        // The script value alone would not prove that the texts follow it; the month name does,
        // "decembar" against "децембар".
        EXPECT_EQ(mapped.standaloneMonthName(12).toStdString(), c.december) << c.what;
        // From here on the result is compared with the system locale: choosing a script must leave
        // the language, the decimal point and the short date format as they were.
        EXPECT_EQ(mapped.language(), c.system.language()) << c.what;
        EXPECT_EQ(mapped.decimalPoint(), c.system.decimalPoint()) << c.what;
        EXPECT_EQ(mapped.dateFormat(QLocale::ShortFormat),
                  c.system.dateFormat(QLocale::ShortFormat))
            << c.what;
    }
}

TEST(SystemLocaleTest, SerbianCyrillicIsSpelledInLatin) {
    // The rows cover letters that become two in Latin, where the case depends on the neighbours:
    // Љубав gives Ljubav but ЉУБАВ gives LJUBAV. Text that is already Latin, such as "PNG" and
    // "(*.png)", has to pass through unchanged.
    const struct {
        const char* cyrillic;
        const char* latin;
    } cases[] = {
        {"обичан текстуални документ", "običan tekstualni dokument"},
        {"ЦСВ документ", "CSV dokument"},
        {"Љубав, ЉУБАВ, њива, Џеп, ЏЕП, ђак, ћуприја, шума, жито, чаша",
         "Ljubav, LJUBAV, njiva, Džep, DŽEP, đak, ćuprija, šuma, žito, čaša"},
        {"PNG слика (*.png)", "PNG slika (*.png)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(serbianLatin(QString::fromUtf8(c.cyrillic)).toStdString(), c.latin);
    }
}

// The calendar and the file dialog, read back through the widgets, under the process's own
// locale (ctest runs this under C.UTF-8 and sr_RS.UTF-8@latin).
class UserLocaleTest : public ::testing::Test {
  protected:
    const QLocale user = systemLocale();
    // Read from the environment and not from `user`, so a wrong script in systemLocale() cannot
    // switch off the checks meant to catch it. A locale set through LANG alone leaves this false.
    const bool latinSerbian = qEnvironmentVariable("LC_ALL").endsWith(QStringLiteral("@latin"));
};

TEST_F(UserLocaleTest, TheCalendarShowsTheUsersMonthAndDayNames) {
    EXPECT_EQ(QLocale(), user) << "Qt's widgets take the user's locale";
    QDateEdit picker(QDate(2026, 12, 21));
    // calendarWidget() returns null unless the popup is enabled, so this has to come first.
    picker.setCalendarPopup(true);
    QCalendarWidget* calendar = picker.calendarWidget();
    ASSERT_NE(calendar, nullptr);
    calendar->show();
    QStringList texts;
    for (auto* button : calendar->findChildren<QToolButton*>()) {
        texts << button->text();
    }
    // The object name is one that Qt gives its inner view; should it change, the assertion below
    // stops the test before the pointer is used.
    auto* days =
        calendar->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(days, nullptr);
    // Row 0 of the calendar's model holds the day names, so the day numbers stay out of the text.
    for (int col = 0; col < days->model()->columnCount(); ++col) {
        texts << days->model()->index(0, col).data().toString();
    }
    const QString all = texts.join(u'|');
    // A language may have one form of a month name for use alone and another for use within a
    // date; either is accepted here, and likewise for the day names.
    EXPECT_TRUE(all.contains(user.standaloneMonthName(12)) || all.contains(user.monthName(12)))
        << all.toStdString();
    EXPECT_TRUE(all.contains(user.standaloneDayName(1, QLocale::ShortFormat)) ||
                all.contains(user.dayName(1, QLocale::ShortFormat)))
        << all.toStdString();
    if (latinSerbian) {
        EXPECT_FALSE(hasCyrillic(all)) << all.toStdString();
        EXPECT_TRUE(all.contains(QStringLiteral("decembar"))) << all.toStdString();
    }
    // The dot matters: "C.UTF-8" matches, a plain "C" does not.
    if (qEnvironmentVariable("LC_ALL").startsWith(QStringLiteral("C."))) {
        EXPECT_TRUE(all.contains(QStringLiteral("December"))) << all.toStdString();
    }
}

// The columns are whole too: the user does not have to widen them to read a type.
TEST_F(UserLocaleTest, TheFileDialogShowsSizesTypesAndDatesInTheUsersLocale) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"artikli.csv", "napomena.txt"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The same 1500 is given to formattedDataSize() below to work out the expected size text.
        file.write(QByteArray(1500, 'x'));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("arhiva")));

    QtDialogs dialogs;
    QStringList columns;
    QStringList headers;
    // Plays the user: reads the file list once it is filled in and its columns fit, then
    // cancels.
    QTimer user;
    int looks = 0;
    // Runs while openFileName() is still waiting for the dialog to close. A return without
    // reject() leaves the work to the next tick, 20 ms later.
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* list =
            dialog ? dialog->findChild<QAbstractItemView*>(QStringLiteral("treeView")) : nullptr;
        if (!list) {
            return;
        }
        // Counts the ticks that found the list. After 1000 of them, at least 20 seconds, the
        // dialog is closed with `columns` still empty, and the assertion after the call fails.
        if (++looks > 1000) {
            dialog->reject();  // never filled in as it should be: nothing is read
            return;
        }
        const QAbstractItemModel* model = list->model();
        const QModelIndex folder = list->rootIndex();
        // The folder and the CSV file (the filter hides the other), once their types are read.
        QStringList shown;
        for (int row = 0; row < model->rowCount(folder); ++row) {
            // Column 2 of Qt's file model is the type. One that is still empty puts off the whole
            // reading, so no half-filled row is kept.
            if (model->index(row, 2, folder).data().toString().isEmpty()) {
                return;
            }
            for (int col = 1; col <= 3; ++col) {
                shown << model->index(row, col, folder).data().toString();
            }
        }
        // A folder not yet listed has no rows and passes the loop above untouched, so the count is
        // checked too: `arhiva` and `artikli.csv` make two.
        if (model->rowCount(folder) < 2) {
            return;
        }
        // Whole in their columns.
        const auto* tree = static_cast<const QTreeView*>(list);
        for (int col = 1; col <= 3; ++col) {
            // Compares the actual width with the one the contents ask for. A column that stays too
            // narrow is never read and ends the test through the limit on looks.
            if (tree->columnWidth(col) < list->sizeHintForColumn(col)) {
                return;
            }
        }
        // Set only after every check has passed, so a filled `columns` means a complete reading.
        columns = shown;
        for (int col = 1; col <= 3; ++col) {
            headers << model->headerData(col, Qt::Horizontal).toString();
        }
        dialog->reject();
    });
    user.start(20);
    const auto chosen = dialogs.openFileName(dir.filePath(QStringLiteral("artikli.csv")), {});
    user.stop();
    EXPECT_FALSE(chosen.has_value());
    ASSERT_FALSE(columns.isEmpty());
    const QString all = (columns + headers).join(u'|');
    // The timer called `user` hides the fixture's locale of that name in this test, hence the
    // direct call.
    EXPECT_TRUE(all.contains(systemLocale().formattedDataSize(1500))) << all.toStdString();
    // This stands outside the Latin branch, so the folder type has to be the Serbian word under
    // C.UTF-8 as well.
    EXPECT_TRUE(all.contains(QStringLiteral("Fascikla"))) << all.toStdString();
    if (latinSerbian) {
        EXPECT_FALSE(hasCyrillic(all)) << all.toStdString();
        EXPECT_TRUE(all.contains(QStringLiteral("CSV dokument"))) << all.toStdString();
    }
}

}  // namespace
}  // namespace tarvik
