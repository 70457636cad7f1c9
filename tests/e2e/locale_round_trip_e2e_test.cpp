// The window program under the process locale it was started in (ctest runs this binary under
// C.UTF-8 and under the Serbian comma locale sr_RS.UTF-8@latin): every article and the tax-rate
// record read, written back untouched and read again must come back as they were, and the
// printer must hold the very bytes it held before.
#include <gtest/gtest.h>

#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <clocale>

#include "tests/e2e_support/e2e_fixture.h"

namespace tarvik::testing {
namespace {

constexpr int FullTransferMs = 600000;

std::string u8(const QString& text) {
    return text.toStdString();
}

// Everything the window shows of the tax rates and the articles.
QStringList shown(const MainWindowState& w) {
    QStringList cells;
    for (const Grid* grid : {&w.sgTaxGroups, &w.sgArticles}) {
        for (int r = 0; r < grid->rows(); ++r) {
            for (int c = 0; c < grid->cols(); ++c) {
                cells << grid->cell(c, r);
            }
        }
    }
    cells << w.dtpTaxGroups.date().toString(Qt::ISODate) << w.dtpTGTime.time().toString()
          << QString::number(w.cbPrint.checked()) << QString::number(w.EJ.checked())
          << w.tax_text.text();
    return cells;
}

// The tax and article entries of the simulator's state file, as saved when the tool left
// service mode.
QByteArrayList heldRecords(const QString& path) {
    QFile file(path);
    QByteArrayList records;
    if (!file.open(QIODevice::ReadOnly)) {
        return records;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("tax ") || line.startsWith("article ")) {
            records << line;
        }
    }
    return records;
}

// Brings the tab sheet of the button to the front, as a user would, and presses the button.
void click(E2eFixture& f, const char* button) {
    auto* tabs = qobject_cast<QTabWidget*>(f.window.control(QStringLiteral("page")));
    const QWidget* widget = f.window.control(QString::fromLatin1(button));
    ASSERT_NE(tabs, nullptr);
    ASSERT_NE(widget, nullptr) << button;
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->widget(i)->isAncestorOf(widget)) {
            tabs->setCurrentIndex(i);
        }
    }
    const size_t boxes = f.dialogs.boxes.size();
    ASSERT_TRUE(f.clickAndWait(QString::fromLatin1(button), FullTransferMs))
        << button << " is not usable; boxes:\n"
        << u8(f.shownBoxes());
    EXPECT_EQ(f.dialogs.boxes.size(), boxes) << button << ": " << u8(f.shownBoxes());
    EXPECT_TRUE(f.dialogs.errors.empty()) << u8(f.shownBoxes());
}

TEST(LocaleRoundTripE2e, UnchangedWriteBackKeepsArticlesAndTaxRates) {
    // The start-up (QApplication) took the C library locale from the environment, as the window
    // program's does; a Serbian one must really be in force, or this test proves nothing.
    const bool serbian = qgetenv("LC_ALL").startsWith("sr_RS");
    const QChar cMark = QLatin1Char(*std::localeconv()->decimal_point);
    ASSERT_EQ(cMark, serbian ? QLatin1Char(',') : QLatin1Char('.'))
        << "process locale " << std::setlocale(LC_ALL, nullptr) << " is not the one asked for ("
        << qgetenv("LC_ALL").toStdString() << "); run scripts/install-deps";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString state = dir.filePath(QStringLiteral("printer.state"));
    E2eFixture f(E2eFixture::SystemRegional{}, {QStringLiteral("--state"), state});
    EXPECT_EQ(f.regional.decimalSeparator(), cMark) << "the window follows the process locale";
    ASSERT_TRUE(f.openPortAndEnterServiceMode()) << u8(f.shownBoxes());

    // What the printer holds before the tool writes anything (saved on leaving service mode).
    const bool ownSimulator = f.simulator.isOwnSimulator();
    QByteArrayList before;
    if (ownSimulator) {
        click(f, "BtnServiceMode");
        before = heldRecords(state);
        ASSERT_FALSE(before.isEmpty());
        click(f, "BtnServiceMode");
        ASSERT_TRUE(f.form.serviceMode.InServiceMode);
    }

    click(f, "btnTGRead");
    click(f, "btnARead");
    const QStringList first = shown(f.w);
    click(f, "btnTGWrite");
    click(f, "BtnAWrite");
    click(f, "btnTGRead");
    click(f, "btnARead");
    const QStringList second = shown(f.w);
    ASSERT_EQ(second.size(), first.size());
    for (qsizetype i = 0; i < first.size(); ++i) {
        EXPECT_EQ(u8(second[i]), u8(first[i])) << "shown value " << i << " changed";
    }

    if (ownSimulator) {
        click(f, "BtnServiceMode");
        const QByteArrayList after = heldRecords(state);
        ASSERT_EQ(after.size(), before.size());
        for (qsizetype i = 0; i < before.size(); ++i) {
            EXPECT_EQ(after[i].toStdString(), before[i].toStdString());
        }
    }
}

}  // namespace
}  // namespace tarvik::testing
