// Every write is read back and compared with what was asked at the click, against a printer that
// acknowledges one write of the chain but does not store it, or that leads a logo write past a
// chunk. The window names what the printer does not hold, keeps what was asked, and a second
// "Upis u kasu" writes it again; afterwards the printer's saved records are what was asked.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTabWidget>
#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "link/encodings.h"
#include "link/messages.h"
#include "tests/e2e_support/faulty_printer_test.h"
#include "tests/e2e_support/record_views.h"

namespace tarvik::testing {
namespace {

// Runs logo, company, tax, article and conductor writes from the window against a simulated
// printer with a fault, and checks the window and the printer's saved records afterwards. Each
// parameter case carries the simulator options for its fault, which the fixture passes on when it
// starts the printer. A test body first reads from the printer, changes what is shown, then
// writes, expecting an error box where the fault strikes and success on the repeat. The fixtures
// share the recorded status texts and the list of boxes, so helpers clear the one and count the
// other around a click. Reading the records through printerRecords stops the printer, so it comes
// last.
std::string u8(const QString& text) {
    return text.toStdString();
}

constexpr int ChainMs = 120000;
// Twice the usual limit, because this chain goes through every article.
constexpr int ArticleChainMs = 240000;
// The success text of the article and conductor writes; the company, logo and tax writes report
// WriteDoneText instead.
const QString DataWrittenText = QStringLiteral("Podaci uspesno upisani");

// Selects which body the parameterized test runs for a case.
enum class Record { Company, Logo, Tax, Articles, Conductors };

struct ForgetCase {
    const char* name;
    Record record;
    // Each entry becomes one command line argument, so an option and its value take two entries.
    std::vector<const char*> simulator;  // which writes the printer forgets
    QString box;                         // what the first write says
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const ForgetCase& c, std::ostream* out) {
    *out << c.name;
}

// The box text is compared whole, so the wording and the joining of several numbers are checked
// too. A case that forgets several writes repeats the option for each, and its single box lists
// them together, as in "Artikli 9, 12 i 300".
const ForgetCase Cases[] = {
    {"CompanyLine5",
     Record::Company,
     {"--forget-write", "35:5"},
     QStringLiteral("Linija 5 nije upisana u kasu.")},
    {"LogoChunk4",
     Record::Logo,
     {"--forget-write", "d3"},
     QStringLiteral("Logo nije upisan u kasu (razlikuje se deo 4 od 16).")},
    {"LogoFlag",
     Record::Logo,
     {"--forget-write", "50"},
     QStringLiteral("Oznaka stampanja loga nije upisana u kasu.")},
    {"TaxRecord",
     Record::Tax,
     {"--forget-write", "75"},
     QStringLiteral("Poreske stope nisu upisane u kasu; razlikuje se: stopa %1.")
         .arg(TaxLetters()[0])},
    {"Article300",
     Record::Articles,
     {"--forget-write", "85:300"},
     QStringLiteral("Artikal 300 nije upisan u kasu.")},
    {"Articles9And12And300",
     Record::Articles,
     {"--forget-write", "85:9", "--forget-write", "85:12", "--forget-write", "85:300"},
     QStringLiteral("Artikli 9, 12 i 300 nisu upisani u kasu.")},
    {"Conductor3",
     Record::Conductors,
     {"--forget-write", "95:3"},
     QStringLiteral("Kondukter 3 nije upisan u kasu.")},
    {"Conductors3And5",
     Record::Conductors,
     {"--forget-write", "95:3", "--forget-write", "95:5"},
     QStringLiteral("Kondukteri 3 i 5 nisu upisani u kasu.")},
};

class ForgetfulPrinterE2e : public FaultyPrinterTest<ForgetCase> {
  protected:
    // When startPrinter skips or fails fatally here, GoogleTest does not run the test body, so the
    // bodies can use f_ without a null check.
    void SetUp() override { startPrinter(); }

    void showSheet(int index) {
        // The cast gives null both for a missing control and for one of another type, so the
        // assertion covers both.
        auto* tabs = qobject_cast<QTabWidget*>(f_->window.control(QStringLiteral("page")));
        ASSERT_NE(tabs, nullptr);
        tabs->setCurrentIndex(index);
        // Gives the window a moment to handle the events of the sheet change before a button on it
        // is clicked.
        f_->pump(20);
    }

    void read(const char* button, int timeoutMs = ChainMs) {
        // Without clearing, the done text of an earlier read would satisfy the check below.
        status_->clear();
        ASSERT_TRUE(f_->clickAndWait(QString::fromLatin1(button), timeoutMs)) << button;
        ASSERT_TRUE(status_->contains(ReadDoneText)) << button << ": " << u8(f_->shownBoxes());
    }

    // The first write names what the printer does not hold and says no success; the second
    // writes the same again and succeeds.
    void writeTwice(const char* button, const QString& doneText,
                    const std::function<void()>& keptAsAsked, int timeoutMs = ChainMs) {
        const ForgetCase& c = GetParam();
        status_->clear();
        // Counted before the click, so that the first write must add exactly one box and the
        // second, compared with the same boxes + 1, none.
        const size_t boxes = f_->dialogs.boxes.size();
        ASSERT_TRUE(f_->clickAndWait(QString::fromLatin1(button), timeoutMs)) << button;
        ASSERT_EQ(f_->dialogs.boxes.size(), boxes + 1) << u8(f_->shownBoxes());
        EXPECT_EQ(u8(f_->dialogs.boxes.back().caption), u8(ErrorCaption));
        EXPECT_EQ(u8(f_->dialogs.boxes.back().text), u8(c.box));
        EXPECT_FALSE(status_->contains(doneText)) << u8(status_->join(u'|'));
        EXPECT_TRUE(f_->w.page.enabled());
        // The refused write must not have put the printer's old values back over what was entered.
        keptAsAsked();

        // Drops the first write's texts, so the success found below can come only from the second
        // click.
        status_->clear();
        QAbstractButton* again = this->button(button);
        ASSERT_TRUE(again != nullptr && again->isEnabled()) << button << " is closed";
        ASSERT_TRUE(f_->clickAndWait(QString::fromLatin1(button), timeoutMs)) << button;
        EXPECT_EQ(f_->dialogs.boxes.size(), boxes + 1) << u8(f_->shownBoxes());
        EXPECT_TRUE(status_->contains(doneText)) << u8(status_->join(u'|'));
        keptAsAsked();
    }

    void companyLines();
    void logo();
    void taxRecord();
    void articles();
    void conductors();
};

void ForgetfulPrinterE2e::companyLines() {
    read("btnCompanyRead");
    Grid& g = f_->w.names;
    // One entry more than there are lines: index 0 stays unused and the index equals the grid row.
    std::array<Row, 21> asked;
    for (int r = 1; r <= 20; ++r) {
        const QString one = QStringLiteral("1");
        const QString zero = QStringLiteral("0");
        // The flags follow the row number, so neighbouring rows differ: row 3 gets 1, 1, 0, 1 and
        // row 6 gets 0, 1, 0, 1.
        asked[size_t(r)] = {QStringLiteral("Linija %1 provereno").arg(r), r % 2 ? one : zero,
                            r % 3 ? zero : one, zero, one};
        for (int c = 1; c <= 5; ++c) {
            // Grid columns 1 to 5 take entries 0 to 4 of the row, hence c - 1.
            g.userEdit(c, r, asked[size_t(r)][c - 1]);
        }
    }
    writeTwice("btnCompanyWrite", WriteDoneText, [&] {
        for (int r = 1; r <= 20; ++r) {
            EXPECT_EQ(describe(companyRowShown(g, r)), describe(asked[size_t(r)])) << "row " << r;
        }
    });
    // Taken only after both writes, since it stops the printer.
    const PrinterRecords held = printerRecords();
    for (int r = 1; r <= 20; ++r) {
        EXPECT_EQ(held.company[size_t(r)].toHex(), companyRecordOf(asked[size_t(r)]).toHex())
            << "line " << r;
    }
}

void ForgetfulPrinterE2e::logo() {
    read("BtnLogoRead");
    // Every dot the other way round, and the print flag too: nothing is as the printer holds it.
    LogoBitmap asked = f_->w.imgGraphLogo.dots();
    for (int n = 0; n < 16; ++n) {
        LogoChunk chunk = asked.chunk(n);
        for (uint8_t& byte : chunk) {
            // The complement is computed as an int, so the cast keeps only the low byte: 0x0F
            // becomes 0xF0.
            byte = static_cast<uint8_t>(~byte);
        }
        asked.setChunk(n, chunk);
    }
    f_->w.imgGraphLogo.setDots(asked);
    auto* box = qobject_cast<QCheckBox*>(f_->window.control(QStringLiteral("chbLogo")));
    ASSERT_NE(box, nullptr);
    box->click();
    // Read after the click, so it is the flag being asked for, not the one the printer held.
    const bool printed = box->isChecked();
    writeTwice("BtnLogoWrite", WriteDoneText, [&] {
        EXPECT_EQ(f_->w.imgGraphLogo.dots(), asked);
        EXPECT_EQ(box->isChecked(), printed);
    });
    const PrinterRecords held = printerRecords();
    for (int n = 0; n < 16; ++n) {
        const LogoChunk chunk = asked.chunk(n);
        EXPECT_EQ(
            held.logoChunks[size_t(n)].toHex(),
            QByteArray(reinterpret_cast<const char*>(chunk.data()), int(chunk.size())).toHex())
            << "chunk " << n;
    }
    // The saved record holds the flag as 0xCC for a checked box and 0x33 for a cleared one.
    EXPECT_EQ(held.logoFlag, printed ? 0xCC : 0x33);
}

void ForgetfulPrinterE2e::taxRecord() {
    showSheet(1);
    read("btnTGRead");
    Grid& rates = f_->w.sgTaxGroups;
    // Picks a rate other than the one just read. Writing the same value would leave nothing for
    // the comparison to find when the printer forgets the write.
    const QString asked =
        rates.cell(1, 1) == QStringLiteral("3") ? QStringLiteral("4") : QStringLiteral("3");
    rates.userEdit(1, 1, asked);
    writeTwice("btnTGWrite", WriteDoneText, [&] { EXPECT_EQ(u8(rates.cell(1, 1)), u8(asked)); });
    const PrinterRecords held = printerRecords();
    ASSERT_GE(held.tax.size(), 2);
    // The record holds the rate in hundredths, so "3" is expected as 300.
    EXPECT_EQ(le16(held.tax, 0), asked.toUInt() * 100);
}

void ForgetfulPrinterE2e::articles() {
    showSheet(1);
    read("btnARead", ArticleChainMs);
    Grid& g = f_->w.sgArticles;
    // Gives prices from 1 to 100000, never zero: article 300 gets 300 * 13 + 1 = 3901.
    const auto price = [](int r) { return quint32(r) * 13 % 100000 + 1; };
    for (int r = 1; r <= PrinterRecords::Articles; ++r) {
        g.setCell(1, r, QStringLiteral("Provera %1").arg(r));
        g.setCell(2, r, priceText(price(r)));
        // The tax letter cycles through nine indexes; article 300 takes index 3. The check after
        // each write leaves this column out, and the saved records cover it through r % 9.
        g.setCell(3, r, TaxLetters()[size_t(r % 9)]);
    }
    writeTwice(
        "BtnAWrite", DataWrittenText,
        [&] {
            for (int r = 1; r <= PrinterRecords::Articles; ++r) {
                // A fatal assertion leaves the lambda at the first wrong row, instead of reporting
                // every article.
                ASSERT_EQ(u8(g.cell(1, r)), u8(QStringLiteral("Provera %1").arg(r))) << r;
                ASSERT_EQ(u8(g.cell(2, r)), u8(priceText(price(r)))) << r;
            }
        },
        ArticleChainMs);
    const PrinterRecords held = printerRecords();
    for (int r = 1; r <= PrinterRecords::Articles; ++r) {
        // Only the first ArticleBytes of the saved record are compared; whatever follows them is
        // not part of what was asked.
        ASSERT_EQ(held.articles[size_t(r)].left(PrinterRecords::ArticleBytes).toHex(),
                  articleRecordOf(QStringLiteral("Provera %1").arg(r), price(r), r % 9).toHex())
            << "article " << r;
    }
}

void ForgetfulPrinterE2e::conductors() {
    showSheet(1);
    read("btnORead");
    std::array<Row, 10> asked;
    for (int n = 1; n <= 9; ++n) {
        // The second value runs from 3111 for conductor 1 to 11999 for conductor 9, so no two
        // conductors share one.
        asked[size_t(n)] = {QStringLiteral("Provereni %1").arg(n),
                            QString::number(2000 + 1111 * n)};
        // Conductors are numbered from 1 but the edit arrays start at 0.
        f_->w.edtOp[size_t(n - 1)].userEdit(asked[size_t(n)][0]);
        f_->w.edtOpass[size_t(n - 1)].userEdit(asked[size_t(n)][1]);
    }
    writeTwice("btnOWrite", DataWrittenText, [&] {
        for (int n = 1; n <= 9; ++n) {
            EXPECT_EQ(describe(conductorRowShown(f_->w, n)), describe(asked[size_t(n)]));
        }
    });
    const PrinterRecords held = printerRecords();
    for (int n = 1; n <= 9; ++n) {
        EXPECT_EQ(describe(conductorRow(held.conductors[size_t(n)])), describe(asked[size_t(n)]))
            << "conductor " << n;
    }
}

TEST_P(ForgetfulPrinterE2e, SecondWriteStoresWhatTheFirstDidNot) {
    // There is no default branch, so a compiler that checks enum switches can point out a new
    // Record left without a body.
    switch (GetParam().record) {
        case Record::Company:
            companyLines();
            break;
        case Record::Logo:
            logo();
            break;
        case Record::Tax:
            taxRecord();
            break;
        case Record::Articles:
            articles();
            break;
        case Record::Conductors:
            conductors();
            break;
    }
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Writes, ForgetfulPrinterE2e, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A printer that leads the second logo write past one chunk: the window never sends it and the
// printer keeps the first write's chunk there, which the chunks an earlier write sent would
// match; only the picture asked at the click tells them apart.
struct LeadCase {
    const char* name;
    int chunk;  // the chunk the second write is led past, counted from 0
    // Has the same name as in ForgetCase because startPrinter reads this field from whichever case
    // type it is given.
    std::vector<const char*> simulator;
};

void PrintTo(const LeadCase& c, std::ostream* out) {
    *out << c.name;
}

// The number before "@" must agree with the chunk field, from which the test works out the
// expected box and records.
const LeadCase LeadCases[] = {
    {"Chunk5", 5, {"--lead-past-chunk", "5@2x1"}},
    {"LastChunk", 15, {"--lead-past-chunk", "15@2x1"}},
};

QByteArray hexOf(const LogoChunk& chunk) {
    // Hex keeps a failed comparison readable; the array copies the chunk's bytes.
    return QByteArray(reinterpret_cast<const char*>(chunk.data()), int(chunk.size())).toHex();
}

// Every byte of the picture changed by the mask.
LogoBitmap masked(LogoBitmap picture, uint8_t mask) {
    // The picture is a by-value copy, so the caller's stays unchanged and one picture can be
    // derived from another.
    for (int n = 0; n < 16; ++n) {
        LogoChunk chunk = picture.chunk(n);
        for (uint8_t& byte : chunk) {
            byte = static_cast<uint8_t>(byte ^ mask);
        }
        // The loop above changes a local chunk, which has no effect on the picture until it is set
        // back.
        picture.setChunk(n, chunk);
    }
    return picture;
}

class LeadingPrinterE2e : public FaultyPrinterTest<LeadCase> {
  protected:
    void SetUp() override { startPrinter(); }

    void clickExpecting(const char* button, const QString& status) {
        status_->clear();
        ASSERT_TRUE(f_->clickAndWait(QString::fromLatin1(button), ChainMs)) << button;
        ASSERT_TRUE(status_->contains(status)) << button << ": " << u8(status_->join(u'|'));
    }

    // Writes the picture: with no failure expected the write succeeds without a box, else the
    // box names it and no success is shown.
    void writeLogo(const LogoBitmap& picture, const QString& failure = {}) {
        f_->w.imgGraphLogo.setDots(picture);
        status_->clear();
        // Comparing with this count ignores boxes from earlier steps of the same test.
        const size_t boxes = f_->dialogs.boxes.size();
        ASSERT_TRUE(f_->clickAndWait(QStringLiteral("BtnLogoWrite"), ChainMs));
        if (failure.isEmpty()) {
            EXPECT_EQ(f_->dialogs.boxes.size(), boxes) << u8(f_->shownBoxes());
            EXPECT_TRUE(status_->contains(WriteDoneText)) << u8(status_->join(u'|'));
            return;
        }
        ASSERT_EQ(f_->dialogs.boxes.size(), boxes + 1) << u8(f_->shownBoxes());
        EXPECT_EQ(u8(f_->dialogs.boxes.back().caption), u8(ErrorCaption));
        EXPECT_EQ(u8(f_->dialogs.boxes.back().text), u8(failure));
        EXPECT_FALSE(status_->contains(WriteDoneText)) << u8(status_->join(u'|'));
    }
};

TEST_P(LeadingPrinterE2e, ChunkLedPastIsNamedAndWrittenAgain) {
    const int led = GetParam().chunk;
    // A fatal assertion inside a helper returns only from that helper; this wrapper ends the test
    // as well.
    ASSERT_NO_FATAL_FAILURE(clickExpecting("BtnLogoRead", ReadDoneText));
    const LogoBitmap first = masked(f_->w.imgGraphLogo.dots(), 0xFF);
    // The three pictures differ in every byte: where the printer held 0x00, the first has 0xFF and
    // the second 0xA5. Any chunk therefore shows which write it came from.
    const LogoBitmap asked = masked(first, 0x5A);
    auto* box = qobject_cast<QCheckBox*>(f_->window.control(QStringLiteral("chbLogo")));
    ASSERT_NE(box, nullptr);
    // Clicked once before both writes, so they ask for the same flag and only the picture differs
    // between them.
    box->click();
    const bool printed = box->isChecked();
    ASSERT_NO_FATAL_FAILURE(writeLogo(first));
    // The box counts chunks from 1: chunk 5 is reported as "deo 6 od 16" and chunk 15 as "deo 16
    // od 16".
    ASSERT_NO_FATAL_FAILURE(writeLogo(
        asked,
        QStringLiteral("Logo nije upisan u kasu (razlikuje se deo %1 od 16).").arg(led + 1)));
    EXPECT_EQ(f_->w.imgGraphLogo.dots(), asked);
    EXPECT_EQ(box->isChecked(), printed);

    // Leaving service mode saves the printer's records: the picture asked, but for the chunk led
    // past, which holds the first picture's.
    ASSERT_TRUE(f_->clickAndWait(QStringLiteral("BtnServiceMode"), 30000));
    ASSERT_FALSE(f_->form.serviceMode.InServiceMode);
    QString error;
    // Reads the state file directly, because printerRecords would stop the printer and the test
    // still needs it.
    const auto held = readPrinterRecords(statePath_, error);
    ASSERT_TRUE(held) << error.toStdString();
    for (int n = 0; n < 16; ++n) {
        EXPECT_EQ(held->logoChunks[size_t(n)].toHex(), hexOf((n == led ? first : asked).chunk(n)))
            << "chunk " << n;
    }
    EXPECT_EQ(held->logoFlag, printed ? 0xCC : 0x33);

    // In service mode again a read shows the same; the picture asked, written again, is stored.
    ASSERT_TRUE(f_->clickAndWait(QStringLiteral("BtnServiceMode"), 30000));
    ASSERT_TRUE(f_->form.serviceMode.InServiceMode) << u8(f_->shownBoxes());
    ASSERT_NO_FATAL_FAILURE(clickExpecting("BtnLogoRead", ReadDoneText));
    for (int n = 0; n < 16; ++n) {
        EXPECT_EQ(hexOf(f_->w.imgGraphLogo.dots().chunk(n)),
                  hexOf((n == led ? first : asked).chunk(n)))
            << "chunk " << n;
    }
    // No failure is passed, so this write must succeed without a box.
    ASSERT_NO_FATAL_FAILURE(writeLogo(asked));
    // The session is over here, so the printer can be stopped; now every chunk, the one led past
    // included, must come from the second picture.
    const PrinterRecords saved = printerRecords();
    for (int n = 0; n < 16; ++n) {
        EXPECT_EQ(saved.logoChunks[size_t(n)].toHex(), hexOf(asked.chunk(n))) << "chunk " << n;
    }
    EXPECT_EQ(saved.logoFlag, printed ? 0xCC : 0x33);
}

INSTANTIATE_TEST_SUITE_P(Writes, LeadingPrinterE2e, ::testing::ValuesIn(LeadCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvik::testing
