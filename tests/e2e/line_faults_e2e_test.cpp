// Every record transfer against a printer on a line that misbehaves as slow, lossy and echoing
// lines do: a reply held back past the reply timer (the request is sent again and both copies
// are answered), copies of every second reply, lost requests together with copies, replies to
// an earlier request, payload bytes that look like a frame, and "Prekini" in the middle.
// Afterwards the window shows what the printer holds, the printer holds what was asked or the
// window said that it failed, and no record was sent more often than its re-sends allow.
// The printer's records come from the project simulator's state file, saved when it stops.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QImage>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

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

// A request and the re-sends of the reply timer: four sends of one record at the most.
constexpr int MostSendsPerRecord = 4;
// The reply timer re-sends every 5 s; a timer may fire somewhat early.
constexpr qint64 ResendAtLeastMs = 4500;
constexpr int ArticleRows = PrinterRecords::Articles;
constexpr int ChainMs = 120000;
constexpr int ArticleChainMs = 240000;
// A few hundred exchanges, a second or two on a sound line.
constexpr int CancelPointMs = 60000;
const QString DataWrittenText = QStringLiteral("Podaci uspesno upisani");
// Cells a read always overwrites with something else.
const QString Unread = QStringLiteral("<nije procitano>");

enum class Transfer {
    CompanyRead,
    CompanyWriteBack,  // read, then write the grid back untouched
    CompanyWriteTyped,
    ArticlesRead,
    ArticlesWrite,
    ConductorsRead,
    ConductorsWrite,
    LogoRead,
    LogoWrite,
};

struct FaultCase {
    const char* name;
    Transfer transfer;
    std::vector<const char*> simulator;  // the line's faults, as simulator options
    bool cancel = false;                 // "Prekini" once the transfer is well under way
};

// The requests of one kind of transfer: an article read asks for a record and its sales, a logo
// write sends chunks and the flag, a logo read asks for chunks and the flag.
int transferFamily(quint8 code) {
    if (code == 0x81) {
        return 0x80;
    }
    if ((code & 0xF0) == 0xD0 || code == 0x50) {
        return 0xD0;
    }
    if ((code & 0xF0) == 0xE0 || code == 0x55) {
        return 0xE0;
    }
    return code;
}

// An article read that the sales request of the same article does not follow is the barrier the
// tool sends before the next request once the line is uncertain.
bool isBarrier(const std::vector<LoggedRequest>& requests, size_t i) {
    const QByteArray& frame = requests[i].frame;
    if (frame.size() < 6 || quint8(frame[1]) != 0x80) {
        return false;
    }
    const auto next = std::find_if(requests.begin() + static_cast<long>(i) + 1, requests.end(),
                                   [&frame](const LoggedRequest& r) { return r.frame != frame; });
    return next == requests.end() || next->frame.size() < 6 || quint8(next->frame[1]) != 0x81 ||
           next->frame.mid(3, 2) != frame.mid(3, 2);
}

// Request 1 enters service mode; the transfers' requests follow. A company line n is read by
// request 1 + n and written, after the read, by request 21 + n; conductor n likewise by 1 + n
// and 10 + n; logo chunk n by 2 + n, read or written; article n is read by requests 2n and
// 2n + 1 and written, after a clean read, by request 6001 + n.
const FaultCase Cases[] = {
    // Company lines.
    {"CompanyReadPause", Transfer::CompanyRead, {"--pause-ms", "6500", "--pause-at", "7"}},
    {"CompanyReadDuplicates", Transfer::CompanyRead, {"--duplicate-every", "2"}},
    {"CompanyReadDropsAndDuplicates",
     Transfer::CompanyRead,
     {"--drop-every", "3", "--duplicate-every", "2", "--faults-from", "5", "--faults-until", "14"}},
    {"CompanyReadStale", Transfer::CompanyRead, {"--stale-every", "3"}},
    {"CompanyWriteBackPause",
     Transfer::CompanyWriteBack,
     {"--pause-ms", "6500", "--pause-at", "7"}},
    {"CompanyWriteBackDuplicates", Transfer::CompanyWriteBack, {"--duplicate-every", "2"}},
    {"CompanyWriteBackDropsAndDuplicates",
     Transfer::CompanyWriteBack,
     {"--drop-every", "3", "--duplicate-every", "2", "--faults-from", "16", "--faults-until",
      "27"}},
    {"CompanyWriteTypedPause",
     Transfer::CompanyWriteTyped,
     {"--pause-ms", "6500", "--pause-at", "28"}},
    {"CompanyWriteTypedDuplicates", Transfer::CompanyWriteTyped, {"--duplicate-every", "2"}},
    {"CompanyWriteTypedDropsAndDuplicates",
     Transfer::CompanyWriteTyped,
     {"--drop-every", "3", "--duplicate-every", "2", "--faults-from", "24", "--faults-until",
      "35"}},
    {"CompanyWriteTypedStale", Transfer::CompanyWriteTyped, {"--stale-every", "3"}},
    // Articles: the faults meet a few requests in the middle of the chain only.
    {"ArticlesReadPause", Transfer::ArticlesRead, {"--pause-ms", "6500", "--pause-at", "402"}},
    {"ArticlesReadDuplicates",
     Transfer::ArticlesRead,
     {"--duplicate-every", "2", "--faults-from", "400", "--faults-until", "440"}},
    {"ArticlesReadDropsAndDuplicates",
     Transfer::ArticlesRead,
     {"--drop-every", "4", "--duplicate-every", "2", "--faults-from", "400", "--faults-until",
      "407"}},
    {"ArticlesReadStale",
     Transfer::ArticlesRead,
     {"--stale-every", "2", "--faults-from", "400", "--faults-until", "420"}},
    // A copy right behind its reply reaches the tool in the same read: the buffer runs over,
    // and the bytes it holds end in 5F 00 00 0D.
    {"ArticlesReadFalseFrameBehindCopies",
     Transfer::ArticlesRead,
     {"--false-frame-prices", "--duplicate-every", "1", "--gap-ms", "0", "--faults-from", "400",
      "--faults-until", "401"}},
    // The pieces that follow the cancel end with the piece 5F 00 00 0D.
    {"ArticlesReadCancelled",
     Transfer::ArticlesRead,
     {"--false-frame-prices", "--split", "4", "--gap-ms", "2"},
     true},
    {"ArticlesWritePause", Transfer::ArticlesWrite, {"--pause-ms", "6500", "--pause-at", "6152"}},
    {"ArticlesWriteDuplicates",
     Transfer::ArticlesWrite,
     {"--duplicate-every", "2", "--faults-from", "6150", "--faults-until", "6190"}},
    {"ArticlesWriteDropsAndDuplicates",
     Transfer::ArticlesWrite,
     {"--drop-every", "4", "--duplicate-every", "2", "--faults-from", "6150", "--faults-until",
      "6157"}},
    {"ArticlesWriteStale",
     Transfer::ArticlesWrite,
     {"--stale-every", "2", "--faults-from", "6150", "--faults-until", "6170"}},
    // Every reply of the write comes twice, so a copy is on its way when "Prekini" is pressed.
    {"ArticlesWriteCancelled",
     Transfer::ArticlesWrite,
     {"--duplicate-every", "1", "--faults-from", "6002"},
     true},
    // Conductors.
    {"ConductorsReadPause", Transfer::ConductorsRead, {"--pause-ms", "6500", "--pause-at", "5"}},
    {"ConductorsReadDuplicates", Transfer::ConductorsRead, {"--duplicate-every", "2"}},
    {"ConductorsReadDropsAndDuplicates",
     Transfer::ConductorsRead,
     {"--drop-every", "3", "--duplicate-every", "2", "--faults-from", "2", "--faults-until", "10"}},
    {"ConductorsWritePause", Transfer::ConductorsWrite, {"--pause-ms", "6500", "--pause-at", "15"}},
    {"ConductorsWriteDuplicates", Transfer::ConductorsWrite, {"--duplicate-every", "2"}},
    {"ConductorsWriteDropsAndDuplicates",
     Transfer::ConductorsWrite,
     {"--drop-every", "3", "--duplicate-every", "2", "--faults-from", "11", "--faults-until",
      "19"}},
    {"ConductorsWriteStale", Transfer::ConductorsWrite, {"--stale-every", "3"}},
    // Logo.
    {"LogoReadPause", Transfer::LogoRead, {"--pause-ms", "6500", "--pause-at", "8"}},
    {"LogoReadDuplicates", Transfer::LogoRead, {"--duplicate-every", "2"}},
    {"LogoReadDropsAndDuplicates",
     Transfer::LogoRead,
     {"--drop-every", "3", "--duplicate-every", "2", "--faults-from", "5", "--faults-until", "13"}},
    {"LogoWritePause", Transfer::LogoWrite, {"--pause-ms", "6500", "--pause-at", "8"}},
    {"LogoWriteDuplicates", Transfer::LogoWrite, {"--duplicate-every", "2"}},
    {"LogoWriteDropsAndDuplicates",
     Transfer::LogoWrite,
     {"--drop-every", "3", "--duplicate-every", "2", "--faults-from", "5", "--faults-until", "13"}},
    {"LogoWriteStale", Transfer::LogoWrite, {"--stale-every", "3"}},
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

bool hasOption(const FaultCase& c, const char* option) {
    for (const char* o : c.simulator) {
        if (QByteArray(o) == option) {
            return true;
        }
    }
    return false;
}

std::string caseName(const ::testing::TestParamInfo<FaultCase>& info) {
    return info.param.name;
}

// The sample records a device of these options starts with.
const PrinterRecords& initialRecords(bool falseFramePrices) {
    static std::map<bool, PrinterRecords> known;
    if (const auto it = known.find(falseFramePrices); it != known.end()) {
        return it->second;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("initial.txt"));
    QStringList arguments{QStringLiteral("--state"), path};
    if (falseFramePrices) {
        arguments << QStringLiteral("--false-frame-prices");
    }
    {
        SimulatorProcess simulator(arguments);
        EXPECT_FALSE(simulator.portName().isEmpty()) << u8(simulator.error());
    }
    QString error;
    const auto records = readPrinterRecords(path, error);
    EXPECT_TRUE(records) << u8(error);
    return known.emplace(falseFramePrices, records.value_or(PrinterRecords())).first->second;
}

class LineFaultsE2e : public FaultyPrinterTest<FaultCase> {
  protected:
    void SetUp() override {
        startPrinter();
        if (started()) {
            initial_ = &initialRecords(hasOption(GetParam(), "--false-frame-prices"));
        }
    }

    void showSheet(int index) {
        auto* tabs = qobject_cast<QTabWidget*>(f_->window.control(QStringLiteral("page")));
        ASSERT_NE(tabs, nullptr);
        tabs->setCurrentIndex(index);
        f_->pump(20);
    }

    // Presses the button and waits for the end of its chain. True when the window said it
    // succeeded, false when it said it failed; a test failure when it said both or neither, or
    // when the chain does not end.
    bool transfer(const char* name, const QString& doneText, int timeoutMs = ChainMs) {
        QAbstractButton* b = button(name);
        EXPECT_TRUE(b != nullptr && b->isEnabled() && b->isVisible()) << name << " is not usable";
        status_->clear();
        const size_t boxes = f_->dialogs.boxes.size();
        EXPECT_TRUE(f_->clickAndWait(QString::fromLatin1(name), timeoutMs))
            << name << ": the chain did not end within " << timeoutMs / 1000 << " s";
        const bool succeeded = status_->contains(doneText);
        const bool failed = f_->dialogs.boxes.size() > boxes || !f_->dialogs.errors.empty();
        EXPECT_FALSE(succeeded && failed) << name << " said it succeeded and showed boxes:\n"
                                          << u8(f_->shownBoxes());
        EXPECT_TRUE(succeeded || failed)
            << name << " ended without saying how; status: " << u8(status_->join(u'|'));
        return succeeded && !failed;
    }

    // Each record was sent once and then only by the reply timer's re-sends: at most four
    // times, each copy at least a reply period after the one before. Two chains that ask for
    // the same records show as copies closer together. A record sent again after a request of
    // another transfer (a write's read-back) belongs to a new chain; one sent again after a
    // barrier is a record the printer asked for again.
    void expectSendsWithinTheResends() {
        struct Sends {
            int count = 0;
            QDateTime last;
        };
        std::map<QString, Sends> sends;
        int reported = 0;
        const auto report = [&reported](const QString& text) {
            if (reported++ < 10) {
                ADD_FAILURE() << u8(text);
            }
        };
        int family = -1;
        const std::vector<LoggedRequest> requests = requestsReceived(logPath_);
        for (size_t i = 0; i < requests.size(); ++i) {
            const LoggedRequest& request = requests[i];
            const QByteArray& frame = request.frame;
            if (frame.size() < 4) {
                continue;
            }
            // A record the printer asked for again goes out again after a barrier.
            if (isBarrier(requests, i)) {
                for (auto& [key, s] : sends) {
                    s.last = QDateTime();
                }
                continue;
            }
            const quint8 code = quint8(frame[1]);
            if (transferFamily(code) != family) {
                family = transferFamily(code);
                sends.clear();
            }
            QString key = QStringLiteral("request %1").arg(code, 2, 16, QChar(u'0'));
            if (frame.size() >= 6 && (code == 0x80 || code == 0x81 || code == 0x85)) {
                key += QStringLiteral(" article %1").arg(quint8(frame[3]) | quint8(frame[4]) << 8);
            } else if (frame.size() >= 5 &&
                       (code == 0x30 || code == 0x35 || code == 0x90 || code == 0x95)) {
                key += QStringLiteral(" record %1").arg(quint8(frame[3]));
            }
            Sends& s = sends[key];
            if (++s.count == MostSendsPerRecord + 1) {
                report(key +
                       QStringLiteral(" was sent more than %1 times").arg(MostSendsPerRecord));
            }
            if (s.count > 1 && s.last.isValid() && s.last.msecsTo(request.at) < ResendAtLeastMs) {
                report(key + QStringLiteral(" was sent again %1 ms after the copy before")
                                 .arg(s.last.msecsTo(request.at)));
            }
            s.last = request.at;
        }
        EXPECT_EQ(reported, 0) << "sends that are not the reply timer's re-sends";
    }

    // Presses "Prekini" once `underWay` holds, then gives the line longer than the reply timer:
    // a re-send, or a chain that goes on, would show as a request in the log.
    void cancelWhen(const std::function<bool()>& underWay) {
        ASSERT_TRUE(f_->waitUntil(underWay, CancelPointMs))
            << "the transfer did not get under way; boxes:\n"
            << u8(f_->shownBoxes());
        QAbstractButton* cancel = button("BtnOtkaz");
        ASSERT_TRUE(cancel != nullptr && cancel->isVisible() && cancel->isEnabled());
        const size_t boxes = f_->dialogs.boxes.size();
        // The request outstanding now may not be in the log yet; nothing may follow it.
        const size_t sent = requestsReceived(logPath_).size();
        cancel->click();
        EXPECT_TRUE(f_->waitIdle(10000));
        f_->pump(6000);
        EXPECT_LE(requestsReceived(logPath_).size(), sent + 1) << "requests sent after Prekini";
        EXPECT_EQ(f_->dialogs.boxes.size(), boxes) << u8(f_->shownBoxes());
        EXPECT_TRUE(f_->dialogs.errors.empty()) << u8(f_->shownBoxes());
        EXPECT_FALSE(f_->form.engine.AwaitingReply());
        EXPECT_TRUE(f_->w.page.enabled());
    }

    void companyLines(Transfer kind);
    void articlesRead();
    void articlesWrite();
    void conductors(bool write);
    void logoRead();
    void logoWrite();

    const PrinterRecords* initial_ = nullptr;
};

// Records after a write: all as asked, or, when the window said the write failed, each either
// as asked or as it was before.
template <typename Asked>
void expectRecordsWritten(const char* what, int first, int last, bool succeeded,
                          const std::function<QByteArray(int)>& held, Asked asked,
                          const std::function<QByteArray(int)>& before) {
    int wrong = 0;
    for (int r = first; r <= last && wrong < 10; ++r) {
        const QByteArray got = held(r);
        if (got != asked(r) && (succeeded || got != before(r))) {
            ++wrong;
            ADD_FAILURE() << what << " " << r << ": the printer holds " << got.toHex(' ').data()
                          << ", asked for " << asked(r).toHex(' ').data() << ", it held "
                          << before(r).toHex(' ').data();
        }
    }
}

void LineFaultsE2e::companyLines(Transfer kind) {
    Grid& g = f_->w.names;
    for (int r = 1; r <= 20; ++r) {
        for (int c = 1; c <= 5; ++c) {
            g.setCell(c, r, QString());
        }
    }
    const bool read = transfer("btnCompanyRead", ReadDoneText);
    std::array<Row, 21> asked;
    if (kind == Transfer::CompanyWriteTyped) {
        for (int r = 1; r <= 20; ++r) {
            const QString one = QStringLiteral("1");
            const QString zero = QStringLiteral("0");
            asked[size_t(r)] = {QStringLiteral("Linija %1 posle greske").arg(r), r % 2 ? one : zero,
                                r % 3 ? zero : one, r > 14 ? one : zero, r == 9 ? zero : one};
            for (int c = 1; c <= 5; ++c) {
                g.userEdit(c, r, asked[size_t(r)][c - 1]);
            }
        }
    } else {
        for (int r = 1; r <= 20; ++r) {
            asked[size_t(r)] = companyRowShown(g, r);
        }
    }
    bool written = false;
    if (kind != Transfer::CompanyRead) {
        ASSERT_TRUE(f_->w.btnCompanyWrite.enabled());
        written = transfer("btnCompanyWrite", WriteDoneText);
    }
    const PrinterRecords held = printerRecords();
    if (kind != Transfer::CompanyWriteTyped) {
        expectRowsRead(
            "company line", 1, 20, read, Row(5), [&](int r) { return asked[size_t(r)]; },
            [&](int r) { return companyRow(initial_->company[size_t(r)]); });
    }
    if (kind != Transfer::CompanyRead) {
        expectRecordsWritten(
            "company line", 1, 20, written, [&](int r) { return held.company[size_t(r)]; },
            [&](int r) { return companyRecordOf(asked[size_t(r)]); },
            [&](int r) { return initial_->company[size_t(r)]; });
        // A write leaves the grid as it was: it shows what the printer now holds.
        for (int r = 1; r <= 20; ++r) {
            EXPECT_EQ(describe(companyRowShown(g, r)), describe(asked[size_t(r)])) << "row " << r;
        }
    }
}

void LineFaultsE2e::articlesRead() {
    Grid& g = f_->w.sgArticles;
    for (int r = 1; r <= ArticleRows; ++r) {
        for (int c = 1; c <= 5; ++c) {
            g.setCell(c, r, Unread);
        }
    }
    bool read = false;
    if (GetParam().cancel) {
        button("btnARead")->click();
        cancelWhen([&] { return g.cell(4, 25) != Unread; });
    } else {
        read = transfer("btnARead", ReadDoneText, ArticleChainMs);
    }
    const PrinterRecords held = printerRecords();
    const Row unread{Unread, Unread, Unread};
    expectRowsRead(
        "article", 1, ArticleRows, read, {Unread, QStringLiteral("?"), Unread},
        [&](int r) { return articleRowShown(g, r); },
        [&](int r) { return articleRow(held.articles[size_t(r)]); });
    expectRowsRead(
        "sales of article", 1, ArticleRows, read, {Unread, QStringLiteral("?")},
        [&](int r) { return salesRowShown(g, r); },
        [&](int r) { return salesRow(held.articles[size_t(r)]); });
    for (int r = 1; r <= ArticleRows; ++r) {
        ASSERT_EQ(held.articles[size_t(r)], initial_->articles[size_t(r)])
            << "a read changed article " << r;
    }
}

void LineFaultsE2e::articlesWrite() {
    Grid& g = f_->w.sgArticles;
    ASSERT_TRUE(transfer("btnARead", ReadDoneText, ArticleChainMs)) << "the read meets no fault";
    const auto price = [](int r) { return quint32(r) * 7 % 100000 + 1; };
    for (int r = 1; r <= ArticleRows; ++r) {
        g.setCell(1, r, QStringLiteral("Nova karta %1").arg(r));
        g.setCell(2, r, priceText(price(r)));
        g.setCell(3, r, TaxLetters()[size_t(r % 9)]);
    }
    bool written = false;
    if (GetParam().cancel) {
        button("BtnAWrite")->click();
        cancelWhen([&] { return f_->w.PBar.position() >= 2; });
    } else {
        written = transfer("BtnAWrite", DataWrittenText, ArticleChainMs);
    }
    const PrinterRecords held = printerRecords();
    expectRecordsWritten(
        "article", 1, ArticleRows, written,
        [&](int r) { return held.articles[size_t(r)].left(PrinterRecords::ArticleBytes); },
        [&](int r) {
            return articleRecordOf(QStringLiteral("Nova karta %1").arg(r), price(r), r % 9);
        },
        [&](int r) { return initial_->articles[size_t(r)].left(PrinterRecords::ArticleBytes); });
    if (GetParam().cancel) {
        // The write stopped part-way: the first articles are written, the last ones are not.
        EXPECT_EQ(held.articles[1].left(PrinterRecords::ArticleBytes),
                  articleRecordOf(QStringLiteral("Nova karta 1"), price(1), 1));
        EXPECT_EQ(held.articles[ArticleRows], initial_->articles[ArticleRows]);
    }
}

void LineFaultsE2e::conductors(bool write) {
    showSheet(1);
    for (int n = 1; n <= 9; ++n) {
        f_->w.edtOp[size_t(n - 1)].userEdit(QString());
        f_->w.edtOpass[size_t(n - 1)].userEdit(QString());
    }
    const bool read = transfer("btnORead", ReadDoneText);
    if (!write) {
        const PrinterRecords held = printerRecords();
        expectRowsRead(
            "conductor", 1, 9, read, Row(2), [&](int n) { return conductorRowShown(f_->w, n); },
            [&](int n) { return conductorRow(held.conductors[size_t(n)]); });
        return;
    }
    ASSERT_TRUE(f_->w.btnOWrite.enabled());
    std::array<Row, 10> asked;
    for (int n = 1; n <= 9; ++n) {
        asked[size_t(n)] = {QStringLiteral("Kondukter %1 posle greske").arg(n),
                            QString::number(1000 + 1111 * n)};
        f_->w.edtOp[size_t(n - 1)].userEdit(asked[size_t(n)][0]);
        f_->w.edtOpass[size_t(n - 1)].userEdit(asked[size_t(n)][1]);
    }
    const bool written = transfer("btnOWrite", DataWrittenText);
    const PrinterRecords held = printerRecords();
    int wrong = 0;
    for (int n = 1; n <= 9 && wrong < 10; ++n) {
        const Row got = conductorRow(held.conductors[size_t(n)]);
        const Row before = conductorRow(initial_->conductors[size_t(n)]);
        if (got != asked[size_t(n)] && (written || got != before)) {
            ++wrong;
            ADD_FAILURE() << "conductor " << n << ": the printer holds [" << describe(got)
                          << "], asked for [" << describe(asked[size_t(n)]) << "]";
        }
    }
}

void LineFaultsE2e::logoRead() {
    const QImage white = picture([](int, int) { return false; });
    f_->w.imgGraphLogo.setDots(logoDots(white));
    const bool read = transfer("BtnLogoRead", ReadDoneText);
    const PrinterRecords held = printerRecords();
    const QImage shown = logoImage(f_->w.imgGraphLogo.dots());
    for (int n = 0; n < 16; ++n) {
        const QByteArray got = chunkOf(shown, n);
        EXPECT_TRUE(got == held.logoChunks[size_t(n)] || (!read && got == chunkOf(white, n)))
            << "logo chunk " << n << " shows other dots than the printer holds";
    }
    if (read) {
        EXPECT_EQ(f_->w.chbLogo.checked(), held.logoFlag == 0xCC);
    }
}

void LineFaultsE2e::logoWrite() {
    auto* box = qobject_cast<QCheckBox*>(f_->window.control(QStringLiteral("chbLogo")));
    ASSERT_NE(box, nullptr);
    // Checking the print box in service mode opens the way to the write.
    if (box->isChecked()) {
        box->click();
    }
    box->click();
    ASSERT_TRUE(f_->w.BtnLogoWrite.enabled());
    const QImage pattern = picture(patternDot);
    f_->w.imgGraphLogo.setDots(logoDots(pattern));
    const bool written = transfer("BtnLogoWrite", WriteDoneText);
    const PrinterRecords held = printerRecords();
    expectRecordsWritten(
        "logo chunk", 0, 15, written, [&](int n) { return held.logoChunks[size_t(n)]; },
        [&](int n) { return chunkOf(pattern, n); },
        [&](int n) { return initial_->logoChunks[size_t(n)]; });
    if (written) {
        EXPECT_EQ(held.logoFlag, 0xCC);
    }
}

TEST_P(LineFaultsE2e, RecordsStayTrue) {
    switch (GetParam().transfer) {
        case Transfer::CompanyRead:
        case Transfer::CompanyWriteBack:
        case Transfer::CompanyWriteTyped:
            companyLines(GetParam().transfer);
            break;
        case Transfer::ArticlesRead:
            showSheet(1);
            articlesRead();
            break;
        case Transfer::ArticlesWrite:
            showSheet(1);
            articlesWrite();
            break;
        case Transfer::ConductorsRead:
        case Transfer::ConductorsWrite:
            conductors(GetParam().transfer == Transfer::ConductorsWrite);
            break;
        case Transfer::LogoRead:
            logoRead();
            break;
        case Transfer::LogoWrite:
            logoWrite();
            break;
    }
    f_->simulator.stop();
    expectSendsWithinTheResends();
}

INSTANTIATE_TEST_SUITE_P(Faults, LineFaultsE2e, ::testing::ValuesIn(Cases), caseName);

}  // namespace
}  // namespace tarvik::testing
