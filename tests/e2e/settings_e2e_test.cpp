// End-to-end round trips of the settings records (company lines, clock, tax rates,
// conductors) through the real window and a printer on a serial line, in a comma and a point
// locale. The checks hold for any printer: they compare what was written with what is read
// back. Checks of the project simulator's sample data are kept apart and skipped elsewhere.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimeEdit>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include "app/grid_view.h"
#include "link/messages.h"
#include "tests/e2e_support/e2e_fixture.h"
#include "tests/e2e_support/status_record.h"

namespace tarvik::testing {
namespace {

const QString BadDataText = QStringLiteral("Greska u podacima.");
const QString EmptyRate = QStringLiteral("**,**");

std::string u8(const QString& text) {
    return text.toStdString();
}

enum class Locale { Comma, Point };

std::string localeName(const ::testing::TestParamInfo<Locale>& info) {
    return info.param == Locale::Comma ? "Comma" : "Point";
}

FixedRegional regionalOf(Locale locale) {
    return locale == Locale::Comma ? FixedRegional::comma() : FixedRegional::point();
}

template <typename T>
T* widgetOf(E2eFixture& f, const QString& name) {
    return qobject_cast<T*>(f.window.control(name));
}

QString lastOf(const QStringList& texts) {
    return texts.isEmpty() ? QString() : texts.last();
}

void showSheet(E2eFixture& f, int index) {
    auto* tabs = widgetOf<QTabWidget>(f, QStringLiteral("page"));
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(index);
    f.pump(20);
}

// Presses a button and expects the chain to end with the status text, no box shown and the
// window ready for the next click.
void clickExpecting(E2eFixture& f, QStringList& status, const char* button,
                    const QString& doneText) {
    status.clear();
    const size_t boxes = f.dialogs.boxes.size();
    ASSERT_TRUE(f.clickAndWait(QString::fromLatin1(button))) << button << " is not usable; boxes:\n"
                                                             << u8(f.shownBoxes());
    EXPECT_EQ(u8(lastOf(status)), u8(doneText)) << button;
    EXPECT_EQ(f.dialogs.boxes.size(), boxes) << u8(f.shownBoxes());
    EXPECT_TRUE(f.dialogs.errors.empty()) << u8(f.shownBoxes());
    EXPECT_EQ(f.w.PBar.position(), 0) << button;
    EXPECT_TRUE(f.w.page.enabled()) << button;
    EXPECT_FALSE(f.form.engine.AwaitingReply()) << button;
}

// Presses a button whose click is refused with an error box (of the given text, unless it is
// null) before anything is sent.
void clickRefused(E2eFixture& f, const char* button, const QString& text = BadDataText) {
    const size_t boxes = f.dialogs.boxes.size();
    auto* widget = widgetOf<QAbstractButton>(f, QString::fromLatin1(button));
    ASSERT_NE(widget, nullptr) << button;
    ASSERT_TRUE(widget->isEnabled() && widget->isVisible()) << button;
    widget->click();
    // A request would be outstanding from the click on.
    EXPECT_FALSE(f.form.engine.AwaitingReply()) << button;
    ASSERT_TRUE(f.waitIdle());
    ASSERT_EQ(f.dialogs.boxes.size(), boxes + 1) << u8(f.shownBoxes());
    EXPECT_EQ(u8(f.dialogs.boxes.back().caption), u8(ErrorCaption));
    if (!text.isNull()) {
        EXPECT_EQ(u8(f.dialogs.boxes.back().text), u8(text));
    }
    EXPECT_TRUE(f.w.page.enabled());
}

class SettingsE2e : public ::testing::TestWithParam<Locale> {
  protected:
    void SetUp() override {
        const QStringList arguments = simulatorArguments();
        if (!arguments.isEmpty() && !projectSimulator()) {
            GTEST_SKIP() << "needs the project simulator's options";
        }
        f_ = std::make_unique<E2eFixture>(regionalOf(GetParam()), arguments);
        ASSERT_FALSE(f_->simulator.portName().isEmpty()) << u8(f_->simulator.error());
        ASSERT_TRUE(f_->openPortAndEnterServiceMode()) << u8(f_->shownBoxes());
        status_ = recordStatus(f_->w.edtStatus);
    }

    QChar sep() const { return GetParam() == Locale::Comma ? u',' : u'.'; }
    QString dec(const char* whole, const char* fraction) const {
        return QString::fromLatin1(whole) + sep() + QString::fromLatin1(fraction);
    }
    bool ownSimulator() const { return f_->simulator.isOwnSimulator(); }
    static bool projectSimulator() {
        return qEnvironmentVariableIsEmpty("TARVIK_SIM") &&
               qEnvironmentVariableIsEmpty("TARVIK_E2E_PORT");
    }
    // Options for the project simulator; a fixture that needs them is skipped elsewhere.
    virtual QStringList simulatorArguments() const { return {}; }

    std::unique_ptr<E2eFixture> f_;
    std::shared_ptr<QStringList> status_;
};

// ---------------------------------------------------------------------------------------------
// Company lines

using CompanyRow = std::array<QString, 5>;  // columns 1 to 5

CompanyRow companyRow(const Grid& g, int r) {
    return {g.cell(1, r), g.cell(2, r), g.cell(3, r), g.cell(4, r), g.cell(5, r)};
}

std::string describe(const CompanyRow& row) {
    return u8(QStringList(row.begin(), row.end()).join(QStringLiteral(" | ")));
}

// What a row reads back as after a write: a printed line with text comes back with its flags as
// "1" or "0"; every other line is stored empty and leaves a fresh row as it was.
CompanyRow afterRoundTrip(const CompanyRow& written) {
    const QString one = QStringLiteral("1");
    if (written[4] != one || written[0].isEmpty()) {
        return {};
    }
    const auto flag = [&one](const QString& cell) {
        return cell == one ? one : QStringLiteral("0");
    };
    return {written[0], flag(written[1]), flag(written[2]), flag(written[3]), one};
}

void clearCompanyGrid(Grid& g) {
    for (int r = 1; r <= 20; ++r) {
        for (int c = 1; c <= 5; ++c) {
            g.setCell(c, r, QString());
        }
    }
}

// Types a row into the grid on screen, cell by cell.
void typeCompanyRow(E2eFixture& f, int row, const CompanyRow& cells) {
    auto* view = widgetOf<shell::GridView>(f, QStringLiteral("names"));
    ASSERT_NE(view, nullptr);
    for (int c = 1; c <= 5; ++c) {
        const QModelIndex index = view->gridModel().cellIndex(c, row);
        ASSERT_TRUE(view->gridModel().setData(index, cells[size_t(c - 1)], Qt::EditRole));
    }
}

void expectGridShown(E2eFixture& f, const char* gridName) {
    auto* view = widgetOf<shell::GridView>(f, QString::fromLatin1(gridName));
    ASSERT_NE(view, nullptr);
    const Grid& g = view->grid();
    for (int r = 1; r < g.rows(); ++r) {
        for (int c = 0; c < g.cols(); ++c) {
            const QModelIndex index = view->gridModel().cellIndex(c, r);
            EXPECT_EQ(u8(index.data(Qt::DisplayRole).toString()), u8(g.cell(c, r)))
                << gridName << " cell " << c << "," << r;
        }
    }
}

// Reads the lines, changes some of them on screen, writes them, and reads them back into a
// fresh grid; then puts the printer's lines back as they were found.
void companyLinesRoundTrip(E2eFixture& f, QStringList& status) {
    EXPECT_FALSE(f.w.btnCompanyWrite.enabled());
    clickExpecting(f, status, "btnCompanyRead", ReadDoneText);
    EXPECT_TRUE(f.w.btnCompanyWrite.enabled());
    std::array<CompanyRow, 21> original;
    for (int r = 1; r <= 20; ++r) {
        original[size_t(r)] = companyRow(f.w.names, r);
        // A row is either a printed line with "0"/"1" flags or left as the start-up made it.
        EXPECT_EQ(describe(afterRoundTrip(original[size_t(r)])), describe(original[size_t(r)]))
            << "row " << r;
    }

    const QString cyrillic32 = QStringLiteral("Ђачки дом Шумадија, Чачак 32000!");
    ASSERT_EQ(cyrillic32.size(), 32);
    struct Edit {
        int row;
        CompanyRow cells;
    };
    const Edit edits[] = {
        {1, {QStringLiteral("Nova linija"), "0", "1", "0", "1"}},
        {2, {cyrillic32, "1", "0", "1", "1"}},
        // Not printed: stored empty whatever the other cells say.
        {3, {QStringLiteral("Ne stampa se"), "1", "1", "1", "0"}},
        // Only a cell that is exactly "1" sets a flag.
        {4, {QStringLiteral("Razmaci u oznakama"), " 1", "1 ", "11", "1"}},
        // Printed but without text: stored empty.
        {5, {QString(), "1", "1", "1", "1"}},
        {20, {QStringLiteral("Kraj"), QString(), "1", "1", "1"}},
    };
    for (const Edit& e : edits) {
        typeCompanyRow(f, e.row, e.cells);
    }
    std::array<CompanyRow, 21> expected;
    for (int r = 1; r <= 20; ++r) {
        expected[size_t(r)] = afterRoundTrip(companyRow(f.w.names, r));
    }

    clickExpecting(f, status, "btnCompanyWrite", WriteDoneText);
    EXPECT_TRUE(f.w.btnCompanyWrite.enabled());

    clearCompanyGrid(f.w.names);
    clickExpecting(f, status, "btnCompanyRead", ReadDoneText);
    for (int r = 1; r <= 20; ++r) {
        EXPECT_EQ(describe(companyRow(f.w.names, r)), describe(expected[size_t(r)])) << "row " << r;
    }
    expectGridShown(f, "names");

    // A printed text longer than the record holds is refused before anything is sent.
    typeCompanyRow(f, 1, {QStringLiteral("Ovaj tekst ima trideset tri znaka"), "0", "0", "0", "1"});
    ASSERT_EQ(f.w.names.cell(1, 1).size(), 33);
    clickRefused(f, "btnCompanyWrite", QString());
    clearCompanyGrid(f.w.names);
    clickExpecting(f, status, "btnCompanyRead", ReadDoneText);
    EXPECT_EQ(describe(companyRow(f.w.names, 1)), describe(expected[1]));

    // Leave the printer's lines as they were found.
    for (int r = 1; r <= 20; ++r) {
        typeCompanyRow(f, r, original[size_t(r)]);
    }
    clickExpecting(f, status, "btnCompanyWrite", WriteDoneText);
}

TEST_P(SettingsE2e, CompanyLinesWrittenAreReadBack) {
    companyLinesRoundTrip(*f_, *status_);
}

TEST_P(SettingsE2e, CompanyLinesOfTheSimulatorSample) {
    if (!ownSimulator()) {
        GTEST_SKIP() << "checks the project simulator's sample data";
    }
    E2eFixture& f = *f_;
    clickExpecting(f, *status_, "btnCompanyRead", ReadDoneText);
    EXPECT_EQ(describe(companyRow(f.w.names, 1)),
              describe({QStringLiteral("Gradski prevoz Tarvik d.o.o."), "1", "1", "0", "1"}));
    EXPECT_EQ(describe(companyRow(f.w.names, 5)), describe({}));
    EXPECT_EQ(describe(companyRow(f.w.names, 17)),
              describe({QStringLiteral("Karta vazi samo za jednu voznju."), "0", "0", "1", "1"}));
    EXPECT_EQ(describe(companyRow(f.w.names, 20)),
              describe({QStringLiteral("Срећан пут!"), "1", "0", "1", "1"}));
}

// ---------------------------------------------------------------------------------------------
// Clock

QDateTime moment(QDate date, QTime time) {
    return QDateTime(date, time, Qt::UTC);
}

QDateTime pickedClock(const MainWindowState& w) {
    return moment(w.dtpSetDate.date(), w.dtpSetTime.time());
}

// Sets the clock pickers on screen, as the user would.
void pickClock(E2eFixture& f, const QDateTime& at) {
    auto* date = widgetOf<QDateEdit>(f, QStringLiteral("dtpSetDate"));
    auto* time = widgetOf<QTimeEdit>(f, QStringLiteral("dtpSetTime"));
    ASSERT_NE(date, nullptr);
    ASSERT_NE(time, nullptr);
    date->setDate(at.date());
    time->setTime(at.time());
    ASSERT_EQ(pickedClock(f.w), at);
}

void expectClockShown(E2eFixture& f) {
    auto* date = widgetOf<QDateEdit>(f, QStringLiteral("dtpSetDate"));
    auto* time = widgetOf<QTimeEdit>(f, QStringLiteral("dtpSetTime"));
    ASSERT_NE(date, nullptr);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(date->date(), f.w.dtpSetDate.date());
    EXPECT_EQ(time->time(), f.w.dtpSetTime.time());
}

TEST_P(SettingsE2e, ClockSetLaterThanTheFloorIsReadBack) {
    E2eFixture& f = *f_;
    EXPECT_FALSE(f.w.BtnWriteDateTime.enabled());
    clickExpecting(f, *status_, "BtnReadDateTime", ReadDoneText);
    QElapsedTimer sinceFirstRead;
    sinceFirstRead.start();
    EXPECT_TRUE(f.w.BtnWriteDateTime.enabled());
    const QDateTime deviceClock = pickedClock(f.w);
    ASSERT_TRUE(deviceClock.isValid());
    expectClockShown(f);
    const auto& floorStamp = f.form.dateTime.ClockFloor;
    const QDateTime floor = moment(floorStamp.date, floorStamp.time);
    ASSERT_TRUE(floor.isValid());

    // A day, an hour and a few seconds past the later of the clock and the floor.
    const QDateTime wanted = std::max(deviceClock, floor).addDays(1).addSecs(3600 + 17);
    pickClock(f, wanted);
    QElapsedTimer sinceWrite;
    sinceWrite.start();
    clickExpecting(f, *status_, "BtnWriteDateTime", WriteDoneText);

    // Moments at or before the floor are refused and nothing is sent.
    for (const QDateTime& refused : {floor, floor.addSecs(-60), floor.addDays(-1)}) {
        pickClock(f, refused);
        clickRefused(f, "BtnWriteDateTime");
        EXPECT_EQ(pickedClock(f.w), refused) << "the pickers keep the user's choice";
    }

    // The clock has run on from the written moment (whole seconds, so it may show one less).
    pickClock(f, floor);
    clickExpecting(f, *status_, "BtnReadDateTime", ReadDoneText);
    const qint64 ran = wanted.secsTo(pickedClock(f.w));
    EXPECT_GE(ran, -1) << u8(pickedClock(f.w).toString(Qt::ISODate));
    EXPECT_LE(ran, sinceWrite.elapsed() / 1000 + 2) << u8(pickedClock(f.w).toString(Qt::ISODate));
    expectClockShown(f);
    EXPECT_EQ(moment(f.form.dateTime.ClockFloor.date, f.form.dateTime.ClockFloor.time), floor);

    // Put the clock back where it was, when that is allowed.
    const QDateTime back = deviceClock.addSecs(sinceFirstRead.elapsed() / 1000 + 1);
    if (back > floor) {
        pickClock(f, back);
        clickExpecting(f, *status_, "BtnWriteDateTime", WriteDoneText);
    }
}

TEST_P(SettingsE2e, ClockFloorOfTheSimulatorSample) {
    if (!ownSimulator()) {
        GTEST_SKIP() << "checks the project simulator's sample data";
    }
    E2eFixture& f = *f_;
    clickExpecting(f, *status_, "BtnReadDateTime", ReadDoneText);
    EXPECT_EQ(f.form.dateTime.ClockFloor.date, QDate(2026, 12, 21));
    EXPECT_EQ(f.form.dateTime.ClockFloor.time, QTime(17, 42));
    // The simulated clock is the host's.
    const QDateTime host = QDateTime::currentDateTime();
    const QDateTime shown(f.w.dtpSetDate.date(), f.w.dtpSetTime.time());
    EXPECT_LE(std::abs(host.secsTo(shown)), 5) << u8(shown.toString(Qt::ISODate));
}

// ---------------------------------------------------------------------------------------------
// Tax rates

struct TaxRecord {
    std::array<QString, 9> rates;
    QDate date;
    QTime time;
    bool print = false;
    bool second = false;
    QString text;
};

TaxRecord taxRecord(const MainWindowState& w) {
    TaxRecord r;
    for (int i = 0; i < 9; ++i) {
        r.rates[size_t(i)] = w.sgTaxGroups.cell(1, i + 1);
    }
    r.date = w.dtpTaxGroups.date();
    r.time = w.dtpTGTime.time();
    r.print = w.cbPrint.checked();
    r.second = w.EJ.checked();
    r.text = w.tax_text.text();
    return r;
}

void typeRate(E2eFixture& f, int row, const QString& text) {
    auto* view = widgetOf<shell::GridView>(f, QStringLiteral("sgTaxGroups"));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->gridModel().setData(view->gridModel().cellIndex(1, row), text, Qt::EditRole));
}

void setBox(E2eFixture& f, const char* name, bool on) {
    auto* box = widgetOf<QCheckBox>(f, QString::fromLatin1(name));
    ASSERT_NE(box, nullptr);
    if (box->isChecked() != on) {
        box->click();
    }
}

// Puts a whole record into the controls on screen.
void enterTaxRecord(E2eFixture& f, const TaxRecord& r) {
    for (int i = 0; i < 9; ++i) {
        typeRate(f, i + 1, r.rates[size_t(i)]);
    }
    widgetOf<QDateEdit>(f, QStringLiteral("dtpTaxGroups"))->setDate(r.date);
    widgetOf<QTimeEdit>(f, QStringLiteral("dtpTGTime"))->setTime(r.time);
    setBox(f, "cbPrint", r.print);
    setBox(f, "EJ", r.second);
    f.w.tax_text.userEdit(r.text);
}

void expectTaxRecord(const TaxRecord& got, const TaxRecord& want) {
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(u8(got.rates[i]), u8(want.rates[i])) << "rate " << i + 1;
    }
    EXPECT_EQ(got.date, want.date);
    EXPECT_EQ(got.time, want.time);
    EXPECT_EQ(got.print, want.print);
    EXPECT_EQ(got.second, want.second);
    EXPECT_EQ(u8(got.text), u8(want.text));
}

void expectTaxControlsShown(E2eFixture& f) {
    expectGridShown(f, "sgTaxGroups");
    EXPECT_EQ(widgetOf<QDateEdit>(f, QStringLiteral("dtpTaxGroups"))->date(),
              f.w.dtpTaxGroups.date());
    EXPECT_EQ(widgetOf<QTimeEdit>(f, QStringLiteral("dtpTGTime"))->time(), f.w.dtpTGTime.time());
    EXPECT_EQ(widgetOf<QCheckBox>(f, QStringLiteral("cbPrint"))->isChecked(),
              f.w.cbPrint.checked());
    EXPECT_EQ(widgetOf<QCheckBox>(f, QStringLiteral("EJ"))->isChecked(), f.w.EJ.checked());
    EXPECT_EQ(u8(widgetOf<QLineEdit>(f, QStringLiteral("tax_text"))->text()),
              u8(f.w.tax_text.text()));
}

TEST_P(SettingsE2e, TaxRatesWrittenAreReadBack) {
    E2eFixture& f = *f_;
    showSheet(f, 1);
    EXPECT_FALSE(f.w.btnTGWrite.enabled());
    clickExpecting(f, *status_, "btnTGRead", ReadDoneText);
    EXPECT_TRUE(f.w.btnTGWrite.enabled());
    const TaxRecord original = taxRecord(f.w);
    // Every rate shows a number in the locale's form or the empty mark.
    const QChar other = sep() == u',' ? u'.' : u',';
    for (const QString& rate : original.rates) {
        EXPECT_FALSE(rate.isEmpty());
        EXPECT_FALSE(rate != EmptyRate && rate.contains(other)) << u8(rate);
    }
    expectTaxControlsShown(f);

    // What is typed, and what the record reads back as.
    struct RateCase {
        QString typed;
        QString shown;
    };
    const bool comma = sep() == u',';
    const RateCase rates[9] = {
        {dec("12", "5"), dec("12", "5")},
        {QString(), EmptyRate},  // an empty cell is an empty rate
        // A point is always understood; a comma only where it is the decimal separator.
        {comma ? QStringLiteral("7.25") : QStringLiteral("7,25"),
         comma ? dec("7", "25") : EmptyRate},
        {dec("99", "99"), dec("99", "99")},
        {QStringLiteral("0"), QStringLiteral("0")},
        {dec("8", "125"), dec("8", "12")},  // a half hundredth goes to the even neighbour
        {QStringLiteral("-0"), QStringLiteral("0")},
        {EmptyRate, EmptyRate},
        {QStringLiteral("20"), QStringLiteral("20")},
    };
    TaxRecord typed;
    TaxRecord expected;
    for (size_t i = 0; i < 9; ++i) {
        typed.rates[i] = rates[i].typed;
        expected.rates[i] = rates[i].shown;
    }
    typed.date = expected.date = QDate(2027, 3, 15);
    typed.time = expected.time = QTime(8, 30);
    typed.print = expected.print = !original.print;
    typed.second = expected.second = !original.second;
    typed.text = QStringLiteral("Porez ПДВ 2027");
    expected.text = QStringLiteral("Porez ПДВ 2");  // the record holds eleven characters
    enterTaxRecord(f, typed);
    expectTaxRecord(taxRecord(f.w), typed);

    clickExpecting(f, *status_, "btnTGWrite", WriteDoneText);
    EXPECT_TRUE(f.w.btnTGWrite.enabled()) << "the write's read-back is a fresh read";

    // Something else on screen, so that only the read can bring the record back.
    TaxRecord decoy;
    decoy.rates.fill(QStringLiteral("1"));
    decoy.date = QDate(2001, 2, 3);
    decoy.time = QTime(4, 5);
    decoy.print = original.print;
    decoy.second = original.second;
    enterTaxRecord(f, decoy);
    clickExpecting(f, *status_, "btnTGRead", ReadDoneText);
    expectTaxRecord(taxRecord(f.w), expected);
    expectTaxControlsShown(f);
    EXPECT_TRUE(f.w.btnTGWrite.enabled());

    // A rate outside 0 to 99.99 % refuses the whole record; the printer keeps the one above.
    for (const QString& bad : {QStringLiteral("100"), QStringLiteral("-1"), dec("99", "995")}) {
        clickExpecting(f, *status_, "btnTGRead", ReadDoneText);
        typeRate(f, 5, bad);
        clickRefused(f, "btnTGWrite");
        EXPECT_FALSE(f.w.btnTGWrite.enabled());
    }
    clickExpecting(f, *status_, "btnTGRead", ReadDoneText);
    expectTaxRecord(taxRecord(f.w), expected);

    // Leave the printer's record as it was found.
    enterTaxRecord(f, original);
    clickExpecting(f, *status_, "btnTGWrite", WriteDoneText);
}

TEST_P(SettingsE2e, TaxRatesOfTheSimulatorSample) {
    if (!ownSimulator()) {
        GTEST_SKIP() << "checks the project simulator's sample data";
    }
    E2eFixture& f = *f_;
    showSheet(f, 1);
    clickExpecting(f, *status_, "btnTGRead", ReadDoneText);
    TaxRecord sample;
    sample.rates = {QStringLiteral("0"),
                    EmptyRate,
                    EmptyRate,
                    QStringLiteral("20"),
                    QStringLiteral("10"),
                    dec("8", "5"),
                    EmptyRate,
                    EmptyRate,
                    EmptyRate};
    sample.date = QDate(2026, 1, 1);
    sample.time = QTime(0, 0);
    sample.print = true;
    sample.second = false;
    sample.text = QStringLiteral("PDV 2026");
    expectTaxRecord(taxRecord(f.w), sample);
}

// ---------------------------------------------------------------------------------------------
// Conductors

struct Conductor {
    QString name;
    QString password;
};

std::array<Conductor, 9> conductorsShown(const MainWindowState& w) {
    std::array<Conductor, 9> all;
    for (size_t i = 0; i < 9; ++i) {
        all[i] = {w.edtOp[i].text(), w.edtOpass[i].text()};
    }
    return all;
}

void typeConductor(E2eFixture& f, size_t index, const Conductor& c) {
    f.w.edtOp[index].userEdit(c.name);
    f.w.edtOpass[index].userEdit(c.password);
}

void clearConductors(E2eFixture& f) {
    for (size_t i = 0; i < 9; ++i) {
        typeConductor(f, i, {});
    }
}

// A one-character name is stored as the byte 0xFF, which reads back as "я".
Conductor afterRoundTrip(const Conductor& written) {
    return {written.name.size() == 1 ? QStringLiteral("я") : written.name, written.password};
}

bool digitsOnly(const QString& text) {
    for (const QChar ch : text) {
        if (!ch.isDigit()) {
            return false;
        }
    }
    return true;
}

void expectConductors(E2eFixture& f, const std::array<Conductor, 9>& want) {
    const auto got = conductorsShown(f.w);
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(u8(got[i].name), u8(want[i].name)) << "conductor " << i + 1;
        EXPECT_EQ(u8(got[i].password), u8(want[i].password)) << "conductor " << i + 1;
        const QString n = QString::number(i + 1);
        EXPECT_EQ(u8(widgetOf<QLineEdit>(f, QStringLiteral("edtOp") + n)->text()), u8(got[i].name));
        EXPECT_EQ(u8(widgetOf<QLineEdit>(f, QStringLiteral("edtOpass") + n)->text()),
                  u8(got[i].password));
    }
}

TEST_P(SettingsE2e, ConductorsWrittenAreReadBack) {
    E2eFixture& f = *f_;
    showSheet(f, 1);
    EXPECT_FALSE(f.w.btnOWrite.enabled());
    clickExpecting(f, *status_, "btnORead", ReadDoneText);
    EXPECT_TRUE(f.w.btnOWrite.enabled());
    const auto original = conductorsShown(f.w);
    for (const Conductor& c : original) {
        EXPECT_TRUE(digitsOnly(c.password)) << u8(c.password);
        EXPECT_LE(c.password.size(), 8);
    }

    const QString cyrillic32 = QStringLiteral("Ђорђе Јовановић-Шћекић, Нови Сад");
    ASSERT_EQ(cyrillic32.size(), 32);
    std::array<Conductor, 9> written = original;
    written[0] = {QStringLiteral("Петар Петровић"), QStringLiteral("4321")};
    written[1] = {QStringLiteral("X"), QStringLiteral("87654321")};
    written[2] = {QString(), QStringLiteral("90210")};
    written[3] = {cyrillic32, QStringLiteral("0000")};
    written[8] = {QStringLiteral("Admin Test"), QStringLiteral("13579")};
    // The others keep what was read; a password the write would refuse is replaced.
    for (Conductor& c : written) {
        if (!Conductors::passwordValid(c.password)) {
            c.password = QStringLiteral("5678");
        }
    }
    for (size_t i = 0; i < 9; ++i) {
        typeConductor(f, i, written[i]);
    }
    clickExpecting(f, *status_, "btnOWrite", QStringLiteral("Podaci uspesno upisani"));
    EXPECT_TRUE(f.w.btnOWrite.enabled());

    std::array<Conductor, 9> expected;
    for (size_t i = 0; i < 9; ++i) {
        expected[i] = afterRoundTrip(written[i]);
    }
    clearConductors(f);
    clickExpecting(f, *status_, "btnORead", ReadDoneText);
    expectConductors(f, expected);

    // A bad password of the first conductor refuses the write before anything is sent; the box
    // names the conductor.
    typeConductor(f, 0, {QStringLiteral("Niko"), QStringLiteral("12a4")});
    clickRefused(f, "btnOWrite", QString());
    EXPECT_TRUE(f.dialogs.boxes.back().text.startsWith(BadDataText)) << u8(f.shownBoxes());
    EXPECT_TRUE(f.dialogs.boxes.back().text.contains(QStringLiteral("konduktera 1 ")))
        << u8(f.shownBoxes());
    clearConductors(f);
    clickExpecting(f, *status_, "btnORead", ReadDoneText);
    expectConductors(f, expected);

    // A bad password further on stops the write there: the conductors before it are written.
    std::array<Conductor, 9> partly = expected;
    for (size_t i = 0; i < 4; ++i) {
        partly[i].name = QStringLiteral("Kondukter %1").arg(i + 1);
    }
    for (size_t i = 0; i < 9; ++i) {
        typeConductor(f, i, partly[i]);
    }
    typeConductor(f, 4, {QStringLiteral("Peti"), QStringLiteral("12")});
    status_->clear();
    const size_t boxes = f.dialogs.boxes.size();
    ASSERT_TRUE(f.clickAndWait(QStringLiteral("btnOWrite")));
    ASSERT_EQ(f.dialogs.boxes.size(), boxes + 1) << u8(f.shownBoxes());
    EXPECT_EQ(u8(f.dialogs.boxes.back().caption), u8(ErrorCaption));
    EXPECT_TRUE(f.dialogs.boxes.back().text.startsWith(BadDataText)) << u8(f.shownBoxes());
    EXPECT_TRUE(f.w.page.enabled());
    clearConductors(f);
    clickExpecting(f, *status_, "btnORead", ReadDoneText);
    expectConductors(f, partly);

    // Leave the printer's conductors as they were found.
    for (size_t i = 0; i < 9; ++i) {
        Conductor c = original[i];
        if (!Conductors::passwordValid(c.password)) {
            c.password = QStringLiteral("5678");
        }
        typeConductor(f, i, c);
    }
    clickExpecting(f, *status_, "btnOWrite", QStringLiteral("Podaci uspesno upisani"));
}

TEST_P(SettingsE2e, ConductorsOfTheSimulatorSample) {
    if (!ownSimulator()) {
        GTEST_SKIP() << "checks the project simulator's sample data";
    }
    E2eFixture& f = *f_;
    showSheet(f, 1);
    clickExpecting(f, *status_, "btnORead", ReadDoneText);
    expectConductors(
        f, {{
               {QStringLiteral("Marko Petrovic"), QStringLiteral("1234")},
               {QStringLiteral("Jelena Nikolic"), QStringLiteral("4821")},
               {QStringLiteral("Dragan Jovanovic"), QStringLiteral("73915")},
               {QStringLiteral("Milica Stojanovic"), QStringLiteral("20250612")},
               {QStringLiteral("Nenad Ilic"), QStringLiteral("5555")},
               {QStringLiteral("Ivana Djordjevic"), QStringLiteral("9087")},
               {QStringLiteral("Aleksandar Radovanovic-Milosevic"), QStringLiteral("3141")},
               {QString(), QStringLiteral("0000")},
               {QStringLiteral("Administrator"), QStringLiteral("98765432")},
           }});
}

// ---------------------------------------------------------------------------------------------
// A line that loses a request now and then (answered only when re-sent), cuts every reply into
// small pieces and puts junk before it.

class SettingsOnALossyLineE2e : public SettingsE2e {
  protected:
    QStringList simulatorArguments() const override {
        return {QStringLiteral("--drop-every"), QStringLiteral("23"), QStringLiteral("--split"),
                QStringLiteral("4"), QStringLiteral("--junk")};
    }
};

TEST_P(SettingsOnALossyLineE2e, CompanyLinesWrittenAreReadBack) {
    companyLinesRoundTrip(*f_, *status_);
}

INSTANTIATE_TEST_SUITE_P(Locales, SettingsOnALossyLineE2e, ::testing::Values(Locale::Comma),
                         localeName);

INSTANTIATE_TEST_SUITE_P(Locales, SettingsE2e, ::testing::Values(Locale::Comma, Locale::Point),
                         localeName);

}  // namespace
}  // namespace tarvik::testing
