// Every kind of record against a printer whose answers come late, twice or not at all: a printer
// busy past the give-up that then answers every send of the given-up request, followed by the
// same transfer again (articles and logo with another file or picture), also after "Prekini";
// a lost first send whose re-send is answered, followed by the next request of the same code;
// acks that carry no line number or line 0, copied while a request is lost; acks that repeat the
// request byte for byte, on a plain and on an echoing line; an echoing line; and a printer asking
// again for the same article.
// Afterwards either the window said it succeeded, the printer's saved records (the simulator's
// state file) hold what was asked and the window shows what the printer holds, or the window
// showed the failure.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "link/cp1251.h"
#include "link/encodings.h"
#include "link/messages.h"
#include "platform/logo_image.h"
#include "tests/e2e_support/e2e_fixture.h"
#include "tests/e2e_support/faulty_printer_test.h"
#include "tests/e2e_support/printer_records.h"
#include "tests/e2e_support/record_views.h"
#include "tests/e2e_support/status_record.h"

namespace tarvik::testing {
namespace {

std::string u8(const QString& text) {
    return text.toStdString();
}

constexpr int ChainMs = 120000;
constexpr int ArticleRows = PrinterRecords::Articles;
// The reply timer gives up 20 s after the first send; a box comes within a few seconds more.
constexpr int GiveUpMs = 30000;
// How long "Prekini" waits after the held-back request reached the printer.
constexpr int CancelAfterMs = 1000;
// The clock runs while the test looks: a read shows it within this many seconds.
constexpr qint64 ClockSlackSeconds = 3;
const QString DataWrittenText = QStringLiteral("Podaci uspesno upisani");
const QString NoReplyText =
    QStringLiteral("Nema odziva sa komunikacionog porta.Molimo proverite prikljucke.");
const QString AskedAgainText = QStringLiteral("Kasa ponovo trazi artikal 5; upis je prekinut.");
const QString LoadedText = QStringLiteral("Podaci uspesno procitani!");
const QString Unread = QStringLiteral("<nije procitano>");

enum class Record {
    CompanyRead,
    CompanyWrite,
    LogoRead,
    LogoWrite,
    ClockRead,
    ClockWrite,
    TaxRead,
    TaxWrite,
    ArticlesRead,
    ArticlesWrite,
    ConductorsRead,
    ConductorsWrite,
    ReportsRead,
    TicketsRead,
    CurrentState,
};

enum class Run {
    Once,         // one transfer on the faulty line
    AfterGiveUp,  // the first transfer meets the busy printer and is given up; then again
    AfterCancel,  // the first transfer is cancelled while the printer is busy; then again
    Twice,        // two transfers; the second is answered at its first send
};

enum class Outcome {
    SuccessOrFailure,  // either is right, as long as it is true
    Success,
    Failure,  // the failure box `failure` must be shown
};

struct LateCase {
    const char* name;
    Record record;
    Run run;
    std::vector<const char*> simulator;  // the printer's and the line's faults
    Outcome outcome = Outcome::SuccessOrFailure;
    // The start of the box a failure shows; any box when empty.
    const char* failure = "";
};

void PrintTo(const LateCase& c, std::ostream* out) {
    *out << c.name;
}

std::string caseName(const ::testing::TestParamInfo<LateCase>& info) {
    return info.param.name;
}

// The reply to request N held back just past the give-up: the re-sends at 5, 10 and 15 s are
// answered after it, all four late.
std::vector<const char*> busyAt(const char* request) {
    return {"--pause-ms", "21000", "--pause-at", request};
}

// Request N lost on the line; its re-send is answered.
std::vector<const char*> lostRequest(const char* request) {
    return {"--drop-every", "1", "--faults-from", request, "--faults-until", request};
}

// Request 1 enters service mode. A write that needs a read first follows a whole clean read:
// company lines are read by requests 2 to 21 and written by 22 to 41, conductors read by 2 to 10
// and written by 11 to 19, clock and tax rates read by 2 and written by 3. Article n is read by
// requests 2n and 2n + 1 and written, from a file loaded after the read, by request 6001 + n;
// logo chunk n by
// 2 + n; daily reports and tickets 10 to 20 by 2 to 12; the current state by 2 and 3.
const LateCase Cases[] = {
    // A printer busy past the give-up, then the same transfer again.
    {"CompanyReadBusy", Record::CompanyRead, Run::AfterGiveUp, busyAt("7")},
    {"CompanyWriteBusy", Record::CompanyWrite, Run::AfterGiveUp, busyAt("27")},
    {"LogoReadBusy", Record::LogoRead, Run::AfterGiveUp, busyAt("8")},
    {"LogoWriteBusy", Record::LogoWrite, Run::AfterGiveUp, busyAt("8")},
    {"ClockReadBusy", Record::ClockRead, Run::AfterGiveUp, busyAt("2")},
    {"ClockWriteBusy", Record::ClockWrite, Run::AfterGiveUp, busyAt("3")},
    {"TaxReadBusy", Record::TaxRead, Run::AfterGiveUp, busyAt("2")},
    {"TaxWriteBusy", Record::TaxWrite, Run::AfterGiveUp, busyAt("3")},
    {"ArticlesReadBusy", Record::ArticlesRead, Run::AfterGiveUp, busyAt("402")},
    {"ArticlesWriteBusy", Record::ArticlesWrite, Run::AfterGiveUp, busyAt("6101")},
    {"ConductorsReadBusy", Record::ConductorsRead, Run::AfterGiveUp, busyAt("5")},
    {"ConductorsWriteBusy", Record::ConductorsWrite, Run::AfterGiveUp, busyAt("15")},
    {"ReportsReadBusy", Record::ReportsRead, Run::AfterGiveUp, busyAt("7")},
    {"TicketsReadBusy", Record::TicketsRead, Run::AfterGiveUp, busyAt("7")},
    {"CurrentStateBusy", Record::CurrentState, Run::AfterGiveUp, busyAt("2")},
    // "Prekini" while the printer is busy, then the same transfer again.
    {"ArticlesReadBusyCancelled", Record::ArticlesRead, Run::AfterCancel, busyAt("402")},
    {"ArticlesWriteBusyCancelled", Record::ArticlesWrite, Run::AfterCancel, busyAt("6101")},
    // A lost first send, its re-send answered, then the next request of the same code.
    {"ClockReadLostFirstSend", Record::ClockRead, Run::Twice, lostRequest("2"), Outcome::Success},
    {"ClockWriteLostFirstSend", Record::ClockWrite, Run::Twice, lostRequest("3"), Outcome::Success},
    {"TaxReadLostFirstSend", Record::TaxRead, Run::Twice, lostRequest("2"), Outcome::Success},
    {"TaxWriteLostFirstSend", Record::TaxWrite, Run::Twice, lostRequest("3"), Outcome::Success},
    {"CurrentStateLostFirstSend", Record::CurrentState, Run::Twice, lostRequest("2"),
     Outcome::Success},
    {"LogoFlagReadLostFirstSend", Record::LogoRead, Run::Twice, lostRequest("18"),
     Outcome::Success},
    // Clock reads (the one before the write and its read-back) answered 4 s late, with the
    // clock as the request came.
    {"ClockWriteReadBackLate",
     Record::ClockWrite,
     Run::Once,
     {"--pause-ms", "4000", "--pause-request", "60x2"},
     Outcome::Success},
    // Company-line replies with 00 where a line number might be.
    {"CompanyReadLineNumberZero",
     Record::CompanyRead,
     Run::Once,
     {"--company-line-number-zero"},
     Outcome::Success},
    {"CompanyWriteLineNumberZero",
     Record::CompanyWrite,
     Run::Once,
     {"--company-line-number-zero"},
     Outcome::Success},
    // Copies of acks that name no record while a request is lost.
    {"CompanyWriteCopiedAckLostLine",
     Record::CompanyWrite,
     Run::Once,
     {"--ack-payload", "none", "--copy-reply", "35:1", "--drop-request", "35:2"},
     Outcome::SuccessOrFailure,
     "Linij"},
    {"LogoWriteCopiedChunkAckLostFlag",
     Record::LogoWrite,
     Run::Once,
     {"--copy-reply", "df", "--drop-request", "50"}},
    // Acks without payload and with a payload naming line 0.
    {"CompanyWriteAcksWithoutPayload",
     Record::CompanyWrite,
     Run::Once,
     {"--ack-payload", "none"},
     Outcome::Success},
    {"CompanyWriteAcksNamingLineZero",
     Record::CompanyWrite,
     Run::Once,
     {"--ack-payload", "zero"},
     Outcome::Success},
    // An echoing line: every request comes back before its answer.
    {"CompanyReadEcho", Record::CompanyRead, Run::Once, {"--echo"}, Outcome::Success},
    {"CompanyWriteEcho", Record::CompanyWrite, Run::Once, {"--echo"}, Outcome::Success},
    {"LogoReadEcho", Record::LogoRead, Run::Once, {"--echo"}, Outcome::Success},
    {"LogoWriteEcho", Record::LogoWrite, Run::Once, {"--echo"}, Outcome::Success},
    {"ClockReadEcho", Record::ClockRead, Run::Once, {"--echo"}, Outcome::Success},
    {"ClockWriteEcho", Record::ClockWrite, Run::Once, {"--echo"}, Outcome::Success},
    {"TaxReadEcho", Record::TaxRead, Run::Once, {"--echo"}, Outcome::Success},
    {"TaxWriteEcho", Record::TaxWrite, Run::Once, {"--echo"}, Outcome::Success},
    {"ArticlesReadEcho", Record::ArticlesRead, Run::Once, {"--echo"}, Outcome::Success},
    {"ArticlesWriteEcho", Record::ArticlesWrite, Run::Once, {"--echo"}, Outcome::Success},
    {"ConductorsReadEcho", Record::ConductorsRead, Run::Once, {"--echo"}, Outcome::Success},
    {"ConductorsWriteEcho", Record::ConductorsWrite, Run::Once, {"--echo"}, Outcome::Success},
    {"ReportsReadEcho", Record::ReportsRead, Run::Once, {"--echo"}, Outcome::Success},
    {"TicketsReadEcho", Record::TicketsRead, Run::Once, {"--echo"}, Outcome::Success},
    {"CurrentStateEcho", Record::CurrentState, Run::Once, {"--echo"}, Outcome::Success},
    // A printer that acks every write with the record it stored, the ack byte for byte the
    // request, on a plain line and on an echoing one.
    {"CompanyWriteAckedWithRecord",
     Record::CompanyWrite,
     Run::Once,
     {"--ack-payload", "record"},
     Outcome::Success},
    {"ClockWriteAckedWithRecord",
     Record::ClockWrite,
     Run::Once,
     {"--ack-payload", "record"},
     Outcome::Success},
    {"ConductorsWriteAckedWithRecord",
     Record::ConductorsWrite,
     Run::Once,
     {"--ack-payload", "record"},
     Outcome::Success},
    {"LogoWriteAckedWithRecord",
     Record::LogoWrite,
     Run::Once,
     {"--ack-payload", "record"},
     Outcome::Success},
    {"CompanyWriteAckedWithRecordEcho",
     Record::CompanyWrite,
     Run::Once,
     {"--ack-payload", "record", "--echo"},
     Outcome::Success},
    {"ClockWriteAckedWithRecordEcho",
     Record::ClockWrite,
     Run::Once,
     {"--ack-payload", "record", "--echo"},
     Outcome::Success},
    {"ConductorsWriteAckedWithRecordEcho",
     Record::ConductorsWrite,
     Run::Once,
     {"--ack-payload", "record", "--echo"},
     Outcome::Success},
    {"LogoWriteAckedWithRecordEcho",
     Record::LogoWrite,
     Run::Once,
     {"--ack-payload", "record", "--echo"},
     Outcome::Success},
    // The printer names article 5 again after it: honoured once, the write stopped after three.
    {"ArticlesWriteAskedAgainOnce",
     Record::ArticlesWrite,
     Run::Once,
     {"--ask-again", "5"},
     Outcome::Success},
    {"ArticlesWriteAskedAgainFourTimes",
     Record::ArticlesWrite,
     Run::Once,
     {"--ask-again", "5x4"},
     Outcome::Failure,
     "Kasa ponovo trazi artikal 5; upis je prekinut."},
};

int sheetOf(Record r) {
    switch (r) {
        case Record::TaxRead:
        case Record::TaxWrite:
        case Record::ArticlesRead:
        case Record::ArticlesWrite:
        case Record::ConductorsRead:
        case Record::ConductorsWrite:
            return 1;
        case Record::ReportsRead:
        case Record::TicketsRead:
        case Record::CurrentState:
            return 2;
        default:
            return 0;
    }
}

// What the user asks for in attempt 1 or 2.
Row companyAsked(int r) {
    const QString one = QStringLiteral("1");
    const QString zero = QStringLiteral("0");
    return {QStringLiteral("Linija %1 kasni").arg(r), r % 2 ? one : zero, r % 3 ? zero : one,
            r > 14 ? one : zero, r == 9 ? zero : one};
}

Row conductorAsked(int n) {
    return {QStringLiteral("Kondukter %1 kasni").arg(n), QString::number(1000 + 1111 * n)};
}

QString articleName(int attempt, int n) {
    return QStringLiteral("Datoteka %1 artikal %2").arg(attempt).arg(n);
}

quint32 articlePrice(int attempt, int n) {
    return quint32(attempt) * 100000u + quint32(n) * 7u;
}

int articleTax(int attempt, int n) {
    return (n + attempt) % 9;
}

QImage logoAsked(int attempt) {
    if (attempt == 1) {
        return picture(patternDot);
    }
    return picture([](int x, int y) { return (x / 4 + y / 4) % 3 == 0 || y == x % LogoHeight; });
}

// The clock moment picked: later than the sample's last fiscal record.
QDateTime clockAsked() {
    return QDateTime(QDate(2027, 6, 15), QTime(10, 20, 30), Qt::UTC);
}

// A moment's date and time counted as seconds, whatever its zone (the printer's clock has none).
qint64 civilSeconds(const QDate& date, const QTime& time) {
    return QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
}

// The printer's clock now, from its saved offset to the host's local time.
qint64 printerClockNow(const PrinterRecords& held) {
    const QDateTime now = QDateTime::currentDateTime();
    return civilSeconds(now.date(), now.time()) + held.clockOffsetSeconds;
}

// The tax rates typed over the read record: two rates and the text.
constexpr int TaxRateOne = 1950;
constexpr int TaxRateTwo = 700;
const QString TaxText = QStringLiteral("PDV kasni");

QString rateText(quint32 hundredths) {
    if (hundredths == 0xFFFF) {
        return QStringLiteral("**,**");
    }
    QString text = QString::number(hundredths / 100);
    if (hundredths % 100 != 0) {
        QString fraction = QStringLiteral("%1").arg(hundredths % 100, 2, 10, QChar(u'0'));
        if (fraction.endsWith(u'0')) {
            fraction.chop(1);
        }
        text += u',' + fraction;
    }
    return text;
}

class LateAnswersE2e : public FaultyPrinterTest<LateCase> {
  protected:
    void SetUp() override {
        startPrinter();
        if (!started()) {
            return;
        }
        auto* tabs = qobject_cast<QTabWidget*>(f_->window.control(QStringLiteral("page")));
        ASSERT_NE(tabs, nullptr);
        tabs->setCurrentIndex(sheetOf(GetParam().record));
        f_->pump(20);
    }

    Record record() const { return GetParam().record; }

    // Waits for the end of a chain: no request outstanding for a short while, or a box shown
    // (a chain given up may leave its request marked outstanding).
    void waitForTheEnd(size_t boxesBefore, int timeoutMs) {
        const bool ended = f_->waitUntil(
            [&] {
                return f_->dialogs.boxes.size() > boxesBefore || !f_->form.engine.AwaitingReply();
            },
            timeoutMs);
        EXPECT_TRUE(ended) << "the chain did not end within " << timeoutMs / 1000 << " s";
        if (f_->dialogs.boxes.size() > boxesBefore) {
            f_->pump(300);
        } else {
            EXPECT_TRUE(f_->waitIdle(timeoutMs));
        }
    }

    // Presses the button and waits for the end of its chain. True when the window said it
    // succeeded, false when it showed a box; a test failure when it said both or neither.
    bool transfer(const char* name, const QString& doneText, int timeoutMs = ChainMs) {
        QAbstractButton* b = button(name);
        const bool usable = b != nullptr && b->isEnabled() && b->isVisible();
        EXPECT_TRUE(usable) << name << " is not usable; boxes:\n" << u8(f_->shownBoxes());
        if (!usable) {
            return false;
        }
        status_->clear();
        boxesBefore_ = f_->dialogs.boxes.size();
        b->click();
        waitForTheEnd(boxesBefore_, timeoutMs);
        const bool succeeded = status_->contains(doneText);
        const bool failed = f_->dialogs.boxes.size() > boxesBefore_ || !f_->dialogs.errors.empty();
        EXPECT_FALSE(succeeded && failed) << name << " said it succeeded and showed boxes:\n"
                                          << u8(f_->shownBoxes());
        EXPECT_TRUE(succeeded || failed)
            << name << " ended without saying how; status: " << u8(status_->join(u'|'));
        return succeeded && !failed;
    }

    // The boxes shown by the last transfer.
    std::vector<QString> lastBoxes() const {
        std::vector<QString> texts;
        for (size_t i = boxesBefore_; i < f_->dialogs.boxes.size(); ++i) {
            texts.push_back(f_->dialogs.boxes[i].text);
        }
        return texts;
    }

    size_t requestsSoFar() const { return requestsReceived(logPath_).size(); }

    void loadArticles(int attempt);
    void prepare();
    bool attempt(int k);
    bool startAttempt(int k, const char*& name, QString& doneText);
    void cancelAttempt(int k);
    void expectHeld(int k, bool succeeded);
    void expectNoResendAfter(size_t first);

    size_t boxesBefore_ = 0;
    QElapsedTimer sinceClockWrite_;
};

// Loads the article file of the attempt through the load button, as the user does.
void LateAnswersE2e::loadArticles(int k) {
    QByteArray bytes;
    for (int n = 1; n <= ArticleRows; ++n) {
        bytes += toCp1251(QStringLiteral("%1;\"%2\";%3;\"%4\"\r\n")
                              .arg(n)
                              .arg(articleName(k, n), priceText(articlePrice(k, n)),
                                   TaxLetters()[size_t(articleTax(k, n))]));
    }
    const QString path = dir_.filePath(QStringLiteral("artikli%1.csv").arg(k));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    const size_t boxes = f_->dialogs.boxes.size();
    f_->dialogs.openAnswers.push_back(path);
    QAbstractButton* load = button("btnAFLoad");
    ASSERT_TRUE(load != nullptr && load->isEnabled());
    load->click();
    f_->pump(50);
    ASSERT_EQ(f_->dialogs.boxes.size(), boxes + 1) << u8(f_->shownBoxes());
    EXPECT_EQ(u8(f_->dialogs.boxes.back().text), u8(LoadedText));
}

// The clean read a write needs first.
void LateAnswersE2e::prepare() {
    const char* read = nullptr;
    switch (record()) {
        case Record::CompanyWrite:
            read = "btnCompanyRead";
            break;
        case Record::ClockWrite:
            read = "BtnReadDateTime";
            break;
        case Record::TaxWrite:
            read = "btnTGRead";
            break;
        case Record::ConductorsWrite:
            read = "btnORead";
            break;
        case Record::ArticlesWrite:
            // Only a read opens the article write.
            read = "btnARead";
            break;
        default:
            return;
    }
    ASSERT_TRUE(transfer(read, ReadDoneText, 2 * ChainMs))
        << "the read before the write meets no fault";
}

// Sets the window up for attempt k as the user would and names the button that starts it.
bool LateAnswersE2e::startAttempt(int k, const char*& name, QString& doneText) {
    MainWindowState& w = f_->w;
    doneText = ReadDoneText;
    switch (record()) {
        case Record::CompanyRead:
            name = "btnCompanyRead";
            for (int r = 1; r <= 20; ++r) {
                for (int c = 1; c <= 5; ++c) {
                    w.names.setCell(c, r, QString());
                }
            }
            break;
        case Record::CompanyWrite:
            name = "btnCompanyWrite";
            doneText = WriteDoneText;
            for (int r = 1; r <= 20; ++r) {
                for (int c = 1; c <= 5; ++c) {
                    w.names.userEdit(c, r, companyAsked(r)[c - 1]);
                }
            }
            break;
        case Record::LogoRead:
            name = "BtnLogoRead";
            w.imgGraphLogo.setDots(logoDots(picture([](int, int) { return false; })));
            break;
        case Record::LogoWrite: {
            name = "BtnLogoWrite";
            doneText = WriteDoneText;
            // Checking the print box in service mode opens the way to the write.
            auto* box = qobject_cast<QCheckBox*>(f_->window.control(QStringLiteral("chbLogo")));
            if (box != nullptr && !w.BtnLogoWrite.enabled()) {
                if (box->isChecked()) {
                    box->click();
                }
                box->click();
            }
            w.imgGraphLogo.setDots(logoDots(logoAsked(k)));
            break;
        }
        case Record::ClockRead:
            name = "BtnReadDateTime";
            w.dtpSetDate.setDate(QDate(2031, 1, 1));
            break;
        case Record::ClockWrite:
            name = "BtnWriteDateTime";
            doneText = WriteDoneText;
            w.dtpSetDate.setDate(clockAsked().date());
            w.dtpSetTime.setTime(clockAsked().time());
            sinceClockWrite_.start();
            break;
        case Record::TaxRead:
            name = "btnTGRead";
            for (int i = 1; i <= 9; ++i) {
                w.sgTaxGroups.setCell(1, i, QString());
            }
            w.tax_text.userEdit(QString());
            break;
        case Record::TaxWrite:
            name = "btnTGWrite";
            doneText = WriteDoneText;
            // Each write needs a fresh read.
            if (!w.btnTGWrite.enabled() && !transfer("btnTGRead", ReadDoneText)) {
                return false;
            }
            w.sgTaxGroups.userEdit(1, 1, rateText(TaxRateOne));
            w.sgTaxGroups.userEdit(1, 2, rateText(TaxRateTwo));
            w.tax_text.userEdit(TaxText);
            break;
        case Record::ArticlesRead:
            name = "btnARead";
            for (int r = 1; r <= ArticleRows; ++r) {
                for (int c = 1; c <= 5; ++c) {
                    w.sgArticles.setCell(c, r, Unread);
                }
            }
            break;
        case Record::ArticlesWrite:
            name = "BtnAWrite";
            doneText = DataWrittenText;
            loadArticles(k);
            break;
        case Record::ConductorsRead:
            name = "btnORead";
            for (int n = 1; n <= 9; ++n) {
                w.edtOp[size_t(n - 1)].userEdit(QString());
                w.edtOpass[size_t(n - 1)].userEdit(QString());
            }
            break;
        case Record::ConductorsWrite:
            name = "btnOWrite";
            doneText = DataWrittenText;
            for (int n = 1; n <= 9; ++n) {
                w.edtOp[size_t(n - 1)].userEdit(conductorAsked(n)[0]);
                w.edtOpass[size_t(n - 1)].userEdit(conductorAsked(n)[1]);
            }
            break;
        case Record::ReportsRead:
        case Record::TicketsRead: {
            const bool reports = record() == Record::ReportsRead;
            name = reports ? "BtnBlockGet" : "BtnTicketGet";
            Grid& g = reports ? w.sgDnevni : w.sgKarte;
            for (int r = 1; r <= 20; ++r) {
                for (int c = 0; c < g.cols(); ++c) {
                    g.setCell(c, r, QString());
                }
            }
            // The first of two attempts asks for 10 to 20, the second for 1 to 20.
            const bool partial = k == 1 && GetParam().run != Run::Once;
            (reports ? w.BNum : w.TNum)
                .userEdit(partial ? QStringLiteral("10") : QStringLiteral("1"));
            (reports ? w.BNumDo : w.TNumDo).userEdit(QStringLiteral("20"));
            break;
        }
        case Record::CurrentState:
            name = "BtnGetCurent";
            for (EditLine* line : {&w.CB, &w.CT, &w.CTL, &w.CTEJ}) {
                line->setText(QString());
            }
            break;
    }
    f_->pump(20);
    return true;
}

bool LateAnswersE2e::attempt(int k) {
    const char* name = nullptr;
    QString doneText;
    if (!startAttempt(k, name, doneText)) {
        return false;
    }
    const int timeoutMs = record() == Record::ArticlesRead || record() == Record::ArticlesWrite
                              ? 2 * ChainMs
                              : ChainMs;
    return transfer(name, doneText, timeoutMs);
}

// Starts attempt k and presses "Prekini" while the printer holds the reply back.
void LateAnswersE2e::cancelAttempt(int k) {
    const char* name = nullptr;
    QString doneText;
    ASSERT_TRUE(startAttempt(k, name, doneText));
    QAbstractButton* start = button(name);
    ASSERT_TRUE(start != nullptr && start->isEnabled());
    const size_t held = size_t(QByteArray(GetParam().simulator[3]).toInt());
    start->click();
    ASSERT_TRUE(f_->waitUntil([&] { return requestsSoFar() >= held; }, ChainMs))
        << "the transfer did not reach the held-back request";
    f_->pump(CancelAfterMs);
    QAbstractButton* cancel = button("BtnOtkaz");
    ASSERT_TRUE(cancel != nullptr && cancel->isVisible() && cancel->isEnabled());
    cancel->click();
    ASSERT_TRUE(f_->waitUntil([&] { return f_->w.page.enabled(); }, 10000));
    f_->pump(300);
}

// No request of the transfers from request `first` on was sent again by the reply timer.
void LateAnswersE2e::expectNoResendAfter(size_t first) {
    const auto requests = requestsReceived(logPath_);
    for (size_t i = first + 1; i < requests.size(); ++i) {
        EXPECT_NE(requests[i].frame.toHex(' '), requests[i - 1].frame.toHex(' '))
            << "request " << i + 1 << " was sent again though its answer had come";
    }
}

// After a write said it succeeded, the printer holds what was asked.
void expectWritten(const char* what, int first, int last,
                   const std::function<QByteArray(int)>& held,
                   const std::function<QByteArray(int)>& asked) {
    int wrong = 0;
    for (int r = first; r <= last && wrong < 10; ++r) {
        if (held(r) != asked(r)) {
            ++wrong;
            ADD_FAILURE() << what << " " << r << ": the printer holds "
                          << held(r).left(16).toHex(' ').data() << "..., asked for "
                          << asked(r).left(16).toHex(' ').data() << "...";
        }
    }
}

Row reportRowShown(const Grid& g, int r) {
    return {g.cell(0, r), g.cell(3, r), g.cell(4, r), numberText(hundredthsOf(g.cell(5, r)))};
}

Row reportRowHeld(const QByteArray& p) {
    if (p.size() < 19) {
        return {QStringLiteral("<none>")};
    }
    const quint64 amount = quint64(le32(p, 15)) * 100 + quint8(p[14]);
    return {QString::number(le16(p, 0)), QString::number(le16(p, 8)), QString::number(le32(p, 10)),
            QString::number(amount)};
}

Row ticketRowShown(const Grid& g, int r) {
    return {g.cell(0, r), g.cell(3, r), g.cell(4, r), g.cell(5, r), g.cell(6, r), g.cell(7, r)};
}

Row ticketRowHeld(const QByteArray& p) {
    if (p.size() < 21) {
        return {QStringLiteral("<none>")};
    }
    return {QString::number(le16(p, 0)),  QString::number(le16(p, 8)),
            QString::number(le16(p, 10)), QString::number(le16(p, 12)),
            QString::number(le32(p, 14)), QString::number(quint8(p[20]))};
}

Row taxShown(const MainWindowState& w) {
    Row row;
    for (int i = 1; i <= 9; ++i) {
        row << w.sgTaxGroups.cell(1, i);
    }
    return row << w.tax_text.text();
}

Row taxHeld(const QByteArray& tax) {
    Row row;
    for (int i = 0; i < 9; ++i) {
        row << rateText(le16(tax, 2 * i));
    }
    return row << textOf(tax.mid(34, 11));
}

void LateAnswersE2e::expectHeld(int k, bool succeeded) {
    MainWindowState& w = f_->w;
    const PrinterRecords held = printerRecords();
    switch (record()) {
        case Record::CompanyRead:
            expectRowsRead(
                "company line", 1, 20, succeeded, Row(5),
                [&](int r) { return companyRowShown(w.names, r); },
                [&](int r) { return companyRow(held.company[size_t(r)]); });
            break;
        case Record::CompanyWrite:
            for (int r = 1; r <= 20; ++r) {
                EXPECT_EQ(describe(companyRowShown(w.names, r)), describe(companyAsked(r)))
                    << "the grid keeps what was asked, row " << r;
            }
            if (succeeded) {
                expectWritten(
                    "company line", 1, 20, [&](int r) { return held.company[size_t(r)]; },
                    [&](int r) { return companyRecordOf(companyAsked(r)); });
            }
            break;
        case Record::LogoRead:
            if (succeeded) {
                const QImage shown = logoImage(w.imgGraphLogo.dots());
                for (int n = 0; n < 16; ++n) {
                    EXPECT_EQ(chunkOf(shown, n), held.logoChunks[size_t(n)])
                        << "logo chunk " << n << " shows other dots than the printer holds";
                }
                EXPECT_EQ(w.chbLogo.checked(), held.logoFlag == 0xCC);
            }
            break;
        case Record::LogoWrite:
            if (succeeded) {
                const QImage asked = logoAsked(k);
                expectWritten(
                    "logo chunk", 0, 15, [&](int n) { return held.logoChunks[size_t(n)]; },
                    [&](int n) { return chunkOf(asked, n); });
                EXPECT_EQ(held.logoFlag, 0xCC) << "the print flag";
            }
            break;
        case Record::ClockRead:
            if (succeeded) {
                const qint64 shown = civilSeconds(w.dtpSetDate.date(), w.dtpSetTime.time());
                EXPECT_LE(std::abs(printerClockNow(held) - shown), ClockSlackSeconds)
                    << "the window shows " << u8(w.dtpSetDate.date().toString(Qt::ISODate)) << " "
                    << u8(w.dtpSetTime.time().toString()) << ", the printer's clock differs by "
                    << printerClockNow(held) - shown << " s";
            }
            break;
        case Record::ClockWrite:
            if (succeeded) {
                const qint64 ran =
                    printerClockNow(held) - civilSeconds(clockAsked().date(), clockAsked().time());
                EXPECT_GE(ran, -1) << "the printer's clock is behind the moment set";
                EXPECT_LE(ran, sinceClockWrite_.elapsed() / 1000 + 2)
                    << "the printer's clock is ahead of the moment set";
            }
            break;
        case Record::TaxRead:
            if (succeeded) {
                EXPECT_EQ(describe(taxShown(w)), describe(taxHeld(held.tax)));
            }
            break;
        case Record::TaxWrite:
            if (succeeded) {
                Row asked = taxHeld(held.tax);
                asked[0] = rateText(TaxRateOne);
                asked[1] = rateText(TaxRateTwo);
                asked[9] = TaxText;
                EXPECT_EQ(describe(taxHeld(held.tax)), describe(asked));
                EXPECT_EQ(le16(held.tax, 0), quint32(TaxRateOne));
                EXPECT_EQ(le16(held.tax, 2), quint32(TaxRateTwo));
                EXPECT_EQ(describe(taxShown(w)), describe(asked));
            }
            break;
        case Record::ArticlesRead:
            expectRowsRead(
                "article", 1, ArticleRows, succeeded, {Unread, QStringLiteral("?"), Unread},
                [&](int r) { return articleRowShown(w.sgArticles, r); },
                [&](int r) { return articleRow(held.articles[size_t(r)]); });
            expectRowsRead(
                "sales of article", 1, ArticleRows, succeeded, {Unread, QStringLiteral("?")},
                [&](int r) { return salesRowShown(w.sgArticles, r); },
                [&](int r) { return salesRow(held.articles[size_t(r)]); });
            break;
        case Record::ArticlesWrite:
            if (succeeded) {
                expectWritten(
                    "article", 1, ArticleRows,
                    [&](int n) {
                        return held.articles[size_t(n)].left(PrinterRecords::ArticleBytes);
                    },
                    [&](int n) {
                        return articleRecordOf(articleName(k, n), articlePrice(k, n),
                                               articleTax(k, n));
                    });
            }
            break;
        case Record::ConductorsRead:
            expectRowsRead(
                "conductor", 1, 9, succeeded, Row(2),
                [&](int n) { return conductorRowShown(w, n); },
                [&](int n) { return conductorRow(held.conductors[size_t(n)]); });
            break;
        case Record::ConductorsWrite:
            for (int n = 1; n <= 9 && succeeded; ++n) {
                EXPECT_EQ(describe(conductorRow(held.conductors[size_t(n)])),
                          describe(conductorAsked(n)))
                    << "conductor " << n;
            }
            break;
        case Record::ReportsRead:
            expectRowsRead(
                "daily report", 1, 20, succeeded,
                Row{QString(), QString(), QString(), QStringLiteral("?")},
                [&](int r) { return reportRowShown(w.sgDnevni, r); },
                [&](int r) {
                    return reportRowHeld(held.reports.count(r) ? held.reports.at(r) : QByteArray());
                });
            break;
        case Record::TicketsRead:
            expectRowsRead(
                "ticket", 1, 20, succeeded, Row(6),
                [&](int r) { return ticketRowShown(w.sgKarte, r); },
                [&](int r) {
                    return ticketRowHeld(held.tickets.count(r) ? held.tickets.at(r) : QByteArray());
                });
            break;
        case Record::CurrentState:
            if (succeeded) {
                ASSERT_GE(held.current.size(), 10);
                EXPECT_EQ(describe({w.CB.text(), w.CT.text(), w.CTL.text(), w.CTEJ.text()}),
                          describe({QString::number(le16(held.current, 0)),
                                    QString::number(le16(held.current, 2)),
                                    QString::number(le32(held.current, 4)),
                                    QString::number(le16(held.current, 8))}));
            }
            break;
    }
}

TEST_P(LateAnswersE2e, RecordsStayTrue) {
    const LateCase& c = GetParam();
    prepare();
    if (HasFatalFailure()) {
        return;
    }
    int last = 1;
    switch (c.run) {
        case Run::Once:
            break;
        case Run::AfterGiveUp: {
            EXPECT_FALSE(attempt(1)) << "the first transfer met the busy printer";
            const auto boxes = lastBoxes();
            EXPECT_TRUE(std::find(boxes.begin(), boxes.end(), NoReplyText) != boxes.end())
                << "no give-up box; boxes:\n"
                << u8(f_->shownBoxes());
            last = 2;
            break;
        }
        case Run::AfterCancel:
            cancelAttempt(1);
            if (HasFatalFailure()) {
                return;
            }
            last = 2;
            break;
        case Run::Twice:
            EXPECT_TRUE(attempt(1)) << "the first transfer, its first send lost; boxes:\n"
                                    << u8(f_->shownBoxes());
            last = 2;
            break;
    }
    const size_t before = requestsSoFar();
    const bool succeeded = attempt(last);
    const auto boxes = lastBoxes();
    if (c.run == Run::Twice) {
        expectNoResendAfter(before);
    }
    switch (c.outcome) {
        case Outcome::SuccessOrFailure:
            break;
        case Outcome::Success:
            EXPECT_TRUE(succeeded) << "boxes:\n" << u8(f_->shownBoxes());
            break;
        case Outcome::Failure:
            EXPECT_FALSE(succeeded);
            break;
    }
    if (!succeeded && *c.failure != '\0') {
        EXPECT_TRUE(std::any_of(
            boxes.begin(), boxes.end(),
            [&](const QString& text) { return text.startsWith(QString::fromUtf8(c.failure)); }))
            << "no box starting \"" << c.failure << "\"; boxes:\n"
            << u8(f_->shownBoxes());
    }
    if (c.outcome == Outcome::Failure) {
        // The write stopped at the article asked for again.
        for (const LoggedRequest& request : requestsReceived(logPath_)) {
            const QByteArray& frame = request.frame;
            if (frame.size() >= 6 && quint8(frame[1]) == 0x85) {
                EXPECT_LE(quint8(frame[3]) | quint8(frame[4]) << 8, 5)
                    << "an article after the one asked for again was sent";
            }
        }
    }
    expectHeld(last, succeeded);
}

INSTANTIATE_TEST_SUITE_P(Late, LateAnswersE2e, ::testing::ValuesIn(Cases), caseName);

}  // namespace
}  // namespace tarvik::testing
