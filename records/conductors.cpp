#include "records/conductors.h"

#include <algorithm>

#include "link/cp1251.h"
#include "link/encodings.h"
#include "link/messages.h"
#include "records/read_back.h"
#include "records/transfer_texts.h"
#include "records/verified_write.h"

namespace tarvik {

namespace {

const QString WriteDoneConductorsText = QStringLiteral("Podaci uspesno upisani");

// The write stopped at a conductor whose password breaks the rule: say whose it is, and what
// was written before it.
QString badPasswordText(int number) {
    const QString who = number == Conductors::ConductorCount
                            ? QStringLiteral("administratora (Admin)")
                            : QStringLiteral("konduktera %1").arg(number);
    const QString written =
        number == 1 ? QStringLiteral("Nista nije upisano.")
                    : QStringLiteral("Upis je zaustavljen; prethodni kondukteri su upisani.");
    return QStringLiteral(
               "Greska u podacima. Lozinka %1 nije ispravna (potrebno je od 4 do 8 "
               "cifara, ili prazna lozinka za nekorisceno mesto). %2")
        .arg(who, written);
}

constexpr int ReadFrameLength = 5;
constexpr int WriteFrameLength = 43;
constexpr int NameOffset = Conductors::NameOffset;
constexpr int PasswordOffset = Conductors::PasswordOffset;
constexpr int RecordBytes = Conductors::RecordBytes;

// Whether the 0x90 reply holds the record asked for: the name up to its first zero byte, the
// password block byte for byte. A reply too short for the record holds nothing.
bool heldAsAsked(const ReceiveBuffer& rx, const QByteArray& record) {
    return rx[3] >= RecordBytes && sameText(rx, record, NameOffset, PasswordOffset) &&
           sameBytes(rx, record, PasswordOffset, RecordBytes);
}

}  // namespace

Conductors::Conductors(RecordContext& context) : c_(context) {
    c_.w.btnORead.onClick = [this] { btnOReadClick(); };
    c_.w.btnOWrite.onClick = [this] { btnOWriteClick(); };
    const auto ended = [this](TransferOutcome) { onEnded(); };
    c_.engine.setReplyHandler(
        Code::ReadConductor, [this](uint8_t) { onReadReply(); }, ended);
    c_.engine.setReplyHandler(
        Code::WriteConductor, [this](uint8_t) { onWriteReply(); }, ended);
}

// A read that ended early says how far it came, and the write stays closed.
void Conductors::onEnded() {
    if (reading_) {
        c_.engine.setStatus(unfinishedReadText(conductorsRead_, ConductorCount));
    }
    reading_ = false;
    verifying_ = false;
}

bool Conductors::passwordValid(const QString& password) {
    if (password.isEmpty()) {
        return true;
    }
    if (password.size() < 4 || password.size() > 8) {
        return false;
    }
    for (const QChar ch : password) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

void Conductors::btnOReadClick() {
    if (!c_.service.InServiceMode) {
        ServiceMode::reportNotInServiceMode(c_.dialogs);
        return;
    }
    c_.engine.setStatus(PleaseWaitText);
    // The write opens again only when this read has brought every conductor.
    c_.w.btnOWrite.setEnabled(false);
    reading_ = true;
    verifying_ = false;
    conductorsRead_ = 0;
    sendReadRequest(1);
}

void Conductors::sendReadRequest(int number) {
    c_.engine.clearTxFrame();
    c_.engine.TxFrame[3] = static_cast<uint8_t>(number);
    c_.engine.SendCommand(Code::ReadConductor, ReadFrameLength,
                          answeredByRecord(Code::ReadConductor, static_cast<uint16_t>(number), 1));
}

void Conductors::onReadReply() {
    if (verifying_) {
        onReadBackReply();
        return;
    }
    TransactionEngine& e = c_.engine;
    MainWindowState& w = c_.w;
    e.AcceptReply();
    // The reply names its conductor: only the one asked for is taken.
    const ReceiveBuffer& rx = e.RxBuffer;
    const int n = rx.payload(0);
    // A reply too short to carry a whole record fills nothing and opens no write.
    const bool whole = rx[3] >= RecordBytes;
    if (whole && n >= 1 && n <= ConductorCount) {
        QByteArray name;
        for (int i = 0; i < NameBytes; ++i) {
            const uint8_t byte = rx.payload(NameOffset + i);
            if (byte == 0) {
                break;
            }
            name.append(static_cast<char>(byte));
        }
        const auto row = static_cast<size_t>(n - 1);
        held_.setRead(n, payloadBytes(rx, RecordBytes));
        w.edtOp[row].setText(fromCp1251(name));
        w.edtOpass[row].setText(
            BcdToDigits(rx.payload(PasswordOffset), rx.payload(PasswordOffset + 1),
                        rx.payload(PasswordOffset + 2), rx.payload(PasswordOffset + 3)));
        ++conductorsRead_;
    }
    e.setProgress(0);
    e.clearRxBuffer();
    if (n < ConductorCount) {
        sendReadRequest(n + 1);
        return;
    }
    reading_ = false;
    // A reply too short to carry its record left a row unread: that opens no write.
    if (conductorsRead_ < ConductorCount) {
        e.setStatus(unfinishedReadText(conductorsRead_, ConductorCount));
        e.endTransfer(TransferOutcome::Failed);
        return;
    }
    e.setStatus(ReadDoneText);
    // Conductors may be written in either service mode, once all are read there.
    if (c_.service.InServiceMode && w.btnORead.enabled()) {
        w.btnOWrite.setEnabled(true);
    }
    e.endTransfer(TransferOutcome::Succeeded);
}

bool Conductors::buildWriteRequest(int number) {
    const auto row = static_cast<size_t>(number - 1);
    const QString name = c_.w.edtOp[row].text();
    const QString password = c_.w.edtOpass[row].text();
    TransactionEngine& e = c_.engine;
    e.clearTxFrame();
    if (!passwordValid(password)) {
        return false;
    }
    auto& tx = e.TxFrame;
    tx[3] = static_cast<uint8_t>(number);
    const QByteArray bytes = toCp1251(name);
    if (bytes.size() == 1) {
        // The device takes a one-character name as this marker.
        tx[3 + NameOffset] = 0xFF;
    } else {
        for (qsizetype i = 0; i < bytes.size() && i < NameBytes; ++i) {
            tx[static_cast<size_t>(3 + NameOffset + i)] = static_cast<uint8_t>(bytes[i]);
        }
    }
    const DigitBlock block = DigitsToBlock(password);
    for (size_t i = 0; i < block.size(); ++i) {
        tx[3 + PasswordOffset + i] = block[i];
    }
    held_.onWrite(number).layOver(std::span(tx).subspan(3, RecordBytes));
    return true;
}

// The printer acknowledges a conductor by its number, and the next one is sent from there.
void Conductors::sendWriteRequest(int number) {
    TransactionEngine& e = c_.engine;
    e.clearTxFrame();
    const QByteArray& record = *asked_[static_cast<size_t>(number)];
    std::copy(record.begin(), record.end(), e.TxFrame.begin() + 3);
    c_.engine.SendCommand(Code::WriteConductor, WriteFrameLength,
                          answeredByRecord(Code::WriteConductor, static_cast<uint16_t>(number), 1));
}

void Conductors::btnOWriteClick() {
    if (!c_.service.InServiceMode) {
        return;
    }
    TransactionEngine& e = c_.engine;
    e.setStatus(WritingText);
    e.setProgress(0);
    verifying_ = false;
    differing_.clear();
    for (int n = 1; n <= ConductorCount; ++n) {
        asked_[static_cast<size_t>(n)] =
            buildWriteRequest(n)
                ? std::optional(
                      QByteArray(reinterpret_cast<const char*>(e.TxFrame.data()) + 3, RecordBytes))
                : std::nullopt;
    }
    e.clearTxFrame();
    if (!asked_[1]) {
        c_.dialogs.messageBox(ErrorCaption, badPasswordText(1));
        e.endTransfer(TransferOutcome::Failed);
        return;
    }
    sendWriteRequest(1);
}

void Conductors::onWriteReply() {
    TransactionEngine& e = c_.engine;
    e.AcceptReply();
    e.setStatus(WritingText);
    const int k = static_cast<uint8_t>(e.RxBuffer.payload(0) + 1);
    if (k >= 1 && k <= ConductorCount) {
        if (k == ConductorCount) {
            c_.w.btnOWrite.setEnabled(true);
        }
        if (asked_[static_cast<size_t>(k)]) {
            sendWriteRequest(k);
        } else {
            c_.dialogs.messageBox(ErrorCaption, badPasswordText(k));
            e.endTransfer(TransferOutcome::Failed);
        }
    } else if (k > ConductorCount) {
        // Every conductor is acknowledged: read them back.
        verifying_ = true;
        e.setStatus(VerifyingText);
        sendReadRequest(1);
    }
    e.setProgress(0);
    e.clearRxBuffer();
}

// A read-back reply names the conductor asked for. It is compared with what the click asked
// for (the name up to its first zero byte, the password block byte for byte); the edits keep
// what the user asked for, so a second write repeats it.
void Conductors::onReadBackReply() {
    TransactionEngine& e = c_.engine;
    e.AcceptReply();
    const ReceiveBuffer& rx = e.RxBuffer;
    const int n = rx.payload(0);
    if (n >= 1 && n <= ConductorCount) {
        const std::optional<QByteArray>& record = asked_[static_cast<size_t>(n)];
        // A conductor the printer led the write past may be one that could not be sent.
        if (!record || !heldAsAsked(rx, *record)) {
            differing_.append(n);
        }
    }
    e.setProgress(0);
    e.clearRxBuffer();
    if (n < ConductorCount) {
        e.setStatus(VerifyingText);
        sendReadRequest(n + 1);
        return;
    }
    verifying_ = false;
    endVerifiedWrite(c_,
                     differing_.isEmpty()
                         ? QString()
                         : recordsNotWrittenText(QStringLiteral("Kondukter"),
                                                 QStringLiteral("Kondukteri"), differing_),
                     WriteDoneConductorsText);
}

}  // namespace tarvik
