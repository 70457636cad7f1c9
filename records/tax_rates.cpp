#include "records/tax_rates.h"

#include <cmath>

#include "link/cp1251.h"
#include "link/encodings.h"
#include "link/messages.h"
#include "records/transfer_texts.h"
#include "records/verified_write.h"

namespace tarvik {

namespace {

const QString EmptyRateText = QStringLiteral("**,**");

// The read request says length 0 but carries one zero byte; the write request says 45 but
// carries the 46 record bytes.
constexpr int ReadFrameLength = 5;
constexpr int WriteLengthByte = 45;
constexpr int WriteFrameLength = 3 + TaxRates::RecordBytes + 1;

// Record offsets.
constexpr int DayOffset = TaxRates::DateOffset;
constexpr int MonthOffset = TaxRates::DateOffset + 1;
constexpr int YearOffset = TaxRates::DateOffset + 2;
constexpr int HourOffset = TaxRates::TimeOffset;
constexpr int MinuteOffset = TaxRates::TimeOffset + 1;

}  // namespace

TaxRates::TaxRates(RecordContext& context) : c_(context) {
    c_.w.btnTGRead.onClick = [this] { btnTGReadClick(); };
    c_.w.btnTGWrite.onClick = [this] { btnTGWriteClick(); };
    const auto ended = [this](TransferOutcome) { verifying_ = false; };
    c_.engine.setReplyHandler(
        Code::ReadTaxRates, [this](uint8_t) { onReadReply(); }, ended);
    c_.engine.setReplyHandler(
        Code::WriteTaxRates, [this](uint8_t) { onWriteReply(); }, ended);
}

QString TaxRates::rateText(uint16_t hundredths, QChar decimalSeparator) {
    if (hundredths >= 10000) {
        return EmptyRateText;
    }
    // The shortest decimal form of hundredths / 100, built from the whole number so that no
    // floating-point rendering can add digits or an exponent: 1800 -> 18, 850 -> 8,5.
    QString text = QString::number(hundredths / 100);
    const int fraction = hundredths % 100;
    if (fraction != 0) {
        text += decimalSeparator;
        text += fraction % 10 == 0 ? QString::number(fraction / 10)
                                   : QStringLiteral("%1").arg(fraction, 2, 10, QLatin1Char('0'));
    }
    return text;
}

std::optional<uint16_t> TaxRates::rateValue(const QString& text, QChar decimalSeparator) {
    // A text with the regional mark is read in the regional form, any other as a plain number
    // with a point.
    const QChar mark = text.contains(decimalSeparator) ? decimalSeparator : QChar(u'.');
    const std::optional<double> percent = StrToFloat(text, mark);
    if (!percent) {
        return EmptyRate;
    }
    // Nearest hundredth, halves to the even neighbour (the default rounding mode).
    const double hundredths = std::nearbyint(*percent * 100.0);
    if (!(hundredths >= 0.0 && hundredths <= 9999.0)) {
        return std::nullopt;
    }
    return static_cast<uint16_t>(hundredths);
}

void TaxRates::btnTGReadClick() {
    if (!c_.service.InServiceMode) {
        ServiceMode::reportNotInServiceMode(c_.dialogs);
        return;
    }
    verifying_ = false;
    sendReadRequest(c_.engine);
}

void TaxRates::sendReadRequest(TransactionEngine& e) {
    e.setStatus(verifying_ ? VerifyingText : PleaseWaitText);
    e.clearTxFrame();
    e.TxFrame[0] = FrameStart;
    e.TxFrame[1] = Code::ReadTaxRates;
    e.TxFrame[2] = 0;
    e.TxFrame[3] = 0;
    e.TxFrame[4] = FrameEnd;
    e.sendBuiltFrame(ReadFrameLength);
}

void TaxRates::onReadReply() {
    TransactionEngine& e = c_.engine;
    MainWindowState& w = c_.w;
    e.AcceptReply();
    const ReceiveBuffer& rx = e.RxBuffer;
    // A reply too short to carry the whole record changes nothing and opens no write.
    if (rx[3] < RecordBytes) {
        verifying_ = false;
        e.setProgress(0);
        e.clearRxBuffer();
        e.setStatus(QString());
        c_.dialogs.messageBox(ErrorCaption, IncompleteReplyText);
        e.endTransfer(TransferOutcome::Failed);
        return;
    }
    held_ = payloadBytes(rx, RecordBytes);
    if (verifying_) {
        verify();
        return;
    }
    const QChar dec = c_.regional.decimalSeparator();
    for (int i = 1; i <= RateCount; ++i) {
        const int at = 2 * (i - 1);
        const auto v = static_cast<uint16_t>(rx.payload(at) | (rx.payload(at + 1) << 8));
        w.sgTaxGroups.setCell(1, i, rateText(v, dec));
    }
    // A day byte of 0xFF means the record carries no date: the pickers keep theirs.
    const uint8_t dayByte = rx.payload(DayOffset);
    if (dayByte != 0xFF) {
        int day = dayByte;
        int month = rx.payload(MonthOffset);
        int year = rx.payload(YearOffset);
        if (day == 0 || day > 31) {
            day = 1;
        }
        if (month == 0 || month > 12) {
            month = 1;
        }
        if (year == 0 || year > 99) {
            year = 4;
        }
        QDate date(2000 + year, month, day);
        if (!date.isValid()) {
            date = QDate(2006, 1, 1);
        }
        w.dtpTaxGroups.setDate(date);
        int hour = rx.payload(HourOffset);
        int minute = rx.payload(MinuteOffset);
        if (hour > 23) {
            hour = 0;
        }
        if (minute > 59) {
            minute = 0;
        }
        w.dtpTGTime.setTime(QTime(hour, minute, 0));
    }
    w.cbPrint.setChecked(rx.payload(PrintOffset) == 1);
    w.EJ.setChecked(rx.payload(SecondFlagOffset) == 1);
    QByteArray text;
    for (int i = 0; i < TextBytes; ++i) {
        const uint8_t byte = rx.payload(TextOffset + i);
        if (byte == 0) {
            break;
        }
        text.append(static_cast<char>(byte));
    }
    w.tax_text.setText(fromCp1251(text));
    e.setProgress(0);
    e.setStatus(ReadDoneText);
    e.clearRxBuffer();
    // The rates may be changed only in full service mode, where they may be read.
    if (c_.service.InServiceMode && w.btnTGRead.enabled()) {
        w.btnTGWrite.setEnabled(true);
    }
    e.endTransfer(TransferOutcome::Succeeded);
}

void TaxRates::btnTGWriteClick() {
    if (!c_.service.InServiceMode) {
        return;
    }
    TransactionEngine& e = c_.engine;
    MainWindowState& w = c_.w;
    e.clearTxFrame();
    e.setStatus(WritingText);
    e.setProgress(1);
    auto& tx = e.TxFrame;
    auto put = [&tx](int offset, uint8_t value) { tx[static_cast<size_t>(3 + offset)] = value; };

    const QChar dec = c_.regional.decimalSeparator();
    bool faulty = false;
    for (int i = 1; i <= RateCount; ++i) {
        const std::optional<uint16_t> value = rateValue(w.sgTaxGroups.cell(1, i), dec);
        if (!value) {
            faulty = true;  // the remaining rates are still converted
            continue;
        }
        put(2 * (i - 1), static_cast<uint8_t>(*value & 0xFF));
        put(2 * (i - 1) + 1, static_cast<uint8_t>(*value >> 8));
    }
    put(PrintOffset, w.cbPrint.checked() ? 1 : 0);
    put(SecondFlagOffset, w.EJ.checked() ? 1 : 0);
    const QDate date = w.dtpTaxGroups.date();
    const QTime time = w.dtpTGTime.time();
    put(DayOffset, static_cast<uint8_t>(date.day()));
    put(MonthOffset, static_cast<uint8_t>(date.month()));
    put(YearOffset, static_cast<uint8_t>((date.year() - 2000) & 0xFF));
    put(HourOffset, static_cast<uint8_t>(time.hour()));
    put(MinuteOffset, static_cast<uint8_t>(time.minute()));
    const QByteArray text = toCp1251(w.tax_text.text().left(TextBytes));
    for (qsizetype i = 0; i < text.size() && i < TextBytes; ++i) {
        put(TextOffset + static_cast<int>(i), static_cast<uint8_t>(text[i]));
    }
    heldOnWrite_.layOver(std::span(tx).subspan(3, RecordBytes));

    if (faulty) {
        c_.dialogs.messageBox(ErrorCaption, BadDataText);
        e.endTransfer(TransferOutcome::Failed);
    } else {
        tx[0] = FrameStart;
        tx[1] = Code::WriteTaxRates;
        tx[2] = WriteLengthByte;
        tx[WriteFrameLength - 1] = FrameEnd;
        sent_ = QByteArray(reinterpret_cast<const char*>(tx.data()) + 3, RecordBytes);
        verifying_ = false;
        e.sendBuiltFrame(WriteFrameLength);
    }
    // Every write needs a fresh read, whether this one was sent or refused. A send the port
    // refused stops before this, so the record can be sent again once the port is back.
    e.setProgress(0);
    w.btnTGWrite.setEnabled(false);
}

// The acknowledgement names nothing: the record is read back.
void TaxRates::onWriteReply() {
    TransactionEngine& e = c_.engine;
    e.AcceptReply();
    e.setProgress(0);
    e.clearRxBuffer();
    verifying_ = true;
    sendReadRequest(e);
}

// Success only when the printer holds the record as sent; the controls keep what the user
// asked for, and the reply opens the write again, so the next write repeats it.
void TaxRates::verify() {
    TransactionEngine& e = c_.engine;
    const ReceiveBuffer& rx = e.RxBuffer;
    verifying_ = false;
    const auto held = [&rx](int offset) { return rx.payload(offset); };
    const auto sent = [this](int offset) { return static_cast<uint8_t>(sent_[offset]); };
    QStringList differing;
    for (int i = 0; i < RateCount; ++i) {
        if (held(2 * i) != sent(2 * i) || held(2 * i + 1) != sent(2 * i + 1)) {
            differing << QStringLiteral("stopa %1").arg(TaxLetters()[static_cast<size_t>(i)]);
        }
    }
    const auto differs = [&](std::initializer_list<int> offsets) {
        for (const int offset : offsets) {
            if (held(offset) != sent(offset)) {
                return true;
            }
        }
        return false;
    };
    if (differs({DayOffset, MonthOffset, YearOffset})) {
        differing << QStringLiteral("datum");
    }
    if (differs({HourOffset, MinuteOffset})) {
        differing << QStringLiteral("vreme");
    }
    if ((held(PrintOffset) == 1) != (sent(PrintOffset) == 1) ||
        (held(SecondFlagOffset) == 1) != (sent(SecondFlagOffset) == 1)) {
        differing << QStringLiteral("oznake");
    }
    for (int i = 0; i < TextBytes; ++i) {
        if (held(TextOffset + i) != sent(TextOffset + i)) {
            differing << QStringLiteral("tekst");
            break;
        }
        if (sent(TextOffset + i) == 0) {
            break;
        }
    }
    e.setProgress(0);
    e.clearRxBuffer();
    if (c_.service.InServiceMode && c_.w.btnTGRead.enabled()) {
        c_.w.btnTGWrite.setEnabled(true);
    }
    endVerifiedWrite(c_,
                     differing.isEmpty()
                         ? QString()
                         : QStringLiteral("Poreske stope nisu upisane u kasu; razlikuje se: %1.")
                               .arg(serbianList(differing)));
}

}  // namespace tarvik
