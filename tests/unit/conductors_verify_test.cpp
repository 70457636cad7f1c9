// The conductors' write is read back and compared with what the click asked for.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "link/messages.h"
#include "records/conductors.h"
#include "tests/support/form_fixture.h"
#include "tests/support/reply_queue.h"

namespace tarvik::testing {
namespace {

const QString Done = QStringLiteral("Podaci uspesno upisani");

// The 38-byte conductor record: number, 33 name bytes, 4 password bytes.
QByteArray record(int number, const QByteArray& name, std::array<uint8_t, 4> password) {
    QByteArray r(38, '\0');
    r[0] = char(number);
    r.replace(1, name.size(), name);
    r.resize(38);
    for (int i = 0; i < 4; ++i) {
        r[34 + i] = char(password[size_t(i)]);
    }
    return r;
}

// A printer on the fake port that keeps the conductors written to it and answers their reads
// with what it holds, and any barrier; each request is answered once the handler that sent it
// returns.
class ConductorPrinter {
  public:
    explicit ConductorPrinter(FormFixture& f) : f_(f) {
        for (int n = 1; n <= 9; ++n) {
            held[size_t(n)] = record(n, "Stari " + QByteArray::number(n), {0x99, 0x99, 0xFF, 0xFF});
        }
        f_.port.onWrite = [this](const QByteArray& req) { answer(req); };
    }
    void run() { pending_.run(); }

    std::array<QByteArray, 10> held;
    // Conductors whose next write is acknowledged but not kept.
    std::set<int> forget;
    // How a held record is answered; an empty answer is none.
    std::function<QByteArray(const QByteArray&)> reply = [](const QByteArray& r) { return r; };
    std::vector<QByteArray> writes;

  private:
    void answer(const QByteArray& req) {
        const auto code = static_cast<uint8_t>(req[1]);
        const int n = static_cast<uint8_t>(req[3]);
        if (code == Code::ReadArticle) {
            pending_.push(FormFixture::articleReadAnswer(req));
        } else if (code == Code::WriteConductor) {
            writes.push_back(req);
            if (forget.erase(n) == 0) {
                held[size_t(n)] = req.mid(3, 38);
            }
            pending_.push(FormFixture::frame(Code::WriteConductor, {uint8_t(n)}));
        } else if (code == Code::ReadConductor && n >= 1 && n <= 9) {
            const QByteArray payload = reply(held[size_t(n)]);
            if (!payload.isEmpty()) {
                pending_.push(FormFixture::frame(Code::ReadConductor, payload));
            }
        }
    }
    FormFixture& f_;
    ReplyQueue pending_{f_.port};
};

// What the edits ask for conductor n.
QByteArray asked(int n) {
    return record(n, "Kondukter " + QByteArray::number(n),
                  {uint8_t(0x10 * n + 2), 0x34, 0xFF, 0xFF});
}

// A form in service mode that has read the printer's conductors, with new ones in the edits,
// and the ends of its transfers.
class ConductorsVerifyTest : public ::testing::Test {
  protected:
    ConductorsVerifyTest() {
        f.enterServiceMode();
        f.w.btnORead.click();
        printer.run();
        for (size_t i = 0; i < 9; ++i) {
            f.w.edtOp[i].setText(QStringLiteral("Kondukter %1").arg(i + 1));
            f.w.edtOpass[i].setText(QString::number(i + 1) + QStringLiteral("234"));
        }
        f.form.engine.transferEnded.connect([this](TransferOutcome o) { outcomes.push_back(o); });
    }
    void expectEditsAsAsked() {
        for (size_t i = 0; i < 9; ++i) {
            EXPECT_EQ(f.w.edtOp[i].text(), QStringLiteral("Kondukter %1").arg(i + 1));
            EXPECT_EQ(f.w.edtOpass[i].text(), QString::number(i + 1) + QStringLiteral("234"));
        }
    }

    FormFixture f;
    ConductorPrinter printer{f};
    std::vector<TransferOutcome> outcomes;
};

struct VerifyCase {
    const char* what;
    std::set<int> forget;
    std::function<QByteArray(const QByteArray&)> reply;
    QString box;  // empty: success
};

class ConductorsVerifyCases : public ConductorsVerifyTest,
                              public ::testing::WithParamInterface<VerifyCase> {};

// Success only when the printer holds all nine as asked; otherwise the box names the conductors
// it does not hold, the edits keep what was asked and a second click writes them again.
TEST_P(ConductorsVerifyCases, ReadBackNamesTheConductorsThePrinterDoesNotHold) {
    const VerifyCase& c = GetParam();
    printer.forget = c.forget;
    printer.reply = c.reply;
    f.w.btnOWrite.click();
    printer.run();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(f.w.page.enabled());
    EXPECT_TRUE(f.w.btnOWrite.enabled());
    expectEditsAsAsked();
    if (c.box.isEmpty()) {
        EXPECT_EQ(outcomes[0], TransferOutcome::Succeeded);
        EXPECT_TRUE(f.dialogs.boxes.empty());
        EXPECT_EQ(f.w.edtStatus.text(), Done);
        return;
    }
    EXPECT_EQ(outcomes[0], TransferOutcome::Failed);
    ASSERT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_EQ(f.dialogs.boxes[0].caption, ErrorCaption);
    EXPECT_EQ(f.dialogs.boxes[0].text, c.box);
    EXPECT_NE(f.w.edtStatus.text(), Done);

    // The printer takes them the second time.
    printer.reply = [](const QByteArray& r) { return r; };
    printer.writes.clear();
    f.dialogs.boxes.clear();
    f.w.btnOWrite.click();
    printer.run();
    ASSERT_EQ(printer.writes.size(), 9u);
    for (int n = 1; n <= 9; ++n) {
        EXPECT_EQ(printer.held[size_t(n)], asked(n)) << "conductor " << n;
    }
    EXPECT_TRUE(f.dialogs.boxes.empty());
    EXPECT_EQ(f.w.edtStatus.text(), Done);
    EXPECT_EQ(outcomes.back(), TransferOutcome::Succeeded);
}

QByteArray heldAsIs(const QByteArray& r) {
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    Printers, ConductorsVerifyCases,
    ::testing::Values(VerifyCase{"all_held", {}, heldAsIs, {}},
                      VerifyCase{"bytes_after_the_name_end_are_no_part_of_it",
                                 {},
                                 [](const QByteArray& r) {
                                     QByteArray padded = r;
                                     for (int i = 1; i < 34; ++i) {
                                         padded[i] = padded[i] == 0 ? 'x' : padded[i];
                                     }
                                     padded[12] = 0;  // "Kondukter n" ends here; junk follows
                                     return padded;
                                 },
                                 {}},
                      VerifyCase{"one_forgotten",
                                 {3},
                                 heldAsIs,
                                 QStringLiteral("Kondukter 3 nije upisan u kasu.")},
                      VerifyCase{"two_forgotten",
                                 {3, 5},
                                 heldAsIs,
                                 QStringLiteral("Kondukteri 3 i 5 nisu upisani u kasu.")},
                      VerifyCase{"a_name_cut_short",
                                 {},
                                 [](const QByteArray& r) {
                                     QByteArray cut = r;
                                     cut[6] = r[0] == 7 ? char(0) : r[6];
                                     return cut;
                                 },
                                 QStringLiteral("Kondukter 7 nije upisan u kasu.")},
                      VerifyCase{"a_password_block_held_otherwise",
                                 {},
                                 [](const QByteArray& r) {
                                     QByteArray other = r;
                                     other[37] = r[0] == 9 ? char(0x0F) : r[37];
                                     return other;
                                 },
                                 QStringLiteral("Kondukter 9 nije upisan u kasu.")},
                      VerifyCase{"a_read_back_too_short_for_its_record",
                                 {},
                                 [](const QByteArray& r) { return r[0] == 2 ? r.left(37) : r; },
                                 QStringLiteral("Kondukter 2 nije upisan u kasu.")}),
    [](const auto& info) { return std::string(info.param.what); });

// The requests and the read-back take the edits as they were at the click, whatever they show
// later.
TEST_F(ConductorsVerifyTest, TheClickDecidesWhatIsWrittenAndCompared) {
    f.w.btnOWrite.click();
    for (size_t i = 0; i < 9; ++i) {
        f.w.edtOp[i].setText(QStringLiteral("Kasnije"));
        f.w.edtOpass[i].setText(QStringLiteral("5555"));
    }
    printer.run();
    ASSERT_EQ(printer.writes.size(), 9u);
    for (int n = 1; n <= 9; ++n) {
        EXPECT_EQ(printer.writes[size_t(n - 1)], FormFixture::frame(0x95, asked(n) + '\0'));
    }
    EXPECT_EQ(f.w.edtStatus.text(), Done);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0], TransferOutcome::Succeeded);
}

// A write whose read-back is not answered is no success: the no-reply box, no success text.
TEST_F(ConductorsVerifyTest, AnUnansweredReadBackIsNoSuccess) {
    printer.reply = [](const QByteArray& r) { return r[0] == 6 ? QByteArray() : r; };
    f.w.btnOWrite.click();
    printer.run();
    f.clock.advance(4 * TransactionEngine::ReplyTimeoutMs);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0], TransferOutcome::NoReply);
    EXPECT_NE(f.w.edtStatus.text(), Done);
    EXPECT_TRUE(f.w.page.enabled());
    expectEditsAsAsked();
}

}  // namespace
}  // namespace tarvik::testing
