// The window against a printer that is switched off and on behind its back (it leaves service
// mode and then answers nothing, refuses everything, or answers everything), against a port
// closed in the middle of a transfer, and against an article write stopped by a price that does
// not convert. Each ends with the printer's saved records compared with what the window shows
// or was asked to write.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTabWidget>
#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include "link/messages.h"
#include "tests/e2e_support/e2e_fixture.h"
#include "tests/e2e_support/faulty_printer_test.h"
#include "tests/e2e_support/printer_records.h"
#include "tests/e2e_support/record_views.h"

namespace tarvik::testing {
namespace {

// The reply timer gives up 20 s after the first send; a box comes within a few seconds more.
constexpr int GiveUpMs = 30000;
constexpr int ChainMs = 120000;
const QString TryAgainText = QStringLiteral("Pokusajte ponovo!!!");
const QString NoReplyText =
    QStringLiteral("Nema odziva sa komunikacionog porta.Molimo proverite prikljucke.");
const QString LeaveRequest = QStringLiteral("5f10000d");

enum class Scenario {
    SilentAfterRestart,      // switched off and on while idle; then answers only entering
    RefusingAfterRestart,    // switched off and on mid-read; then refuses every record request
    AnsweringAfterRestart,   // answers everything, also outside service mode; the port is closed
    PortClosedMidRead,       // the port closed while an answer is on its way, then opened again
    BadPriceThenWholeWrite,  // an article write stopped at a price, then a whole write
};

struct RestartCase {
    const char* name;
    Scenario scenario;
    std::vector<const char*> simulator;
};

void PrintTo(const RestartCase& c, std::ostream* out) {
    *out << c.name;
}

std::string caseName(const ::testing::TestParamInfo<RestartCase>& info) {
    return info.param.name;
}

// Request 1 enters service mode; a company read asks for line n with request 1 + n.
const RestartCase Cases[] = {
    {"SilentAfterRestart", Scenario::SilentAfterRestart, {}},
    {"RefusingAfterRestart",
     Scenario::RefusingAfterRestart,
     {"--outside-service-mode", "refuse", "--restart-at", "10"}},
    {"AnsweringAfterRestart", Scenario::AnsweringAfterRestart, {"--serve-outside-service-mode"}},
    {"PortClosedMidRead",
     Scenario::PortClosedMidRead,
     {"--pause-request", "30:5", "--pause-ms", "2000"}},
    {"BadPriceThenWholeWrite", Scenario::BadPriceThenWholeWrite, {}},
};

constexpr int BadRow = 2500;

// The scenarios below drive the test through these members.
class RestartedPrinterE2e : public FaultyPrinterTest<RestartCase> {
  public:
    using FaultyPrinterTest::button;
    using FaultyPrinterTest::printerRecords;

    // Presses the button and waits until a box is shown or the chain has ended.
    void press(const char* name, int timeoutMs = ChainMs) {
        QAbstractButton* b = button(name);
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isEnabled()) << name << " is disabled; boxes:\n"
                                    << f_->shownBoxes().toStdString();
        boxesBefore_ = f_->dialogs.boxes.size();
        status_->clear();
        b->click();
        f_->waitUntil([&] { return f_->dialogs.boxes.size() > boxesBefore_; }, 300);
        if (f_->dialogs.boxes.size() == boxesBefore_) {
            ASSERT_TRUE(f_->waitUntil(
                [&] {
                    return f_->dialogs.boxes.size() > boxesBefore_ ||
                           !f_->form.engine.AwaitingReply();
                },
                timeoutMs));
            f_->waitIdle(timeoutMs);
        }
        f_->pump(200);
    }
    // The box the last press showed, empty when none.
    QString newBox() const {
        return f_->dialogs.boxes.size() > boxesBefore_ ? f_->dialogs.boxes.back().text : QString();
    }
    bool saidStatus(const QString& text) const { return status_->contains(text); }

    void expectOutsideServiceMode() {
        EXPECT_FALSE(f_->form.serviceMode.InServiceMode);
        EXPECT_EQ(f_->w.BtnServiceMode.caption(), QStringLiteral("Ulaz u servisni rezim"));
        EXPECT_FALSE(f_->w.btnCompanyRead.enabled());
        EXPECT_FALSE(f_->w.btnCompanyWrite.enabled());
        EXPECT_FALSE(f_->w.BtnAWrite.enabled());
    }
    // Enters service mode again and reads the company lines: the grid shows what the printer
    // holds.
    void enterAndReadAgain() {
        press("BtnServiceMode", GiveUpMs);
        ASSERT_TRUE(f_->form.serviceMode.InServiceMode) << f_->shownBoxes().toStdString();
        press("btnCompanyRead");
        EXPECT_TRUE(saidStatus(ReadDoneText)) << f_->shownBoxes().toStdString();
        const PrinterRecords held = printerRecords();
        for (int r = 1; r <= 20; ++r) {
            EXPECT_EQ(describe(companyRowShown(f_->w.names, r)),
                      describe(companyRow(held.company[size_t(r)])))
                << "line " << r;
        }
    }
    int leaveRequestsLogged() const {
        int leaves = 0;
        for (const LoggedRequest& r : requestsReceived(logPath_)) {
            leaves += r.frame.toHex() == LeaveRequest.toLatin1() ? 1 : 0;
        }
        return leaves;
    }

    size_t boxesBefore_ = 0;
};

// Switched off and on while the window is idle: the first read is given up; the next goes
// behind a barrier, which the printer does not answer either, and the window says the printer
// may have been restarted and is outside service mode.
void silentAfterRestart(RestartedPrinterE2e& t, E2eFixture& f) {
    t.press("btnCompanyRead");
    ASSERT_TRUE(f.simulator.signal(SIGUSR2));
    f.pump(300);
    t.press("btnCompanyRead", GiveUpMs);
    EXPECT_EQ(t.newBox(), NoReplyText);
    t.press("btnCompanyRead", GiveUpMs);
    EXPECT_EQ(t.newBox(), PrinterRestartedText);
    t.expectOutsideServiceMode();
    EXPECT_TRUE(f.w.BtnServiceMode.enabled());
}

// Restarted at line 9 of a read, the printer then refuses every record request: the re-sent
// request and the barrier behind it are both answered by the refusal, each with its box and
// without another send; leaving and entering service mode again works.
void refusingAfterRestart(RestartedPrinterE2e& t, E2eFixture& f, const QString& logPath) {
    t.press("btnCompanyRead", GiveUpMs);
    EXPECT_EQ(t.newBox(), TryAgainText);
    const size_t requestsBefore = requestsReceived(logPath).size();
    t.press("btnCompanyRead", GiveUpMs);
    EXPECT_EQ(t.newBox(), TryAgainText);
    f.pump(6000);
    EXPECT_EQ(requestsReceived(logPath).size(), requestsBefore + 1)
        << "the refused barrier is not sent again, nor the request behind it";
    t.press("BtnServiceMode", GiveUpMs);
    EXPECT_FALSE(f.form.serviceMode.InServiceMode) << f.shownBoxes().toStdString();
}

// Closing the port takes the printer and the window out of service mode: after the port opens
// again, nothing can be written before service mode is entered again.
void answeringAfterRestart(RestartedPrinterE2e& t, E2eFixture& f) {
    t.press("btnCompanyRead");
    EXPECT_TRUE(f.w.btnCompanyWrite.enabled());
    t.press("BtnCom");
    ASSERT_TRUE(f.simulator.signal(SIGUSR2));
    t.press("BtnCom");
    ASSERT_TRUE(f.port.isOpen());
    t.expectOutsideServiceMode();
    EXPECT_EQ(t.leaveRequestsLogged(), 1);
}

// The answer to line 5 is held back; the port is closed meanwhile and opened again, so the
// answer arrives on the new connection and must answer nothing there.
void portClosedMidRead(RestartedPrinterE2e& t, E2eFixture& f) {
    QAbstractButton* read = t.button("btnCompanyRead");
    ASSERT_NE(read, nullptr);
    read->click();
    ASSERT_TRUE(f.waitUntil(
        [&] { return f.w.PBar.position() == 0 && !f.w.names.cell(1, 4).isEmpty(); }, 10000));
    f.pump(500);
    t.press("BtnCom");
    EXPECT_FALSE(f.form.engine.AwaitingReply());
    t.press("BtnCom");
    t.expectOutsideServiceMode();
    EXPECT_TRUE(f.dialogs.boxes.empty()) << f.shownBoxes().toStdString();
    f.pump(2500);
}

// A price that does not convert stops a write at its row; the answer that led there must not
// lead the next write, which sends every row and leaves the printer holding all of them.
void badPriceThenWholeWrite(RestartedPrinterE2e& t, E2eFixture& f) {
    t.press("btnARead", 240000);
    Grid& g = f.w.sgArticles;
    for (int r = 2; r < BadRow; ++r) {
        g.setCell(1, r, QStringLiteral("Prva %1").arg(r));
    }
    g.setCell(2, BadRow, QStringLiteral("1.200,00"));
    t.press("BtnAWrite", 240000);
    ASSERT_FALSE(f.dialogs.errors.empty()) << "the price does not convert";
    for (int r = 2; r <= PrinterRecords::Articles; ++r) {
        g.setCell(1, r, QStringLiteral("Druga %1").arg(r));
    }
    g.setCell(2, BadRow, QStringLiteral("12,00"));
    t.press("BtnAWrite", 240000);
    EXPECT_EQ(f.dialogs.errors.size(), 1u) << f.shownBoxes().toStdString();
    const PrinterRecords held = t.printerRecords();
    for (int r = 1; r <= PrinterRecords::Articles; ++r) {
        ASSERT_EQ(describe(articleRow(held.articles[size_t(r)])), describe(articleRowShown(g, r)))
            << "article " << r;
    }
}

}  // namespace

TEST_P(RestartedPrinterE2e, WindowMeetsThePrinterWhereItIs) {
    startPrinter();
    if (!started()) {
        return;
    }
    switch (GetParam().scenario) {
        case Scenario::SilentAfterRestart:
            silentAfterRestart(*this, *f_);
            break;
        case Scenario::RefusingAfterRestart:
            refusingAfterRestart(*this, *f_, logPath_);
            break;
        case Scenario::AnsweringAfterRestart:
            answeringAfterRestart(*this, *f_);
            break;
        case Scenario::PortClosedMidRead:
            portClosedMidRead(*this, *f_);
            break;
        case Scenario::BadPriceThenWholeWrite:
            badPriceThenWholeWrite(*this, *f_);
            return;
    }
    if (HasFatalFailure()) {
        return;
    }
    enterAndReadAgain();
}

INSTANTIATE_TEST_SUITE_P(Printers, RestartedPrinterE2e, ::testing::ValuesIn(Cases), caseName);

}  // namespace tarvik::testing
