// The article table through the real window and a printer on a serial line, in a comma and a
// point locale: a technician's round trip (file, device, file), a read cancelled half-way, and
// the printed list. The checks compare what went out with what comes back and hold for any
// printer; nothing here relies on the contents a particular printer starts with.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "app/grid_view.h"
#include "link/cp1251.h"
#include "link/encodings.h"
#include "records/articles_transfer.h"
#include "tests/e2e_support/crlf_lines.h"
#include "tests/e2e_support/e2e_fixture.h"
#include "tests/e2e_support/printer_records.h"
#include "tests/e2e_support/record_views.h"
#include "tests/e2e_support/status_record.h"
#include "tests/shell/typing.h"

namespace tarvik::testing {
namespace {

enum class Locale { Comma, Point };

std::string localeName(const ::testing::TestParamInfo<Locale>& info) {
    return info.param == Locale::Comma ? "Comma" : "Point";
}

std::string u8(const QString& text) {
    return text.toStdString();
}

constexpr int Rows = 3000;
// A full read is 6000 exchanges; room for a slow line and a few re-sends.
constexpr int FullReadMs = 600000;

const QString Notice = QStringLiteral("Obavestenje");
const QString LoadedText = QStringLiteral("Podaci uspesno procitani!");
const QString SavedText = QStringLiteral("Podaci uspesno upisani!");
const QString ReadDoneText = QStringLiteral("Uspesno procitani podaci.");
const QString WriteDoneText = QStringLiteral("Podaci uspesno upisani");
const QChar Quote = QLatin1Char('"');

// One article as the file holds it: number, name, price text, tax letter.
struct Article {
    QString number;
    QString name;
    QString price;
    QString letter;
};

// A count of hundredths as the grid shows a price read from the device: at least one decimal,
// two when the hundredths are not a whole tenth, "00" for whole amounts.
QString priceText(uint32_t hundredths, QChar decimal) {
    const uint32_t cents = hundredths % 100;
    QString fraction = QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'));
    if (cents != 0 && cents % 10 == 0) {
        fraction.chop(1);
    }
    return QString::number(hundredths / 100) + decimal + fraction;
}

// Every Windows-1251 character a name can hold: printable ASCII and the upper half but the one
// unassigned byte.
QString namePool() {
    QByteArray bytes;
    for (int b = 0x20; b <= 0xFF; ++b) {
        if (b != 0x7F && b != 0x98) {
            bytes.append(static_cast<char>(b));
        }
    }
    return fromCp1251(bytes);
}

// The technician's file: 3000 articles with every kind of name the device keeps (Cyrillic, the
// separator, quotes, blanks, none, the full 32 characters) and prices from 0 to the largest the
// device's 32-bit field holds.
std::vector<Article> technicianArticles(QChar decimal, QChar separator) {
    const QString cyrillic32 = QStringLiteral("АБВГДЂЕЖЗИЈКЛЉМНЊОПРСТЋУФХЦЧЏШаб");
    const QString s(separator);
    const std::vector<QString> names{
        QStringLiteral("Dnevna karta"),
        QString(),
        QStringLiteral("Месечна карта за ђаке"),
        QStringLiteral("Ђачка \"повластица\""),
        QStringLiteral("Zona A") + s + QStringLiteral("B") + s,
        QStringLiteral("љњћџ ЉЊЋЏ ђј ЂЈ жшчћ"),
        cyrillic32,
        QString(Quote),
        QStringLiteral("\"\""),
        QStringLiteral("\"Navodnici\""),
        QStringLiteral(" "),
        QString(),
        QStringLiteral("  razmak spreda i pozadi  "),
        QStringLiteral("№ 5 «Ѓѓ Ќќ» €‰ Ўў Ёё Її Єє Ґґ"),
        QStringLiteral("Sve: \"") + s + QStringLiteral("\" i ") + s + s + QStringLiteral(" kraj"),
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"),
        (QStringLiteral("Ж\"") + s).repeated(10) + QStringLiteral("ЖЖ"),
    };
    static constexpr std::array<uint32_t, 14> Prices{
        0, 1, 5, 10, 99, 100, 1205, 1250, 4500, 99999, 123456, 99999999, 4294967200u, 4294967295u};

    const QString pool = namePool();
    std::mt19937 random(20160101);
    std::vector<Article> articles;
    for (int r = 1; r <= Rows; ++r) {
        QString name;
        if (r % 3 == 0) {
            // A random name of 1 to 32 characters of the whole code page.
            const int length = 1 + static_cast<int>(random() % 32);
            for (int i = 0; i < length; ++i) {
                name += pool[static_cast<qsizetype>(random() % pool.size())];
            }
        } else {
            name = names[static_cast<size_t>(r % names.size())];
        }
        const uint32_t hundredths = r % 4 == 0 ? static_cast<uint32_t>(random() % 10000000)
                                               : Prices[static_cast<size_t>(r % Prices.size())];
        articles.push_back({QString::number(r), name, priceText(hundredths, decimal),
                            TaxLetters()[static_cast<size_t>((r * 7 + r / 9) % 9)]});
    }
    for (const QString& name : names) {
        EXPECT_LE(toCp1251(name).size(), 32) << u8(name);
    }
    EXPECT_EQ(cyrillic32.size(), 32);
    return articles;
}

// A file of the same numbers whose names, prices and letters differ from every technician line.
std::vector<Article> replacementArticles(QChar decimal) {
    std::vector<Article> articles;
    for (int r = 1; r <= Rows; ++r) {
        articles.push_back({QString::number(r), QStringLiteral("<zamena %1>").arg(r),
                            QStringLiteral("7") + decimal + QStringLiteral("77"),
                            TaxLetters()[static_cast<size_t>((r * 7 + r / 9 + 1) % 9)]});
    }
    return articles;
}

QString quoted(const QString& text) {
    QString doubled = text;
    doubled.replace(Quote, QStringLiteral("\"\""));
    return Quote + doubled + Quote;
}

// The first four fields of an article line as a saved file writes them.
QByteArray linePrefix(const Article& a, QChar separator) {
    return toCp1251(a.number + separator + quoted(a.name) + separator + a.price + separator +
                    quoted(a.letter));
}

// A whole file line; the fields after the fourth vary and are not for the load.
QByteArray fileLine(const Article& a, QChar separator, int r) {
    QByteArray line = linePrefix(a, separator) + toCp1251(QString(separator));
    line += QByteArray::number(r % 50) + toCp1251(QString(separator)) + "0";
    if (r % 11 == 0) {
        line += toCp1251(QString(separator)) + "extra";
    }
    return line + "\r\n";
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        ADD_FAILURE() << "cannot write " << u8(path);
    }
    return path;
}

QString writeArticles(const QTemporaryDir& dir, const QString& name,
                      const std::vector<Article>& articles, QChar separator) {
    QByteArray bytes;
    int r = 0;
    for (const Article& a : articles) {
        bytes += fileLine(a, separator, ++r);
    }
    return writeFile(dir, name, bytes);
}

class ArticlesE2e : public ::testing::TestWithParam<Locale> {
  protected:
    QChar decimal() const { return GetParam() == Locale::Comma ? QChar(u',') : QChar(u'.'); }
    QChar separator() const { return GetParam() == Locale::Comma ? QChar(u';') : QChar(u','); }

    // The window on the article sheet, the printer's port open and in service mode if asked.
    std::unique_ptr<E2eFixture> start(bool serviceMode, const QStringList& simulator = {}) {
        auto f = std::make_unique<E2eFixture>(
            GetParam() == Locale::Comma ? FixedRegional::comma() : FixedRegional::point(),
            simulator);
        if (f->simulator.portName().isEmpty()) {
            ADD_FAILURE() << u8(f->simulator.error());
            return nullptr;
        }
        if (serviceMode && !f->openPortAndEnterServiceMode()) {
            ADD_FAILURE() << "no service mode: " << u8(f->shownBoxes());
            return nullptr;
        }
        // A button on a hidden sheet cannot be pressed.
        auto* tabs = qobject_cast<QTabWidget*>(f->window.control(QStringLiteral("page")));
        if (tabs == nullptr) {
            ADD_FAILURE() << "no tab control";
            return nullptr;
        }
        tabs->setCurrentIndex(1);
        f->pump(20);
        status_ = recordStatus(f->w.edtStatus);
        return f;
    }

    QString lastStatus() const { return status_->isEmpty() ? QString() : status_->last(); }

    static QAbstractButton* buttonOf(E2eFixture& f, const char* name) {
        return qobject_cast<QAbstractButton*>(f.window.control(QString::fromLatin1(name)));
    }

    // Loads the file through the load button and expects its notice.
    void load(E2eFixture& f, const QString& path) {
        const size_t boxes = f.dialogs.boxes.size();
        f.dialogs.openAnswers.push_back(path);
        ASSERT_TRUE(f.clickAndWait(QStringLiteral("btnAFLoad"))) << "btnAFLoad is not usable";
        ASSERT_TRUE(f.dialogs.errors.empty()) << u8(f.shownBoxes());
        ASSERT_EQ(f.dialogs.boxes.size(), boxes + 1) << u8(f.shownBoxes());
        EXPECT_EQ(f.dialogs.boxes.back().caption, Notice);
        EXPECT_EQ(f.dialogs.boxes.back().text, LoadedText);
    }

    // Presses a transfer button and expects the whole chain to end with the text, no box shown.
    void transfer(E2eFixture& f, const char* button, const QString& doneText) {
        const size_t boxes = f.dialogs.boxes.size();
        status_->clear();
        ASSERT_TRUE(f.clickAndWait(QString::fromLatin1(button), FullReadMs))
            << button << " is not usable or its chain did not end";
        EXPECT_EQ(f.dialogs.boxes.size(), boxes) << button << ":\n" << u8(f.shownBoxes());
        EXPECT_EQ(u8(lastStatus()), u8(doneText)) << button;
        EXPECT_TRUE(f.w.page.enabled());
        EXPECT_FALSE(buttonOf(f, "BtnOtkaz")->isVisible());
        EXPECT_EQ(f.w.PBar.position(), 0);
        // A chain ends on the first article's row.
        EXPECT_EQ(f.w.sgArticles.selectedRow(), 1);
        EXPECT_EQ(f.w.sgArticles.selectedCol(), 1);
    }

    // Columns 0 to 3 of every row hold the articles; `what` names the step for failures.
    static void expectGridHolds(E2eFixture& f, const std::vector<Article>& articles,
                                const char* what) {
        const Grid& grid = f.w.sgArticles;
        int wrong = 0;
        for (int r = 1; r <= Rows && wrong < 10; ++r) {
            const Article& a = articles[static_cast<size_t>(r - 1)];
            const QStringList expected{a.number, a.name, a.price, a.letter};
            const QStringList got{grid.cell(0, r), grid.cell(1, r), grid.cell(2, r),
                                  grid.cell(3, r)};
            if (got != expected) {
                ++wrong;
                ADD_FAILURE() << what << ", row " << r << ": expected ["
                              << u8(expected.join(QLatin1Char('|'))) << "], got ["
                              << u8(got.join(QLatin1Char('|'))) << "]";
            }
        }
    }

    // Columns 4 and 5 after a read, whatever the device counted: a whole number and an amount.
    void expectCountersRead(E2eFixture& f, int lastRow) const {
        const QRegularExpression sold(QStringLiteral("^\\d+$"));
        const QRegularExpression amount(QStringLiteral("^\\d+(\\%1\\d{1,2})?$").arg(decimal()));
        const Grid& grid = f.w.sgArticles;
        for (int r = 1; r <= lastRow; ++r) {
            ASSERT_TRUE(sold.match(grid.cell(4, r)).hasMatch())
                << "row " << r << ": " << u8(grid.cell(4, r));
            ASSERT_TRUE(amount.match(grid.cell(5, r)).hasMatch())
                << "row " << r << ": " << u8(grid.cell(5, r));
        }
    }

    // The editor fields show the first row, as at the end of a chain or a load.
    static void expectEditorShowsRowOne(E2eFixture& f) {
        const Grid& grid = f.w.sgArticles;
        EXPECT_EQ(f.w.edtArticleName.text(), grid.cell(1, 1));
        EXPECT_EQ(f.w.edtAPrice.text(), grid.cell(2, 1));
        EXPECT_EQ(f.w.cbATG.index(), TaxLetterIndex(grid.cell(3, 1)));
    }

    // The view shows the grid's state (its row 0 is grid row 1).
    static void expectViewShows(E2eFixture& f, int row) {
        auto* view =
            qobject_cast<QAbstractItemView*>(f.window.control(QStringLiteral("sgArticles")));
        ASSERT_NE(view, nullptr);
        for (int c = 0; c < 6; ++c) {
            EXPECT_EQ(u8(view->model()->data(view->model()->index(row - 1, c)).toString()),
                      u8(f.w.sgArticles.cell(c, row)))
                << "row " << row << ", column " << c;
        }
    }

    // Clicks the cell in the grid's widget as the user would.
    static void clickCell(E2eFixture& f, int col, int row) {
        auto* view = qobject_cast<shell::GridView*>(f.window.control(QStringLiteral("sgArticles")));
        ASSERT_NE(view, nullptr);
        const QModelIndex index = view->gridModel().cellIndex(col, row);
        view->scrollTo(index);
        f.pump(20);
        const QPoint at = view->visualRect(index).center();
        for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(
                type, QPointF(at), QPointF(view->viewport()->mapToGlobal(at)), Qt::LeftButton,
                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view->viewport(), &event);
        }
        f.pump(20);
    }

    // The printed list of the articles: only the named rows, in order, cut to the field widths.
    static void expectPrintedList(const ArticleReportTable& table,
                                  const std::vector<Article>& articles) {
        EXPECT_EQ(table.title, QStringLiteral("Artikli"));
        EXPECT_EQ(table.headers,
                  (std::array<QString, 4>{QStringLiteral("Sifra"), QStringLiteral("Naziv"),
                                          QStringLiteral("Cena"), QStringLiteral("Stopa")}));
        std::vector<ArticleReportRow> expected;
        for (const Article& a : articles) {
            if (!a.name.isEmpty()) {
                expected.push_back(
                    {a.number.left(4), a.name.left(36), a.price.left(9), a.letter.left(1)});
            }
        }
        ASSERT_EQ(table.rows.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            const ArticleReportRow& got = table.rows[i];
            const ArticleReportRow& want = expected[i];
            ASSERT_EQ((QStringList{got.number, got.name, got.price, got.taxLetter}),
                      (QStringList{want.number, want.name, want.price, want.taxLetter}))
                << "printed record " << i + 1 << ": " << u8(got.name) << " / " << u8(want.name);
        }
    }

    std::shared_ptr<QStringList> status_ = std::make_shared<QStringList>();
};

// The technician loads a file, writes it to the printer, reads it back over another file's
// contents and saves it: the saved file repeats the first four fields of every loaded line.
TEST_P(ArticlesE2e, FileToPrinterAndBack) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<Article> articles = technicianArticles(decimal(), separator());
    const std::vector<Article> replacement = replacementArticles(decimal());
    const QString technicianFile =
        writeArticles(dir, QStringLiteral("artikli.CSV"), articles, separator());
    const QString otherFile =
        writeArticles(dir, QStringLiteral("drugi.csv"), replacement, separator());

    auto f = start(true);
    ASSERT_TRUE(f);
    MainWindowState& w = f->w;
    ASSERT_FALSE(w.BtnAWrite.enabled()) << "writing needs a read first";

    load(*f, technicianFile);
    expectGridHolds(*f, articles, "after the load");
    expectEditorShowsRowOne(*f);

    // The first read only opens the way to the write; it replaces the loaded rows.
    transfer(*f, "btnARead", ReadDoneText);
    ASSERT_TRUE(w.BtnAWrite.enabled());
    expectCountersRead(*f, Rows);
    expectEditorShowsRowOne(*f);

    load(*f, technicianFile);
    expectGridHolds(*f, articles, "after the second load");
    transfer(*f, "BtnAWrite", WriteDoneText);
    // A write changes nothing in the grid.
    expectGridHolds(*f, articles, "after the write");

    load(*f, otherFile);
    expectGridHolds(*f, replacement, "after loading the other file");
    transfer(*f, "btnARead", ReadDoneText);
    expectGridHolds(*f, articles, "after reading back");
    expectCountersRead(*f, Rows);
    expectEditorShowsRowOne(*f);
    for (const int row : {1, 6, 16, 17, Rows}) {
        expectViewShows(*f, row);
    }
    // A click on a row shows it in the editor fields, a 32-character name whole.
    const Article& full = articles[23 - 1];
    ASSERT_EQ(full.name.size(), 32);
    clickCell(*f, 2, 23);
    EXPECT_EQ(w.sgArticles.selectedRow(), 23);
    EXPECT_EQ(u8(w.edtArticleName.text()), u8(full.name));
    EXPECT_EQ(u8(w.edtAPrice.text()), u8(full.price));
    EXPECT_EQ(w.cbATG.index(), TaxLetterIndex(full.letter));
    auto* nameEdit = qobject_cast<QLineEdit*>(f->window.control(QStringLiteral("edtArticleName")));
    ASSERT_NE(nameEdit, nullptr);
    EXPECT_EQ(u8(nameEdit->text()), u8(full.name));

    const QString savedPath = dir.filePath(QStringLiteral("procitano.csv"));
    f->dialogs.saveAnswers.push_back(savedPath);
    const size_t boxes = f->dialogs.boxes.size();
    ASSERT_TRUE(f->clickAndWait(QStringLiteral("btnAFSave")));
    ASSERT_EQ(f->dialogs.boxes.size(), boxes + 1) << u8(f->shownBoxes());
    EXPECT_EQ(f->dialogs.boxes.back().caption, Notice);
    EXPECT_EQ(f->dialogs.boxes.back().text, SavedText);
    EXPECT_EQ(f->dialogs.lastDefaultName, QStringLiteral("artikli.CSV"));
    QFile saved(savedPath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const std::vector<QByteArray> lines = crlfLines(saved.readAll());
    ASSERT_EQ(lines.size(), static_cast<size_t>(Rows));
    const QByteArray sep = toCp1251(QString(separator()));
    for (int r = 1; r <= Rows; ++r) {
        const QByteArray& line = lines[static_cast<size_t>(r - 1)];
        const QByteArray prefix = linePrefix(articles[static_cast<size_t>(r - 1)], separator());
        ASSERT_EQ(line.left(prefix.size() + 1), prefix + sep) << "line " << r;
        // The two counters follow, as the grid holds them.
        ASSERT_EQ(line.mid(prefix.size() + 1),
                  toCp1251(w.sgArticles.cell(4, r) + separator() + w.sgArticles.cell(5, r)))
            << "line " << r;
    }

    // The printed list carries the named articles the printer now holds.
    const size_t shownBoxes = f->dialogs.boxes.size();
    ASSERT_TRUE(f->clickAndWait(QStringLiteral("BitStampa")));
    ASSERT_EQ(f->dialogs.previews.size(), 1u);
    expectPrintedList(f->dialogs.previews.back(), articles);
    EXPECT_EQ(f->dialogs.boxes.size(), shownBoxes) << u8(f->shownBoxes());
    EXPECT_TRUE(f->dialogs.errors.empty()) << u8(f->shownBoxes());
}

// Cancelling a read keeps the rows read so far and leaves the window ready: a new read starts
// again at the first article, and the service mode can be left and entered again.
TEST_P(ArticlesE2e, CancelledReadKeepsItsRows) {
    auto f = start(true);
    ASSERT_TRUE(f);
    MainWindowState& w = f->w;
    Grid& grid = w.sgArticles;
    // Marks in the name and sold columns, which a read always overwrites with something else.
    const QString mark = QStringLiteral("<nije procitano>");
    const auto markAll = [&] {
        for (int r = 1; r <= Rows; ++r) {
            grid.setCell(1, r, mark);
            grid.setCell(4, r, mark);
        }
    };
    const auto rowsRead = [&] {
        int n = 0;
        while (n < Rows && grid.cell(4, n + 1) != mark) {
            ++n;
        }
        return n;
    };
    QAbstractButton* read = buttonOf(*f, "btnARead");
    QAbstractButton* cancel = buttonOf(*f, "BtnOtkaz");
    ASSERT_NE(read, nullptr);
    ASSERT_NE(cancel, nullptr);
    ASSERT_FALSE(cancel->isVisible());

    markAll();
    read->click();
    ASSERT_TRUE(f->waitUntil([&] { return rowsRead() >= 25; }, 60000)) << u8(f->shownBoxes());
    ASSERT_TRUE(cancel->isVisible() && cancel->isEnabled());
    EXPECT_FALSE(f->window.control(QStringLiteral("page"))->isEnabled());
    cancel->click();
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_TRUE(w.page.enabled());
    // The reply already on its way is discarded when it arrives; nothing follows it.
    f->pump(500);
    EXPECT_FALSE(f->form.engine.AwaitingReply());
    EXPECT_TRUE(f->window.control(QStringLiteral("page"))->isEnabled());
    EXPECT_TRUE(f->dialogs.boxes.empty()) << u8(f->shownBoxes());
    EXPECT_TRUE(f->dialogs.errors.empty()) << u8(f->shownBoxes());

    const int kept = rowsRead();
    ASSERT_GE(kept, 25);
    ASSERT_LT(kept, Rows);
    expectCountersRead(*f, kept);
    for (int r = 1; r <= kept; ++r) {
        ASSERT_NE(grid.cell(1, r), mark) << "row " << r;
        ASSERT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\%1\\d{1,2}$").arg(decimal()))
                        .match(grid.cell(2, r))
                        .hasMatch())
            << "row " << r << ": " << u8(grid.cell(2, r));
        ASSERT_EQ(grid.cell(0, r), QString::number(r));
    }
    // The row whose sales were still to come may have its name; none after it was reached.
    for (int r = kept + 2; r <= Rows; ++r) {
        ASSERT_EQ(grid.cell(1, r), mark) << "row " << r;
        ASSERT_EQ(grid.cell(4, r), mark) << "row " << r;
    }
    // A read that did not finish opens no write: the rows not read hold no printer data.
    EXPECT_FALSE(w.BtnAWrite.enabled());

    // A new read starts again at the first article.
    markAll();
    ASSERT_TRUE(read->isEnabled());
    read->click();
    ASSERT_TRUE(f->waitUntil([&] { return rowsRead() >= 3; }, 60000)) << u8(f->shownBoxes());
    cancel->click();
    f->pump(500);
    EXPECT_FALSE(f->form.engine.AwaitingReply());
    EXPECT_GE(rowsRead(), 3);

    // Other exchanges run as before.
    ASSERT_TRUE(f->clickAndWait(QStringLiteral("BtnServiceMode")));
    EXPECT_FALSE(f->form.serviceMode.InServiceMode);
    EXPECT_FALSE(w.btnARead.enabled());
    EXPECT_FALSE(w.BtnAWrite.enabled());
    ASSERT_TRUE(f->clickAndWait(QStringLiteral("BtnServiceMode")));
    EXPECT_TRUE(f->form.serviceMode.InServiceMode);
    EXPECT_TRUE(w.btnARead.enabled());
    EXPECT_FALSE(w.BtnAWrite.enabled()) << "entering service mode again needs a new read";
    EXPECT_TRUE(f->dialogs.boxes.empty()) << u8(f->shownBoxes());
    EXPECT_TRUE(f->dialogs.errors.empty()) << u8(f->shownBoxes());
}

// The print button hands over only the named rows, cut to the printed widths, in grid order;
// printing needs neither the printer nor its service mode.
TEST_P(ArticlesE2e, PrintedListHoldsTheNamedRows) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString d(decimal());
    const QString s(separator());
    const QString forty = QStringLiteral("Четрдесет знакова дугачак назив артикла!");
    ASSERT_EQ(forty.size(), 40);
    // The fourth field of the file may be a tax index; the list shows its letter.
    const std::vector<std::pair<Article, QString>> lines{
        {{QStringLiteral("1"), QStringLiteral("Dnevna"),
          QStringLiteral("12") + d + QStringLiteral("5"), TaxLetters()[0]},
         TaxLetters()[0]},
        {{QStringLiteral("2"), QString(), QStringLiteral("99") + d + QStringLiteral("00"),
          TaxLetters()[5]},
         TaxLetters()[5]},
        {{QStringLiteral("3"), QStringLiteral(" "), QStringLiteral("0") + d + QStringLiteral("00"),
          TaxLetters()[3]},
         QStringLiteral("3")},
        {{QStringLiteral("4"), forty, QStringLiteral("1234567") + d + QStringLiteral("89"),
          TaxLetters()[8]},
         QStringLiteral("8")},
        {{QStringLiteral("5"), QString(), QString(), QString()}, QString()},
        {{QStringLiteral("2999"), QStringLiteral("Ђак \"") + s + QStringLiteral("\""),
          QStringLiteral("3") + d + QStringLiteral("05"), TaxLetters()[7]},
         TaxLetters()[7]},
    };
    QByteArray bytes;
    for (const auto& [article, taxField] : lines) {
        bytes += toCp1251(article.number + s + quoted(article.name) + s + article.price + s +
                          taxField + QStringLiteral("\r\n"));
    }
    auto f = start(false);
    ASSERT_TRUE(f);
    // The rows the file does not name keep the start-up contents, without names.
    std::vector<Article> shown;
    for (int r = 1; r <= Rows; ++r) {
        shown.push_back({QString::number(r), QString(), f->w.sgArticles.cell(2, r),
                         f->w.sgArticles.cell(3, r)});
    }
    for (const auto& line : lines) {
        shown[static_cast<size_t>(line.first.number.toInt() - 1)] = line.first;
    }
    load(*f, writeFile(dir, QStringLiteral("lista.csv"), bytes));
    expectGridHolds(*f, shown, "after the load");

    for (int print = 1; print <= 2; ++print) {
        ASSERT_TRUE(f->clickAndWait(QStringLiteral("BitStampa")));
        ASSERT_EQ(f->dialogs.previews.size(), static_cast<size_t>(print));
        expectPrintedList(f->dialogs.previews.back(), shown);
    }
    EXPECT_EQ(f->dialogs.previews.back().rows.size(), 4u);
    EXPECT_EQ(f->dialogs.previews.back().rows[2].name, forty.left(36));
    EXPECT_EQ(f->dialogs.previews.back().rows[3].number, QStringLiteral("2999"));
    EXPECT_EQ(f->dialogs.boxes.size(), 1u) << u8(f->shownBoxes());
    EXPECT_TRUE(f->dialogs.errors.empty()) << u8(f->shownBoxes());
}

// The printer's records as its state file holds them after a simulator on that file ran;
// skips the test for another simulator or a real printer, which keep no such file.
std::optional<PrinterRecords> seededRecords(const QString& state) {
    SimulatorProcess seed({QStringLiteral("--state"), state});
    if (!seed.isOwnSimulator()) {
        return std::nullopt;
    }
    seed.stop();
    QString error;
    auto records = readPrinterRecords(state, error);
    EXPECT_TRUE(records) << u8(error);
    return records;
}

// Every article of `after` is as in `before` but those of `changed`, whose records (the first 38
// bytes) are what a write of the name, price and tax index stores; no count of sales changes.
void expectArticles(const PrinterRecords& before, const PrinterRecords& after,
                    const std::map<int, QByteArray>& changed) {
    for (int n = 1; n <= Rows; ++n) {
        const QByteArray& held = after.articles[size_t(n)];
        const QByteArray& was = before.articles[size_t(n)];
        const auto it = changed.find(n);
        const QByteArray expected =
            it == changed.end() ? was : it->second + was.mid(PrinterRecords::ArticleBytes);
        ASSERT_EQ(held.toHex().toStdString(), expected.toHex().toStdString()) << "article " << n;
    }
}

// A file naming articles 101 and 100 only (in that order) changes just those two in the printer:
// the rows it does not name keep what the read brought, and the write gives them back as held.
TEST_P(ArticlesE2e, SparseFileChangesOnlyTheArticlesItNames) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString state = dir.filePath(QStringLiteral("state.txt"));
    const auto before = seededRecords(state);
    if (!before) {
        GTEST_SKIP() << "needs the project simulator's state file";
    }
    const QString d(decimal());
    const std::vector<Article> sparse{
        {QStringLiteral("101"), QStringLiteral("Sto jedan \"A\""), QStringLiteral("12") + d + "5",
         TaxLetters()[5]},
        {QStringLiteral("100"), QStringLiteral("Сто"), QStringLiteral("0") + d + "99",
         TaxLetters()[8]},
    };
    const QString file = writeArticles(dir, QStringLiteral("retko.csv"), sparse, separator());

    auto f = start(true, {QStringLiteral("--state"), state});
    ASSERT_TRUE(f);
    transfer(*f, "btnARead", ReadDoneText);
    std::vector<Article> expected;
    for (int r = 1; r <= Rows; ++r) {
        const Grid& g = f->w.sgArticles;
        expected.push_back({g.cell(0, r), g.cell(1, r), g.cell(2, r), g.cell(3, r)});
    }
    expected[99] = sparse[1];
    expected[100] = sparse[0];
    load(*f, file);
    expectGridHolds(*f, expected, "after the load");
    transfer(*f, "BtnAWrite", WriteDoneText);

    f->simulator.stop();
    QString error;
    const auto after = readPrinterRecords(state, error);
    ASSERT_TRUE(after) << u8(error);
    expectArticles(*before, *after,
                   {{100, articleRecordOf(QStringLiteral("Сто"), 99, 8)},
                    {101, articleRecordOf(QStringLiteral("Sto jedan \"A\""), 1250, 5)}});
}

// After a write the first row is the current one again, while the editor fields still show the
// row clicked before it: "Ispravka" puts them back into that row, never into the first.
TEST_P(ArticlesE2e, CorrectionAfterAWriteChangesTheRowTheFieldsShow) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString state = dir.filePath(QStringLiteral("state.txt"));
    const auto before = seededRecords(state);
    if (!before) {
        GTEST_SKIP() << "needs the project simulator's state file";
    }
    auto f = start(true, {QStringLiteral("--state"), state});
    ASSERT_TRUE(f);
    MainWindowState& w = f->w;
    Grid& grid = w.sgArticles;
    transfer(*f, "btnARead", ReadDoneText);
    const QStringList rowOne{grid.cell(1, 1), grid.cell(2, 1), grid.cell(3, 1)};
    const QStringList rowFive{grid.cell(1, 5), grid.cell(2, 5), grid.cell(3, 5)};
    ASSERT_NE(rowOne, rowFive) << "the rows must differ for the test to tell them apart";

    clickCell(*f, 2, 5);
    ASSERT_EQ(grid.selectedRow(), 5);
    ASSERT_EQ(u8(w.edtArticleName.text()), u8(rowFive[0]));
    transfer(*f, "BtnAWrite", WriteDoneText);
    EXPECT_EQ(u8(w.edtArticleName.text()), u8(rowFive[0]));

    auto* nameEdit = qobject_cast<QLineEdit*>(f->window.control(QStringLiteral("edtArticleName")));
    ASSERT_NE(nameEdit, nullptr);
    const QString name = QStringLiteral("Ispravljen peti");
    nameEdit->selectAll();
    typeText(nameEdit, name);
    ASSERT_EQ(u8(w.edtArticleName.text()), u8(name));
    ASSERT_TRUE(f->clickAndWait(QStringLiteral("BtnACor")));
    EXPECT_TRUE(f->dialogs.boxes.empty()) << u8(f->shownBoxes());
    EXPECT_EQ(u8(grid.cell(1, 5)), u8(name));
    // The price is stored in its shortest form, the same amount.
    EXPECT_EQ(articlePriceHundredths(grid.cell(2, 5), decimal()),
              articlePriceHundredths(rowFive[1], decimal()));
    EXPECT_EQ(grid.cell(3, 5), rowFive[2]);
    EXPECT_EQ((QStringList{grid.cell(1, 1), grid.cell(2, 1), grid.cell(3, 1)}), rowOne);
    EXPECT_EQ(grid.selectedRow(), 5) << "the row changed is the current one";
    expectViewShows(*f, 5);

    // Written again, the printer holds the corrected fifth article and the first as it was.
    transfer(*f, "BtnAWrite", WriteDoneText);
    f->simulator.stop();
    QString error;
    const auto after = readPrinterRecords(state, error);
    ASSERT_TRUE(after) << u8(error);
    const QByteArray& fifth = before->articles[5];
    QByteArray corrected = articleRecordOf(name, 0, 0);
    corrected.replace(32, PrinterRecords::ArticleBytes - 32,
                      fifth.mid(32, PrinterRecords::ArticleBytes - 32));
    expectArticles(*before, *after, {{5, corrected}});
}

INSTANTIATE_TEST_SUITE_P(Articles, ArticlesE2e, ::testing::Values(Locale::Comma, Locale::Point),
                         localeName);

}  // namespace
}  // namespace tarvik::testing
