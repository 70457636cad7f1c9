// The read-outs of the third tab page through the real window: the current state with the
// administrator's total, one conductor's totals and their file, daily reports and sold tickets
// read by range and saved, and the device's unsolicited totals-cleared reply.
//
// Checks that hold for any printer (row n - start + 1 holds record n, a file mirrors its grid)
// run everywhere; checks of known contents run only against the project's own simulator, whose
// records come either from its built-in history or from a state file written here.
#include <gtest/gtest.h>
#include <signal.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTime>
#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "link/cp1251.h"
#include "tests/e2e_support/crlf_lines.h"
#include "tests/e2e_support/e2e_fixture.h"
#include "tests/e2e_support/status_record.h"

namespace tarvik::testing {
namespace {

// Drives the real window against a printer on a serial line, once with a comma locale and once
// with a point locale, and compares the grids, edit fields, status line and saved files with
// expected texts. The helpers up front encode sample records into a state file for the simulator
// and, separately, work out the texts the window should show for them. In a test, the fixture
// class starts the simulator and the window, enters service mode, types a range or conductor
// number, presses a button and waits for the read to end. What the tests then share is the
// recorded status messages, and any state file has to exist before the simulator starts. Checks of
// fixed contents are guarded by two environment variables that select another printer.
enum class Locale { Comma, Point };

// Found by GoogleTest through argument-dependent lookup, so it has to stay in the same namespace
// as the enum; without it a failing case would show its parameter as a bare number or raw bytes.
void PrintTo(Locale locale, std::ostream* out) {
    *out << (locale == Locale::Comma ? "comma locale" : "point locale");
}

// Builds the fixture's regional settings from the test parameter, so the same value decides both
// what the window formats with and what the tests expect.
FixedRegional regionalOf(Locale locale) {
    return locale == Locale::Comma ? FixedRegional::comma() : FixedRegional::point();
}

// Known contents need the project's simulator: another emulator or a real printer holds its own.
bool ownSimulatorConfigured() {
    // Reads only the environment and needs no fixture, so a test can skip itself before a
    // simulator or window is started. Either variable being set to a non-empty value is enough to
    // turn the known-contents checks off.
    return qEnvironmentVariableIsEmpty("TARVIK_SIM") &&
           qEnvironmentVariableIsEmpty("TARVIK_E2E_PORT");
}

// The exact status text a completed read leaves. Tests of ranges that cannot be completed compare
// against it too, expecting it to be absent, so a changed wording would make those checks pass for
// the wrong reason.
const QString ReadDone = QStringLiteral("Uspesno procitani podaci.");
const QString Saved = QStringLiteral("Podaci uspesno upisani!");
const QString Notice = QStringLiteral("Obavestenje");
// Serves both as the number of record rows in each grid, not counting row 0, and as the highest
// report number in the sample data, so a read of 1 to 3000 fills the grid to its last row.
constexpr int GridRows = 3000;
// Enough for 3000 exchanges over the pseudo-terminal with room for a few re-sends.
constexpr int LongReadMs = 400000;

// ---- records written into the simulator's state file ------------------------------------------

struct Stamp {
    int minute, hour, day, month, year;
};

// Stores the low byte first: 3000 is 0x0BB8, so width 2 gives B8 then 0B. Bits above the width are
// dropped without notice, and the array must already reach at + width.
void putLe(QByteArray& bytes, int at, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) {
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// Writes one byte for each part in the order minute, hour, day, month, year. No part is checked,
// which is what lets the samples carry month 13 or minute 60. Callers leave the byte after the
// five at zero.
void putStamp(QByteArray& bytes, int at, const Stamp& s) {
    for (const int v : {s.minute, s.hour, s.day, s.month, s.year}) {
        bytes[at++] = static_cast<char>(v);
    }
}

// Takes five bytes: the cents first, then the whole part as four little-endian bytes. 1050
// hundredths become 50 in the first byte and 10 in the next four.
void putAmount(QByteArray& bytes, int at, uint32_t hundredths) {
    bytes[at] = static_cast<char>(hundredths % 100);
    putLe(bytes, at + 1, hundredths / 100, 4);
}

struct Report {
    int number;
    Stamp stamp;
    int tickets;
    uint32_t total;
    uint32_t hundredths;
};

// Reports 1 to 3000 but for a few the device skipped; some with stamps a faulty clock wrote.
bool reportHeld(int n) {
    // Leaves out 500 alone and the run 1999, 2000, 2001, so both a single gap and a gap of several
    // numbers are met. 2996 reports remain.
    return n != 500 && (n < 1999 || n > 2001);
}

// Derives every field from the number, so a record landing in the wrong row shows up in more than
// the first column. Report 1 is stamped 2 January 2016 at 00:01, with 1 ticket, total 50025 and
// 1050 hundredths, that is 10 whole and 50 cents.
Report sampleReport(int n) {
    // Picked by n % 4 to reach each branch of the amount text: 0 shows as "00", 50 loses its zero
    // and shows as "5", 7 keeps its leading zero as "07", and 99 stays as it is.
    static constexpr uint32_t Cents[] = {0, 50, 7, 99};
    // Adding days to a real date keeps the ordinary stamps valid. Report 3000 falls on 19 March
    // 2024, so the year less 2000 stays between 16 and 24 and fits its byte.
    const QDate day = QDate(2016, 1, 1).addDays(n);
    Report r{n,
             {n % 60, (n / 60) % 24, day.day(), day.month(), day.year() - 2000},
             n % 41,
             50000u + 25u * static_cast<uint32_t>(n),
             1000u * static_cast<uint32_t>(n) + Cents[n % 4]};
    // These three replace a valid stamp with one no calendar or clock accepts: month 13 in report
    // 1111, minute 60 in 2222, and both 30 February and hour 25 in 2345. The window must show such
    // parts as raw numbers.
    if (n == 1111) {
        r.stamp = {0, 12, 5, 13, 7};
    } else if (n == 2222) {
        r.stamp.minute = 60;
        r.stamp.hour = 10;
    } else if (n == 2345) {
        r.stamp = {7, 25, 30, 2, 24};
    }
    return r;
}

// Lays the report out in 19 bytes: number at 0, stamp at 2 to 6, tickets at 8, total at 10 and
// amount at 14 to 18. Byte 7 belongs to no field and stays zero from the fill.
QByteArray reportPayload(const Report& r) {
    QByteArray p(19, '\0');
    putLe(p, 0, r.number, 2);
    putStamp(p, 2, r.stamp);
    putLe(p, 8, r.tickets, 2);
    putLe(p, 10, r.total, 4);
    putAmount(p, 14, r.hundredths);
    return p;
}

// A ticket as sent, together with its discount as it should be displayed. The two texts are
// written out by hand so that the window's discount formatting is not checked against a second
// copy of the same rule.
struct Ticket {
    int number;
    Stamp stamp;
    int report, article, ordinal;
    uint32_t total;
    int discount;
    int conductor;
    // The discount column as a comma and a point locale show it.
    const char* discountComma;
    const char* discountPoint;
};

// Tickets 1 to 9 without 5; every field at a distinct place, extremes included.
const std::vector<Ticket>& sampleTickets() {
    // Discounts are in hundredths and, unlike amounts, lose all trailing zeros: 250 shows as
    // "2,5", 1000 as "10" and 5 as "0,05". Ticket 7 puts the largest value into the two-byte
    // fields and the four-byte total, which would expose a signed or narrowed conversion. Ticket 8
    // has a valid leap day with minute 60, while ticket 9 has 29 February in a year without one
    // and hour 25.
    static const std::vector<Ticket> tickets{
        {1, {5, 14, 3, 2, 7}, 7, 12, 1, 48214, 0, 1, "0", "0"},
        {2, {59, 23, 31, 12, 26}, 8, 3000, 2, 48215, 250, 3, "2,5", "2.5"},
        {3, {0, 0, 1, 1, 0}, 251, 1, 3, 48216, 1000, 9, "10", "10"},
        {4, {30, 6, 15, 6, 25}, 1, 22, 65535, 70000, 1550, 255, "15,5", "15.5"},
        {6, {1, 1, 28, 2, 23}, 2, 2, 1, 1, 5, 0, "0,05", "0.05"},
        {7, {2, 2, 2, 2, 2}, 65535, 65535, 65535, 4294967295u, 65535, 6, "655,35", "655.35"},
        {8, {60, 10, 29, 2, 24}, 3, 4, 5, 6, 10000, 2, "100", "100"},
        {9, {15, 25, 29, 2, 23}, 4, 5, 6, 7, 9999, 4, "99,99", "99.99"},
    };
    return tickets;
}

// Lays the ticket out in 21 bytes. The discount at 18 comes before the conductor at 20, whereas
// the grid shows the conductor first; byte 7 is unused as in the report.
QByteArray ticketPayload(const Ticket& t) {
    QByteArray p(21, '\0');
    putLe(p, 0, t.number, 2);
    putStamp(p, 2, t.stamp);
    putLe(p, 8, t.report, 2);
    putLe(p, 10, t.article, 2);
    putLe(p, 12, t.ordinal, 2);
    putLe(p, 14, t.total, 4);
    putLe(p, 18, t.discount, 2);
    p[20] = static_cast<char>(t.conductor);
    return p;
}

// Writes the simulator's state file ("key index hex" a line) and returns its arguments.
QStringList simulatorWithRecords(const QTemporaryDir& dir, bool reports, bool tickets) {
    // Records are stored as hex after their kind and number. Report 1 becomes "report 1
    // 01000100020110000100" followed directly by "69c30000320a000000". Numbers left out of the
    // file are the ones the tests treat as skipped by the device.
    QByteArray text("# read-out records of the end-to-end tests\n");
    if (reports) {
        for (int n = 1; n <= GridRows; ++n) {
            if (reportHeld(n)) {
                text += "report " + QByteArray::number(n) + ' ' +
                        reportPayload(sampleReport(n)).toHex() + '\n';
            }
        }
    }
    if (tickets) {
        for (const Ticket& t : sampleTickets()) {
            text +=
                "ticket " + QByteArray::number(t.number) + ' ' + ticketPayload(t).toHex() + '\n';
        }
    }
    const QString path = dir.filePath(QStringLiteral("device.state"));
    QFile file(path);
    // A short write counts as a failure too, since a truncated file would otherwise show up much
    // later as missing records. The failure is recorded but the arguments are still returned, so
    // the caller goes on.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
    }
    // Only the path is handed over, so the temporary directory has to outlive the simulator. The
    // tests declare it before the fixture for that reason: locals are destroyed in reverse order.
    return {QStringLiteral("--state"), path};
}

// ---- expected texts ---------------------------------------------------------------------------

QString dateText(const Stamp& s, const Regional& regional) {
    const QDate date(2000 + s.year, s.month, s.day);
    // A real date goes through the regional short format; anything else is the three raw numbers
    // with no padding and a two-digit or shorter year. Day 5, month 13, year 7 gives "5.13.7" in
    // both locales.
    return date.isValid() ? regional.shortDate(date)
                          : QStringLiteral("%1.%2.%3").arg(s.day).arg(s.month).arg(s.year);
}

QString timeText(const Stamp& s, const Regional& regional) {
    // The range test comes first because a QTime built from hour 25 or minute 60 is invalid and
    // could not be formatted. The raw form is unpadded, so hour 25, minute 7 gives "25:7".
    return s.hour <= 23 && s.minute <= 59 ? regional.longTime(QTime(s.hour, s.minute))
                                          : QStringLiteral("%1:%2").arg(s.hour).arg(s.minute);
}

// The fraction is two digits, but a single trailing zero is dropped unless the cents are zero
// altogether: 1050 gives "10,5", 1007 gives "10,07" and 1000 gives "10,00" with a comma.
QString amountText(uint32_t hundredths, QChar separator) {
    const uint32_t cents = hundredths % 100;
    QString fraction = QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'));
    // Must be tested before the trailing-zero case, because 0 is also divisible by 10 and would
    // otherwise be cut to a single "0".
    if (cents == 0) {
        fraction = QStringLiteral("00");
    } else if (cents % 10 == 0) {
        fraction.chop(1);
    }
    return QString::number(hundredths / 100) + separator + fraction;
}

// Lists the cells in the order of the grid's six columns. The separator comes from the same
// regional settings the window was given, so the expected amount follows the locale under test.
QStringList reportRow(const Report& r, const Regional& regional) {
    return {QString::number(r.number),   dateText(r.stamp, regional),
            timeText(r.stamp, regional), QString::number(r.tickets),
            QString::number(r.total),    amountText(r.hundredths, regional.decimalSeparator())};
}

// Follows the grid's nine columns, where the total is in column 6, the conductor in 7 and the
// discount in 8. The total is the plain number, without a decimal mark.
QStringList ticketRow(const Ticket& t, const Regional& regional, Locale locale) {
    return {QString::number(t.number),
            dateText(t.stamp, regional),
            timeText(t.stamp, regional),
            QString::number(t.report),
            QString::number(t.article),
            QString::number(t.ordinal),
            QString::number(t.total),
            QString::number(t.conductor),
            QString::fromLatin1(locale == Locale::Comma ? t.discountComma : t.discountPoint)};
}

// ---- the window -------------------------------------------------------------------------------

QStringList gridRow(const Grid& grid, int row) {
    // Reads the grid held in the window's state, not the widget. Comparing the result with viewRow
    // is what shows that the two agree.
    QStringList cells;
    for (int c = 0; c < grid.cols(); ++c) {
        cells << grid.cell(c, row);
    }
    return cells;
}

// A row counts as empty only if none of its cells holds text, so leftovers of an earlier read in a
// single column are noticed as well.
bool rowEmpty(const Grid& grid, int row) {
    for (int c = 0; c < grid.cols(); ++c) {
        if (!grid.cell(c, row).isEmpty()) {
            return false;
        }
    }
    return true;
}

// Holds what the read-out tests have in common: starting the window on the right sheet, typing and
// saving as a user would, and checks that adapt to the locale parameter. Helpers returning a value
// report trouble with ADD_FAILURE and an empty result, since GoogleTest's ASSERT macros can only
// be used in functions returning void.
class ReadOutE2e : public ::testing::TestWithParam<Locale> {
  protected:
    Locale locale() const { return GetParam(); }
    QChar decimal() const { return locale() == Locale::Comma ? QChar(u',') : QChar(u'.'); }
    // Differs from the decimal mark in both locales, so an amount or discount such as "2,5" is not
    // split into two fields although nothing in the file is quoted.
    QChar separator() const { return locale() == Locale::Comma ? QChar(u';') : QChar(u','); }

    // The last message the status line showed, though it may have cleared itself since.
    QString lastStatus() const {
        // Takes the recorded history, not the edit's present text. It gives an empty string before
        // start() or when no message has come, so comparing it with a real message then fails
        // cleanly.
        return status_ && !status_->isEmpty() ? status_->last() : QString();
    }

    // Returns null when the window could not be brought into service mode, with the reason already
    // recorded as a failure. Each test therefore asserts the pointer before using it.
    std::unique_ptr<E2eFixture> start(const QStringList& simulatorArguments = {}) {
        auto f = std::make_unique<E2eFixture>(regionalOf(locale()), simulatorArguments);
        // Recording begins before the port is opened, so messages from that phase are in the list
        // too; only the last one matters to the tests.
        status_ = recordStatus(f->w.edtStatus);
        if (f->simulator.portName().isEmpty()) {
            ADD_FAILURE() << f->simulator.error().toStdString();
            return nullptr;
        }
        if (!f->openPortAndEnterServiceMode()) {
            ADD_FAILURE() << "no service mode: " << f->shownBoxes().toStdString();
            return nullptr;
        }
        // The read-outs live on the third sheet; a button on a hidden sheet cannot be pressed.
        auto* tabs = qobject_cast<QTabWidget*>(f->window.control(QStringLiteral("page")));
        if (tabs == nullptr) {
            ADD_FAILURE() << "no tab control";
            return nullptr;
        }
        // The index counts from zero, so 2 is the third sheet. The short pump afterwards lets the
        // window process the change before a button is pressed.
        tabs->setCurrentIndex(2);
        f->pump(20);
        return f;
    }

    // Types the text into the edit's widget as a user would, replacing what it held.
    static void type(E2eFixture& f, const QString& name, const QString& text) {
        // A failed assertion in here leaves only this helper; the calling test carries on, with
        // the failure already recorded.
        auto* edit = qobject_cast<QLineEdit*>(f.window.control(name));
        ASSERT_NE(edit, nullptr) << name.toStdString();
        edit->setFocus();
        // With everything selected, the first key replaces the old text. Without it the digits
        // would be added to what the field already held.
        edit->selectAll();
        // Events are sent straight to the widget and handled before sendEvent returns, so they
        // pass through the edit's own key handling, which setting the text directly would bypass.
        auto key = [edit](int code, const QString& chars) {
            QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, chars);
            QCoreApplication::sendEvent(edit, &press);
            QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, chars);
            QCoreApplication::sendEvent(edit, &release);
        };
        // An empty text has no key to overwrite the selection, so a backspace deletes it instead.
        if (text.isEmpty()) {
            key(Qt::Key_Backspace, QString());
        }
        for (const QChar ch : text) {
            // Qt's key codes for digits and Latin capitals equal their character codes, hence the
            // upper case: "a" is sent as key 0x41 while the text of the event stays "a".
            key(ch.toUpper().unicode(), QString(ch));
        }
        f.pump(5);
        // Confirms that the field accepted each character. If the edit refused or changed one, the
        // test would otherwise go on with a different range than intended.
        ASSERT_EQ(edit->text(), text) << name.toStdString();
    }

    // The cells of a grid row as its view shows them (the view's row 0 is grid row 1).
    static QStringList viewRow(E2eFixture& f, const QString& name, int row) {
        auto* view = qobject_cast<QAbstractItemView*>(f.window.control(name));
        QStringList cells;
        if (view == nullptr || view->model() == nullptr) {
            ADD_FAILURE() << "no view " << name.toStdString();
            return cells;
        }
        for (int c = 0; c < view->model()->columnCount(); ++c) {
            // Asks the model the view displays, with the row moved down by one because the model
            // has no row for the grid's row 0.
            cells << view->model()->data(view->model()->index(row - 1, c)).toString();
        }
        return cells;
    }

    // Presses a save button, answering the dialog with a file in dir; returns the file's bytes.
    QByteArray save(E2eFixture& f, const QString& button, const QTemporaryDir& dir,
                    const QString& fileName) {
        const QString path = dir.filePath(fileName);
        // The answer has to be queued before the click, because the dialog is asked for its file
        // name while the click is being handled.
        f.dialogs.saveAnswers.push_back(path);
        const size_t boxes = f.dialogs.boxes.size();
        if (!f.clickAndWait(button)) {
            ADD_FAILURE() << button.toStdString() << " cannot be pressed";
            return {};
        }
        EXPECT_TRUE(f.dialogs.errors.empty()) << f.shownBoxes().toStdString();
        // Exactly one new box is expected, measured against the count before the click, so boxes
        // from earlier steps of the test do not matter. A missing confirmation is recorded, and
        // the file is still read to give the caller more to compare.
        if (f.dialogs.boxes.size() != boxes + 1) {
            ADD_FAILURE() << "no confirmation: " << f.shownBoxes().toStdString();
        } else {
            EXPECT_EQ(f.dialogs.boxes.back().caption, Notice);
            EXPECT_EQ(f.dialogs.boxes.back().text, Saved);
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "no file " << path.toStdString();
            return {};
        }
        return file.readAll();
    }

    // A grid file has exactly one line per record row; each is that row's cells joined by the
    // locale's separator, in Windows-1251, nothing quoted.
    void expectFileMirrorsGrid(const QByteArray& bytes, const Grid& grid) {
        EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << "a byte-order mark";
        const std::vector<QByteArray> lines = crlfLines(bytes);
        // The line count is that of the whole grid whatever range was read. Rows without a record
        // are written as bare separators, so a read of five reports still gives 3000 lines.
        ASSERT_EQ(lines.size(), static_cast<size_t>(GridRows));
        for (int r = 1; r <= GridRows; ++r) {
            const QStringList cells = gridRow(grid, r);
            const QByteArray& line = lines[static_cast<size_t>(r - 1)];
            ASSERT_EQ(line, toCp1251(cells.join(separator()))) << "line " << r;
            // Goes back the other way: decoding and splitting must give the same cells. This would
            // fail if a cell contained the separator or a character lost in Windows-1251, neither
            // of which the comparison of joined bytes alone can show.
            ASSERT_EQ(fromCp1251(line).split(separator()), cells) << "line " << r;
        }
    }

    // Checks that hold for any printer after a read of first..last: every filled row holds the
    // number of its place, nothing stands below the range's last row, and a complete read filled
    // the row of the last number.
    static void expectRowsInPlace(const Grid& grid, int first, int last, bool complete) {
        // Goes over the whole grid, so rows left from an earlier, longer read are caught. For a
        // range of 1999 to 2003, rows 1 to 5 may be filled, row 4 must hold 2002 if it holds
        // anything, and row 6 onward must be empty.
        for (int r = 1; r <= GridRows; ++r) {
            if (r > last - first + 1) {
                ASSERT_TRUE(rowEmpty(grid, r)) << "row " << r << " is past the range";
                continue;
            }
            // A gap inside the range is accepted, since a device may have skipped that number.
            // Tests that know there are no gaps check each row themselves.
            if (!grid.cell(0, r).isEmpty()) {
                ASSERT_EQ(grid.cell(0, r), QString::number(first + r - 1)) << "row " << r;
            }
        }
        if (complete) {
            EXPECT_EQ(grid.cell(0, last - first + 1), QString::number(last));
        }
    }

    void expectAmount(const QString& text) const {
        // The backslash before %1 escapes the decimal mark once it is filled in; an unescaped
        // point would match any character. One fraction digit is allowed because "10,5" is a
        // normal amount text.
        const QString pattern = QStringLiteral("^\\d+\\%1\\d{1,2}$").arg(decimal());
        EXPECT_TRUE(QRegularExpression(pattern).match(text).hasMatch()) << text.toStdString();
    }

    // The amount in hundredths of an amount text of this locale.
    uint64_t hundredthsOf(const QString& text) const {
        const QStringList parts = text.split(decimal());
        if (parts.size() != 2) {
            ADD_FAILURE() << "not an amount: " << text.toStdString();
            return 0;
        }
        // A single digit stands for tenths because the trailing zero is dropped in display: "12,5"
        // is 1250 hundredths, while "12,05" is 1205. Without the added zero the first would count
        // as 1205 as well.
        const QString cents = parts[1].size() == 1 ? parts[1] + QLatin1Char('0') : parts[1];
        return parts[0].toULongLong() * 100 + cents.toULongLong();
    }

  private:
    // Shared with the handler recordStatus attaches, and replaced on each start(), so the messages
    // of one fixture do not mix with those of another.
    std::shared_ptr<QStringList> status_;
};

// ---- current state and conductor totals -------------------------------------------------------

TEST_P(ReadOutE2e, CurrentStateCarriesTheAdministratorsTotal) {
    // One press of the button causes two exchanges: the current state, then the administrator's
    // totals, whose amount belongs in the grand total field. The test first checks where that
    // amount went, then reads the same totals by hand to compare.
    auto f = start();
    ASSERT_TRUE(f);
    MainWindowState& w = f->w;
    // Taken before the read, so the later comparison shows that the chained reply left the
    // conductor fields alone instead of merely finding them empty.
    const QStringList conductorFields{w.ONum.text(), w.OQTY.text(), w.OTTL.text()};
    ASSERT_TRUE(f->clickAndWait(QStringLiteral("BtnGetCurent")));
    EXPECT_TRUE(f->dialogs.boxes.empty()) << f->shownBoxes().toStdString();
    EXPECT_EQ(lastStatus(), ReadDone);
    // Once the chained reply has been handled the flag must be down, or the next conductor's
    // totals would be taken for the grand total.
    EXPECT_FALSE(f->form.currentState.StateTotalsPending);
    for (const EditLine* number : {&w.CB, &w.CT, &w.CTL, &w.CTEJ}) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+$")).match(number->text()).hasMatch())
            << number->text().toStdString();
    }
    for (const EditLine* stamp : {&w.CDA, &w.CTA, &w.CDT, &w.CTT}) {
        EXPECT_FALSE(stamp->text().isEmpty());
    }
    expectAmount(w.CTTL.text());
    // The chained totals went to the grand total only; the conductor fields are as they were.
    EXPECT_EQ((QStringList{w.ONum.text(), w.OQTY.text(), w.OTTL.text()}), conductorFields);
    EXPECT_TRUE(w.BtnClearOp.enabled());

    // The administrator's own totals read by hand carry the same amount.
    type(*f, QStringLiteral("ONum"), QStringLiteral("9"));
    // Saved before the manual read, which must fill only the conductor fields; the last of the
    // three checks below would catch it overwriting the grand total.
    const QString grandTotal = w.CTTL.text();
    ASSERT_TRUE(f->clickAndWait(QStringLiteral("BtnReadOp")));
    EXPECT_EQ(w.ONum.text(), QStringLiteral("9"));
    EXPECT_EQ(w.OTTL.text(), grandTotal);
    EXPECT_EQ(w.CTTL.text(), grandTotal);

    // Returns instead of skipping, because the checks above have already been made for whatever
    // printer is connected.
    if (!ownSimulatorConfigured()) {
        return;
    }
    // The built-in history: 250 closed reports, today's 24 tickets in report 251, the article
    // counters reset at the close of report 200 and the turnover at that of report 250.
    EXPECT_EQ(w.CB.text(), QStringLiteral("251"));
    EXPECT_EQ(w.CT.text(), QStringLiteral("24"));
    // In the built-in history a ticket's running total is 48213 plus its number, so the two fields
    // of the last ticket have to agree through this sum.
    EXPECT_EQ(w.CTL.text().toULongLong(), 48213u + w.CTEJ.text().toULongLong());
    EXPECT_EQ(w.OQTY.text(), w.CT.text());
    const QStringList state{w.CDA.text(), w.CTA.text(), w.CDT.text(), w.CTT.text()};
    QStringList closes;
    // The order matters: the closing date and time of report 200 come first and those of 250
    // second, matching the order of the four state fields. Each report is read as a range of one,
    // so it lands in row 1.
    for (const char* number : {"200", "250"}) {
        type(*f, QStringLiteral("BNum"), QString::fromLatin1(number));
        type(*f, QStringLiteral("BNumDo"), QString::fromLatin1(number));
        ASSERT_TRUE(f->clickAndWait(QStringLiteral("BtnBlockGet")));
        closes << w.sgDnevni.cell(1, 1) << w.sgDnevni.cell(2, 1);
    }
    EXPECT_EQ(state, closes);
    // The last ticket of the state is the last one the history holds.
    type(*f, QStringLiteral("TNum"), w.CTEJ.text());
    type(*f, QStringLiteral("TNumDo"), w.CTEJ.text());
    ASSERT_TRUE(f->clickAndWait(QStringLiteral("BtnTicketGet")));
    EXPECT_EQ(w.sgKarte.cell(0, 1), w.CTEJ.text());
    EXPECT_EQ(w.sgKarte.cell(6, 1), w.CTL.text());
    EXPECT_EQ(w.sgKarte.cell(3, 1), w.CB.text());
    EXPECT_TRUE(f->dialogs.boxes.empty()) << f->shownBoxes().toStdString();
}

TEST_P(ReadOutE2e, ConductorTotalsReadAndSavedToTheirFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto f = start();
    ASSERT_TRUE(f);
    MainWindowState& w = f->w;
    EXPECT_FALSE(w.BtnClearOp.enabled());
    // Typed with a leading zero; the number shown afterwards is the one the reply carries.
    type(*f, QStringLiteral("ONum"), QStringLiteral("03"));
    ASSERT_TRUE(f->clickAndWait(QStringLiteral("BtnReadOp")));
    EXPECT_TRUE(f->dialogs.boxes.empty()) << f->shownBoxes().toStdString();
    EXPECT_EQ(lastStatus(), ReadDone);
    EXPECT_EQ(w.ONum.text(), QStringLiteral("3"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+$")).match(w.OQTY.text()).hasMatch());
    expectAmount(w.OTTL.text());
    // The amount must appear in the conductor's field only. No current state has been read in this
    // test, so the grand total is still blank.
    EXPECT_TRUE(w.CTTL.text().isEmpty()) << "a conductor's totals went to the grand total";
    ASSERT_TRUE(w.BtnClearOp.enabled());

    // The file is saved under a name of the test's choosing; the name the window proposed is
    // checked separately and has to use the number from the reply, 3, not the typed "03".
    const QByteArray bytes = save(*f, QStringLiteral("BtnClearOp"), dir, QStringLiteral("k3.csv"));
    EXPECT_EQ(f->dialogs.lastDefaultName, QStringLiteral("Kondukter_3.CSV"));
    const QString line = w.ONum.text() + separator() + w.OQTY.text() + separator() + w.OTTL.text();
    EXPECT_EQ(bytes, toCp1251(line) + "\r\n");
    ASSERT_EQ(crlfLines(bytes).size(), 1u);

    if (!ownSimulatorConfigured()) {
        return;
    }
    // Conductors 1 to 6 sold today's tickets; the administrator's totals are the period's.
    uint64_t quantity = 0;
    uint64_t amount = 0;
    // The administrator, number 9, comes last on purpose: after the loop the fields still hold
    // those totals, and the checks below compare them with the sums over 1 to 6.
    for (int c = 1; c <= 9; ++c) {
        type(*f, QStringLiteral("ONum"), QString::number(c));
        ASSERT_TRUE(f->clickAndWait(QStringLiteral("BtnReadOp")));
        ASSERT_EQ(w.ONum.text(), QString::number(c));
        expectAmount(w.OTTL.text());
        if (c <= 6) {
            quantity += w.OQTY.text().toULongLong();
            amount += hundredthsOf(w.OTTL.text());
        } else if (c <= 8) {
            EXPECT_EQ(w.OQTY.text(), QStringLiteral("0"));
            // An amount read from the device keeps both zeros, so nothing sold shows as "0,00" or
            // "0.00".
            EXPECT_EQ(w.OTTL.text(), QStringLiteral("0") + decimal() + QStringLiteral("00"));
        }
    }
    EXPECT_EQ(quantity, 24u);
    EXPECT_EQ(w.OQTY.text().toULongLong(), quantity);
    EXPECT_EQ(hundredthsOf(w.OTTL.text()), amount);
    // The single box is the confirmation of the save above; the nine reads must not have added
    // another.
    EXPECT_TRUE(f->dialogs.boxes.size() == 1) << f->shownBoxes().toStdString();
}

TEST_P(ReadOutE2e, RefusedAdministratorTotalsLeaveTheNextReadToTheConductor) {
    if (!ownSimulatorConfigured()) {
        GTEST_SKIP() << "needs the project's simulator options";
    }
    // Requests: 1 enter service mode, 2 current state, 3 the chained totals (refused), 4 ...
    auto f = start({QStringLiteral("--refuse-every"), QStringLiteral("3")});
    ASSERT_TRUE(f);
    MainWindowState& w = f->w;
    ASSERT_TRUE(f->clickAndWait(QStringLiteral("BtnGetCurent")));
    ASSERT_EQ(f->dialogs.boxes.size(), 1u) << f->shownBoxes().toStdString();
    EXPECT_EQ(f->dialogs.boxes[0].caption, QStringLiteral("Greska!!! "));
    EXPECT_EQ(f->dialogs.boxes[0].text, QStringLiteral("Pokusajte ponovo!!!"));
    EXPECT_EQ(w.CB.text(), QStringLiteral("251"));
    EXPECT_TRUE(w.CTTL.text().isEmpty());
    // The refusal has to end the pending state as a reply would. The read of conductor 4 below
    // shows the consequence: its amount must stay out of the grand total.
    EXPECT_FALSE(f->form.currentState.StateTotalsPending);

    type(*f, QStringLiteral("ONum"), QStringLiteral("4"));
    ASSERT_TRUE(f->clickAndWait(QStringLiteral("BtnReadOp")));
    EXPECT_EQ(w.ONum.text(), QStringLiteral("4"));
    expectAmount(w.OTTL.text());
    EXPECT_TRUE(w.CTTL.text().isEmpty()) << "conductor 4's amount went to the grand total";
    EXPECT_EQ(f->dialogs.boxes.size(), 1u) << f->shownBoxes().toStdString();
}

TEST_P(ReadOutE2e, UnsolicitedTotalsClearedReply) {
    if (!ownSimulatorConfigured()) {
        GTEST_SKIP() << "needs the project's simulator, which clears totals on SIGUSR1";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto f = start({QStringLiteral("--clear-conductor"), QStringLiteral("3")});
    ASSERT_TRUE(f);
    MainWindowState& w = f->w;
    type(*f, QStringLiteral("ONum"), QStringLiteral("3"));
    ASSERT_TRUE(f->clickAndWait(QStringLiteral("BtnReadOp")));
    // Used only in the failure message of the wait below, to show what the device held before it
    // cleared the totals.
    const QString soldBefore = w.OQTY.text();
    ASSERT_TRUE(f->clickAndWait(QStringLiteral("BtnGetCurent")));
    const QString grandTotal = w.CTTL.text();
    // Puts a different number in the field, so its change to 3 can only come from the device's
    // report. Left at 3, the wait below would succeed before anything had arrived.
    type(*f, QStringLiteral("ONum"), QStringLiteral("5"));

    // Nothing was asked for: the device reports on its own that conductor 3's totals are gone.
    ASSERT_TRUE(f->simulator.signal(SIGUSR1));
    ASSERT_TRUE(f->waitUntil([&] { return w.ONum.text() == QStringLiteral("3"); }, 10000))
        << "sold before: " << soldBefore.toStdString();
    const QString cleared = QStringLiteral("Podaci uspesno nulirani");
    // Waited for separately, because the number field and the status line need not change at the
    // same moment.
    ASSERT_TRUE(f->waitUntil([&] { return lastStatus() == cleared; }, 10000))
        << lastStatus().toStdString();
    EXPECT_EQ(w.OQTY.text(), QStringLiteral("0"));
    // The cleared reply shows a bare "0", without the decimals an ordinary read gives. The same
    // amount read back further down shows them, so the two expectations differ on purpose.
    EXPECT_EQ(w.OTTL.text(), QStringLiteral("0"));
    EXPECT_EQ(w.CTTL.text(), grandTotal);
    // A reply nobody asked for must not leave the window locked or waiting, so both are checked
    // before the next button is pressed.
    EXPECT_TRUE(w.page.enabled());
    EXPECT_FALSE(f->form.engine.AwaitingReply());
    EXPECT_TRUE(f->dialogs.boxes.empty()) << f->shownBoxes().toStdString();

    // What the fields now show is saved as shown.
    const QByteArray bytes = save(*f, QStringLiteral("BtnClearOp"), dir, QStringLiteral("k.csv"));
    EXPECT_EQ(f->dialogs.lastDefaultName, QStringLiteral("Kondukter_3.CSV"));
    EXPECT_EQ(bytes, (QStringLiteral("3") + separator() + QStringLiteral("0") + separator() +
                      QStringLiteral("0\r\n"))
                         .toLatin1());

    // The device has really cleared them.
    ASSERT_TRUE(f->clickAndWait(QStringLiteral("BtnReadOp")));
    EXPECT_EQ(w.ONum.text(), QStringLiteral("3"));
    EXPECT_EQ(w.OQTY.text(), QStringLiteral("0"));
    EXPECT_EQ(w.OTTL.text(), QStringLiteral("0") + decimal() + QStringLiteral("00"));
    EXPECT_EQ(lastStatus(), ReadDone);
}

TEST_P(ReadOutE2e, UnsolicitedReplyDuringAReadDoesNotBreakIt) {
    if (!ownSimulatorConfigured()) {
        GTEST_SKIP() << "needs the project's simulator, which clears totals on SIGUSR1";
    }
    // A short pause before each reply keeps the read going while the device speaks up. When the
    // device's report follows a reply at once, both can land in one receive event, which holds
    // more than one frame and is dropped; the re-send then carries the read on.
    auto f = start({QStringLiteral("--think-ms"), QStringLiteral("5")});
    ASSERT_TRUE(f);
    MainWindowState& w = f->w;
    type(*f, QStringLiteral("BNum"), QStringLiteral("1"));
    type(*f, QStringLiteral("BNumDo"), QStringLiteral("250"));
    // The button is clicked directly because clickAndWait would return only after the read, and
    // the signal has to arrive while the read is still running.
    auto* read = qobject_cast<QAbstractButton*>(f->window.control(QStringLiteral("BtnBlockGet")));
    ASSERT_NE(read, nullptr);
    read->click();
    // Row 40 filled means report 40 has arrived out of 250, which leaves most of the range still
    // to come when the signal is sent.
    ASSERT_TRUE(f->waitUntil([&] { return !w.sgDnevni.cell(0, 40).isEmpty(); }, 60000));
    ASSERT_TRUE(f->simulator.signal(SIGUSR1));
    ASSERT_TRUE(f->waitIdle(60000));
    EXPECT_TRUE(f->dialogs.boxes.empty()) << f->shownBoxes().toStdString();
    EXPECT_TRUE(w.BtnBFSave.enabled());
    EXPECT_EQ(lastStatus(), ReadDone);
    expectRowsInPlace(w.sgDnevni, 1, 250, true);
    // The helper above tolerates gaps inside a range, so each row is checked here: a reply lost to
    // the interruption would leave an empty one.
    for (int r = 1; r <= 250; ++r) {
        ASSERT_EQ(w.sgDnevni.cell(0, r), QString::number(r));
    }
}

// ---- daily reports ----------------------------------------------------------------------------

TEST_P(ReadOutE2e, WholeRangeOfDailyReportsSavedToTheirFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The line runs at the printer's 57600 baud, so every reply comes in pieces.
    QStringList simulator = simulatorWithRecords(dir, true, false);
    simulator << QStringLiteral("--paced");
    auto f = start(simulator);
    ASSERT_TRUE(f);
    MainWindowState& w = f->w;
    type(*f, QStringLiteral("BNum"), QStringLiteral("1"));
    type(*f, QStringLiteral("BNumDo"), QStringLiteral("3000"));
    // The default wait of clickAndWait is replaced by the long one, as this is one exchange after
    // another through 3000 numbers at line speed.
    ASSERT_TRUE(f->clickAndWait(QStringLiteral("BtnBlockGet"), LongReadMs));
    EXPECT_TRUE(f->dialogs.boxes.empty()) << f->shownBoxes().toStdString();
    // The save button is enabled only after a complete read, so it tells whether the printer held
    // the last report of the range.
    const bool complete = w.BtnBFSave.enabled();
    expectRowsInPlace(w.sgDnevni, 1, 3000, complete);
    const bool own = ownSimulatorConfigured();
    if (own) {
        ASSERT_TRUE(complete);
        EXPECT_EQ(lastStatus(), ReadDone);
        for (int n = 1; n <= GridRows; ++n) {
            if (reportHeld(n)) {
                ASSERT_EQ(gridRow(w.sgDnevni, n), reportRow(sampleReport(n), f->regional))
                    << "report " << n;
            } else {
                ASSERT_TRUE(rowEmpty(w.sgDnevni, n)) << "report " << n << " is not held";
            }
        }
        EXPECT_EQ(w.sgDnevni.cell(1, 1111), QStringLiteral("5.13.7"));
        EXPECT_EQ(w.sgDnevni.cell(2, 2222), QStringLiteral("10:60"));
        EXPECT_EQ(w.sgDnevni.cell(1, 2345), QStringLiteral("30.2.24"));
        EXPECT_EQ(w.sgDnevni.cell(2, 2345), QStringLiteral("25:7"));
    } else if (!complete) {
        // Another printer may well hold fewer reports. The rows it did deliver have been checked
        // by now, and only the saving is skipped.
        GTEST_SKIP() << "the printer holds no report 3000, so the read cannot be saved";
    }
    // The window shows the grid's rows in place.
    for (const int r : {1, 2, 1234, 2999, 3000}) {
        EXPECT_EQ(viewRow(*f, QStringLiteral("sgDnevni"), r), gridRow(w.sgDnevni, r)) << r;
    }

    const QByteArray bytes = save(*f, QStringLiteral("BtnBFSave"), dir, QStringLiteral("di.csv"));
    EXPECT_EQ(f->dialogs.lastDefaultName, QStringLiteral("DI_1.CSV"));
    expectFileMirrorsGrid(bytes, w.sgDnevni);
    if (own) {
        const std::vector<QByteArray> lines = crlfLines(bytes);
        ASSERT_EQ(lines.size(), static_cast<size_t>(GridRows));
        // Index 499 is row 500, a report the sample leaves out. Six empty cells joined together
        // give five separators.
        EXPECT_EQ(lines[499], QByteArray(5, separator().toLatin1()));
        const Report last = sampleReport(3000);
        EXPECT_EQ(lines[2999], toCp1251(reportRow(last, f->regional).join(separator())));
    }
}

TEST_P(ReadOutE2e, DailyReportsTheDeviceSkipped) {
    if (!ownSimulatorConfigured()) {
        GTEST_SKIP() << "needs the project's simulator loaded with known reports";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto f = start(simulatorWithRecords(dir, true, false));
    ASSERT_TRUE(f);
    MainWindowState& w = f->w;
    // Asked for the missing report 500, the device answers 501, which lies after the range.
    type(*f, QStringLiteral("BNum"), QStringLiteral("500"));
    type(*f, QStringLiteral("BNumDo"), QStringLiteral("500"));
    ASSERT_TRUE(f->clickAndWait(QStringLiteral("BtnBlockGet")));
    EXPECT_FALSE(w.BtnBFSave.enabled());
    EXPECT_NE(lastStatus(), ReadDone);
    EXPECT_TRUE(rowEmpty(w.sgDnevni, 1));
    // Row 2 is where report 501 would land if it were stored by its number: 501 - 500 + 1. It must
    // be dropped, not shown below the range.
    EXPECT_TRUE(rowEmpty(w.sgDnevni, 2));

    // Asked for 1999, the device answers 2002: the rows of the three it skipped stay empty.
    type(*f, QStringLiteral("BNum"), QStringLiteral("1999"));
    type(*f, QStringLiteral("BNumDo"), QStringLiteral("2003"));
    ASSERT_TRUE(f->clickAndWait(QStringLiteral("BtnBlockGet")));
    EXPECT_TRUE(w.BtnBFSave.enabled());
    EXPECT_EQ(lastStatus(), ReadDone);
    for (const int r : {1, 2, 3}) {
        EXPECT_TRUE(rowEmpty(w.sgDnevni, r)) << "row " << r;
    }
    // Row 4 is 2002 - 1999 + 1, so the answer was placed by its own number and not by the number
    // asked for, which would have put it in row 1.
    EXPECT_EQ(gridRow(w.sgDnevni, 4), reportRow(sampleReport(2002), f->regional));
    EXPECT_EQ(gridRow(w.sgDnevni, 5), reportRow(sampleReport(2003), f->regional));
    expectRowsInPlace(w.sgDnevni, 1999, 2003, true);
    EXPECT_TRUE(f->dialogs.boxes.empty()) << f->shownBoxes().toStdString();
}

TEST_P(ReadOutE2e, DailyReportWalkEndsPastTheLastReport) {
    if (!ownSimulatorConfigured()) {
        GTEST_SKIP() << "needs the simulator's built-in history of 250 reports";
    }
    auto f = start();
    ASSERT_TRUE(f);
    MainWindowState& w = f->w;
    type(*f, QStringLiteral("BNum"), QStringLiteral("30"));
    type(*f, QStringLiteral("BNumDo"), QStringLiteral("300"));
    ASSERT_TRUE(f->clickAndWait(QStringLiteral("BtnBlockGet")));
    EXPECT_TRUE(f->dialogs.boxes.empty()) << f->shownBoxes().toStdString();
    // Reports 30 to 250 are there; the device's answer after its last one ends the read.
    EXPECT_FALSE(w.BtnBFSave.enabled());
    EXPECT_NE(lastStatus(), ReadDone);
    // Checked against the range actually held, 30 to 250, not the one typed. That makes rows from
    // 222 onward required to be empty and row 221 required to hold 250.
    expectRowsInPlace(w.sgDnevni, 30, 250, true);
    EXPECT_TRUE(rowEmpty(w.sgDnevni, 222));
    // Report 30 is in row 1, so row r holds 29 + r and the last one, row 221, holds 250. The same
    // offset puts report 37 in row 8 and report 88 in row 59.
    for (int r = 1; r <= 221; ++r) {
        ASSERT_EQ(w.sgDnevni.cell(0, r), QString::number(29 + r));
        expectAmount(w.sgDnevni.cell(5, r));
        EXPECT_LE(w.sgDnevni.cell(3, r).toULongLong(), 20u);
    }
    // Report 37 carries month 13 and report 88 minute 60; both are shown raw.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{1,2}\\.13\\.\\d{1,2}$"))
                    .match(w.sgDnevni.cell(1, 8))
                    .hasMatch())
        << w.sgDnevni.cell(1, 8).toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{1,2}:60$"))
                    .match(w.sgDnevni.cell(2, 59))
                    .hasMatch())
        << w.sgDnevni.cell(2, 59).toStdString();
}

// ---- ticket history ---------------------------------------------------------------------------

TEST_P(ReadOutE2e, TicketRangeSavedToTheirFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto f = start({QStringLiteral("--paced")});
    ASSERT_TRUE(f);
    MainWindowState& w = f->w;
    constexpr int First = 95;
    constexpr int Last = 210;
    type(*f, QStringLiteral("TNum"), QString::number(First));
    type(*f, QStringLiteral("TNumDo"), QString::number(Last));
    ASSERT_TRUE(f->clickAndWait(QStringLiteral("BtnTicketGet")));
    EXPECT_TRUE(f->dialogs.boxes.empty()) << f->shownBoxes().toStdString();
    const bool complete = w.BtnTFSave.enabled();
    expectRowsInPlace(w.sgKarte, First, Last, complete);
    if (!complete) {
        // An incomplete read is a reason to skip only with another printer. The project's
        // simulator holds the range, so there it is a failure.
        ASSERT_FALSE(ownSimulatorConfigured()) << "the simulator holds these tickets";
        GTEST_SKIP() << "the printer does not hold tickets up to " << Last;
    }
    EXPECT_EQ(lastStatus(), ReadDone);
    if (ownSimulatorConfigured()) {
        const QRegularExpression discount(QStringLiteral("^(0|25|50|100)$"));
        for (int r = 1; r <= Last - First + 1; ++r) {
            const int n = First + r - 1;
            ASSERT_EQ(w.sgKarte.cell(0, r), QString::number(n));
            // The sum of 48213 and the ticket number is different in each row, so a total taken
            // from a neighbouring ticket would be noticed.
            EXPECT_EQ(w.sgKarte.cell(6, r).toULongLong(), 48213u + n) << "ticket " << n;
            const int conductor = w.sgKarte.cell(7, r).toInt();
            EXPECT_TRUE(conductor >= 1 && conductor <= 6) << "ticket " << n;
            EXPECT_TRUE(discount.match(w.sgKarte.cell(8, r)).hasMatch()) << "ticket " << n;
            EXPECT_GE(w.sgKarte.cell(5, r).toInt(), 1) << "ticket " << n;
            if (r > 1) {
                // Later tickets belong to the same or a later daily report. The first row has no
                // predecessor in the grid, hence the condition.
                EXPECT_GE(w.sgKarte.cell(3, r).toInt(), w.sgKarte.cell(3, r - 1).toInt());
            }
        }
        // Ticket 100 was stamped at minute 60 and ticket 205 at hour 25.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{1,2}:60$"))
                        .match(w.sgKarte.cell(2, 100 - First + 1))
                        .hasMatch());
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^25:\\d{1,2}$"))
                        .match(w.sgKarte.cell(2, 205 - First + 1))
                        .hasMatch());
    }
    // Row 6 holds ticket 100 when the simulator's history is read, so the comparison includes a
    // raw time with minute 60.
    EXPECT_EQ(viewRow(*f, QStringLiteral("sgKarte"), 6), gridRow(w.sgKarte, 6));

    const QByteArray bytes = save(*f, QStringLiteral("BtnTFSave"), dir, QStringLiteral("k.csv"));
    EXPECT_EQ(f->dialogs.lastDefaultName, QStringLiteral("Karta_95.CSV"));
    expectFileMirrorsGrid(bytes, w.sgKarte);
    const std::vector<QByteArray> lines = crlfLines(bytes);
    ASSERT_EQ(lines.size(), static_cast<size_t>(GridRows));
    EXPECT_EQ(lines[Last - First + 1], QByteArray(8, separator().toLatin1()));
}

TEST_P(ReadOutE2e, TicketFieldsFromKnownRecords) {
    if (!ownSimulatorConfigured()) {
        GTEST_SKIP() << "needs the project's simulator loaded with known tickets";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto f = start(simulatorWithRecords(dir, false, true));
    ASSERT_TRUE(f);
    MainWindowState& w = f->w;
    type(*f, QStringLiteral("TNum"), QStringLiteral("1"));
    type(*f, QStringLiteral("TNumDo"), QStringLiteral("9"));
    ASSERT_TRUE(f->clickAndWait(QStringLiteral("BtnTicketGet")));
    EXPECT_TRUE(f->dialogs.boxes.empty()) << f->shownBoxes().toStdString();
    ASSERT_TRUE(w.BtnTFSave.enabled());
    for (const Ticket& t : sampleTickets()) {
        // The range starts at 1, so the ticket number is also the row. The position in the list
        // would not do, because ticket 5 is missing and ticket 6 stands at index 4.
        EXPECT_EQ(gridRow(w.sgKarte, t.number), ticketRow(t, f->regional, locale()))
            << "ticket " << t.number;
    }
    EXPECT_TRUE(rowEmpty(w.sgKarte, 5));
    EXPECT_EQ(w.sgKarte.cell(1, 9), QStringLiteral("29.2.23"));
    EXPECT_EQ(w.sgKarte.cell(2, 9), QStringLiteral("25:15"));
    EXPECT_EQ(w.sgKarte.cell(2, 8), QStringLiteral("10:60"));

    const QByteArray bytes = save(*f, QStringLiteral("BtnTFSave"), dir, QStringLiteral("t.csv"));
    expectFileMirrorsGrid(bytes, w.sgKarte);
    const std::vector<QByteArray> lines = crlfLines(bytes);
    ASSERT_EQ(lines.size(), static_cast<size_t>(GridRows));
    // Ticket 2 is at index 1 in both the file and the sample list, and its discount "2,5" or "2.5"
    // shows that the decimal mark and the separator stay apart.
    EXPECT_EQ(lines[1],
              toCp1251(ticketRow(sampleTickets()[1], f->regional, locale()).join(separator())));

    // A range starting later puts its first ticket in row 1; the skipped ticket's row stays empty.
    type(*f, QStringLiteral("TNum"), QStringLiteral("3"));
    type(*f, QStringLiteral("TNumDo"), QStringLiteral("7"));
    ASSERT_TRUE(f->clickAndWait(QStringLiteral("BtnTicketGet")));
    EXPECT_EQ(w.sgKarte.cell(0, 1), QStringLiteral("3"));
    EXPECT_EQ(w.sgKarte.cell(0, 2), QStringLiteral("4"));
    EXPECT_TRUE(rowEmpty(w.sgKarte, 3));
    EXPECT_EQ(w.sgKarte.cell(0, 4), QStringLiteral("6"));
    EXPECT_EQ(w.sgKarte.cell(0, 5), QStringLiteral("7"));
    // Rows 6 and 9 held tickets 6 and 9 after the first read. Finding them empty shows that a new
    // read clears the old rows instead of only writing over those it needs.
    EXPECT_TRUE(rowEmpty(w.sgKarte, 6));
    EXPECT_TRUE(rowEmpty(w.sgKarte, 9));
}

// Runs each test of the fixture twice, once for each locale. The generator ends the test names in
// Comma or Point in place of an index, so a filter can pick out one locale.
INSTANTIATE_TEST_SUITE_P(ReadOut, ReadOutE2e, ::testing::Values(Locale::Comma, Locale::Point),
                         [](const ::testing::TestParamInfo<Locale>& info) {
                             return info.param == Locale::Comma ? "Comma" : "Point";
                         });

}  // namespace
}  // namespace tarvik::testing
