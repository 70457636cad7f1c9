#include "records/company_lines.h"

#include <algorithm>

#include "link/cp1251.h"
#include "link/messages.h"
#include "records/transfer_texts.h"
#include "records/verified_write.h"

namespace tarvik {

namespace {

const QString SetFlag = QStringLiteral("1");
const QString ClearFlag = QStringLiteral("0");

// The lines the printer does not hold as they were written.
QString notWrittenText(const QList<int>& lines) {
    return lines.size() == 1
               ? QStringLiteral("Linija %1 nije upisana u kasu.").arg(lines.first())
               : QStringLiteral("Linije %1 nisu upisane u kasu.").arg(serbianList(lines));
}

QString lineTooLongText(int line) {
    return QStringLiteral("Tekst u redu %1 je duzi od %2 znaka. Skratite ga i pokusajte ponovo.")
        .arg(line)
        .arg(CompanyLines::MaxTextBytes);
}

// Read-reply fields.
constexpr int TextOffset = 1;
constexpr int TextWidth = 33;
constexpr int CentredOffset = 34;
constexpr int BoldOffset = 35;
constexpr int FooterOffset = 36;
// Offsets 1 to 36 of a line record: the text with its terminator and the three attributes.
constexpr int ComparedBytes = 36;
// Write request: 39 payload bytes, 43 in all.
constexpr int WriteFrameLength = 43;
constexpr int ReadFrameLength = 5;

// A reply byte; fields beyond the reply's length byte read as zero, so the end byte or bytes
// left over from an earlier frame are never taken as data.
uint8_t replyByte(const ReceiveBuffer& rx, int offset) {
    return offset < rx[3] ? rx.payload(offset) : 0;
}

// Offsets 1 to 36 of the record a write sends for a grid row: the text with its terminator and
// the three attributes. A line not marked for printing goes out empty and without attributes.
QByteArray lineRecord(const Grid& g, int line) {
    QByteArray record(ComparedBytes, '\0');
    if (g.cell(5, line) == SetFlag) {
        const QByteArray text = toCp1251(g.cell(1, line)).left(CompanyLines::MaxTextBytes);
        record.replace(0, text.size(), text);
        record[CentredOffset - TextOffset] = g.cell(2, line) == SetFlag ? 1 : 0;
        record[BoldOffset - TextOffset] = g.cell(3, line) == SetFlag ? 1 : 0;
        record[FooterOffset - TextOffset] = g.cell(4, line) == SetFlag ? 1 : 0;
    }
    return record;
}

}  // namespace

CompanyLines::CompanyLines(RecordContext& context) : c_(context) {
    c_.w.btnCompanyRead.onClick = [this] { btnCompanyReadClick(); };
    c_.w.btnCompanyWrite.onClick = [this] { btnCompanyWriteClick(); };
    const auto ended = [this](TransferOutcome outcome) { onEnded(outcome); };
    c_.engine.setReplyHandler(
        Code::ReadCompanyLine, [this](uint8_t) { onReadReply(); }, ended);
    c_.engine.setReplyHandler(
        Code::WriteCompanyLine, [this](uint8_t) { onWriteReply(); }, ended);
}

// Company lines may be read (and so written) only in full service mode; the read button is on
// exactly then.
bool CompanyLines::readAllowed() const {
    return c_.service.InServiceMode && c_.w.btnCompanyRead.enabled();
}

void CompanyLines::btnCompanyReadClick() {
    c_.engine.clearTxFrame();
    if (!c_.service.InServiceMode) {
        ServiceMode::reportNotInServiceMode(c_.dialogs);
        return;
    }
    c_.engine.setStatus(ReadingText);
    // The write opens again only when this read has brought every line.
    c_.w.btnCompanyWrite.setEnabled(false);
    mode_ = Mode::Reading;
    linesRead_ = 0;
    CompanyLineNo = 1;
    replies_.clear();
    askingAgain_ = false;
    sendReadRequest();
}

// A read that ended early says how far it came; a write says nothing more than the engine did.
void CompanyLines::onEnded(TransferOutcome) {
    if (mode_ == Mode::Reading) {
        c_.engine.setStatus(unfinishedReadText(linesRead_, LineCount));
    }
    mode_ = Mode::None;
}

void CompanyLines::sendReadRequest() {
    c_.engine.clearTxFrame();
    c_.engine.TxFrame[3] = CompanyLineNo;
    // The reply does not name its line (its first byte carries nothing the printer promises):
    // it answers the line asked for, the one request in flight.
    c_.engine.SendCommand(Code::ReadCompanyLine, ReadFrameLength,
                          answeredByCode(Code::ReadCompanyLine));
}

void CompanyLines::onReadReply() {
    TransactionEngine& e = c_.engine;
    e.AcceptReply();
    // Line 0 names no row (row 0 is the header); past line 20 the read is over.
    const bool running = CompanyLineNo >= 1 && CompanyLineNo <= LineCount;
    if (running && askedAgainAfter(e.RxBuffer)) {
        return;
    }
    if (running && mode_ == Mode::Verifying) {
        compareRow(CompanyLineNo);
    } else if (running && replyByte(e.RxBuffer, TextOffset) != 0) {
        fillRow(CompanyLineNo);
    }
    if (running && mode_ != Mode::Verifying) {
        held_.setRead(CompanyLineNo, payloadBytes(e.RxBuffer, HeldRecordBytes));
    }
    if (running) {
        ++linesRead_;
    }
    if (CompanyLineNo <= LineCount) {
        ++CompanyLineNo;
    }
    if (CompanyLineNo > LineCount) {
        e.setProgress(0);
        e.clearRxBuffer();
        if (mode_ == Mode::Verifying) {
            finishVerifying();
            return;
        }
        mode_ = Mode::None;
        if (readAllowed()) {
            c_.w.btnCompanyWrite.setEnabled(true);
        }
        e.setStatus(ReadDoneText);
        e.endTransfer(TransferOutcome::Succeeded);
    } else {
        e.setStatus(mode_ == Mode::Verifying ? VerifyingText : ReadingText);
        e.clearRxBuffer();
        sendReadRequest();
        e.setProgress(0);
    }
    e.clearRxBuffer();
}

// A reply names no line, so the line's copy of an earlier reply of this read would pass for the
// answer: a reply that repeats one already taken has the line asked again, behind a barrier that
// lets nothing older through, and what answers then is taken whatever it repeats (two lines may
// be alike).
bool CompanyLines::askedAgainAfter(const ReceiveBuffer& rx) {
    const std::span<const uint8_t> frame = rx.head(rx[3] + 4);
    const QByteArray reply(reinterpret_cast<const char*>(frame.data()),
                           static_cast<qsizetype>(frame.size()));
    if (!askingAgain_ && replies_.contains(reply)) {
        askingAgain_ = true;
        c_.engine.doubtLastAnswer();
        c_.engine.clearRxBuffer();
        sendReadRequest();
        c_.engine.setProgress(0);
        return true;
    }
    askingAgain_ = false;
    replies_ << reply;
    return false;
}

// The line as the printer holds it against what the write was asked to put there.
void CompanyLines::compareRow(int line) {
    const ReceiveBuffer& rx = c_.engine.RxBuffer;
    const QByteArray& asked = asked_[static_cast<size_t>(line)];
    bool same = true;
    bool textEnded = false;
    for (int offset = TextOffset; offset < TextOffset + TextWidth; ++offset) {
        const uint8_t held = textEnded ? 0 : replyByte(rx, offset);
        textEnded = textEnded || held == 0;
        same = same && held == static_cast<uint8_t>(asked[offset - 1]);
    }
    for (int offset = CentredOffset; offset <= FooterOffset; ++offset) {
        same = same && (replyByte(rx, offset) == 1) == (asked[offset - 1] == 1);
    }
    if (!same) {
        differing_.append(line);
    }
}

// Success only when the printer holds every line as sent; otherwise the grid keeps what the
// user asked for, so the next write repeats it.
void CompanyLines::finishVerifying() {
    mode_ = Mode::None;
    endVerifiedWrite(c_, differing_.isEmpty() ? QString() : notWrittenText(differing_));
}

void CompanyLines::fillRow(int row) {
    const ReceiveBuffer& rx = c_.engine.RxBuffer;
    QByteArray text;
    for (int i = 0; i < TextWidth; ++i) {
        const uint8_t byte = replyByte(rx, TextOffset + i);
        if (byte == 0) {
            break;
        }
        text.append(static_cast<char>(byte));
    }
    Grid& g = c_.w.names;
    g.setCell(1, row, fromCp1251(text));
    g.setCell(2, row, replyByte(rx, CentredOffset) == 1 ? SetFlag : ClearFlag);
    g.setCell(3, row, replyByte(rx, BoldOffset) == 1 ? SetFlag : ClearFlag);
    g.setCell(4, row, replyByte(rx, FooterOffset) == 1 ? SetFlag : ClearFlag);
    g.setCell(5, row, SetFlag);
}

void CompanyLines::btnCompanyWriteClick() {
    if (!c_.service.InServiceMode) {
        return;
    }
    // A printed line's text must fit the 32 bytes of the record; refuse before anything is sent,
    // so the device never holds a half-written set of lines or a silently shortened one.
    const Grid& g = c_.w.names;
    for (int line = 1; line <= LineCount; ++line) {
        if (g.cell(5, line) == SetFlag && toCp1251(g.cell(1, line)).size() > MaxTextBytes) {
            c_.dialogs.messageBox(ErrorCaption, lineTooLongText(line));
            return;
        }
    }
    for (int line = 1; line <= LineCount; ++line) {
        asked_[static_cast<size_t>(line)] = lineRecord(g, line);
        held_.onWrite(line).layOver(asked_[static_cast<size_t>(line)], TextOffset);
    }
    c_.engine.setStatus(WritingText);
    c_.engine.setProgress(0);
    mode_ = Mode::Writing;
    differing_.clear();
    CompanyLineNo = 1;
    sendWriteRequest();
}

// Sends the write request of line `CompanyLineNo` as the click took it and moves on.
void CompanyLines::sendWriteRequest() {
    TransactionEngine& e = c_.engine;
    const int line = CompanyLineNo;
    e.clearTxFrame();
    auto& tx = e.TxFrame;
    tx[3] = static_cast<uint8_t>(line);
    const QByteArray& record = asked_[static_cast<size_t>(line)];
    std::copy(record.begin(), record.end(), tx.begin() + 3 + TextOffset);
    ++CompanyLineNo;
    // Any 0x35 reply acknowledges the line last sent; the read-back proves what was taken.
    e.SendCommand(Code::WriteCompanyLine, WriteFrameLength);
}

void CompanyLines::onWriteReply() {
    TransactionEngine& e = c_.engine;
    e.AcceptReply();
    e.clearRxBuffer();
    if (mode_ != Mode::Writing) {
        // No write is running: nothing to continue.
        e.setProgress(0);
    } else if (CompanyLineNo > LineCount) {
        // Every line is acknowledged: read them back.
        e.setProgress(0);
        e.setStatus(VerifyingText);
        mode_ = Mode::Verifying;
        CompanyLineNo = 1;
        replies_.clear();
        askingAgain_ = false;
        sendReadRequest();
    } else {
        sendWriteRequest();
        e.setProgress(0);
    }
    e.clearRxBuffer();
}

}  // namespace tarvik
