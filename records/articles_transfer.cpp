#include "records/articles_transfer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "link/cp1251.h"
#include "link/encodings.h"
#include "link/messages.h"
#include "records/stamp_block.h"
#include "records/transfer_texts.h"
#include "records/verified_write.h"
#include "window/platform_error.h"

namespace tarvik {

namespace {

const QString ArticlesWrittenText = QStringLiteral("Podaci uspesno upisani");

// A read-back that ended before its last article.
QString unverifiedText(int article) {
    return QStringLiteral(
               "Upis artikala nije proveren: provera je prekinuta kod artikla %1. "
               "Ponovite upis u kasu.")
        .arg(article);
}

constexpr int RequestFrameLength = 6;
constexpr int WriteFrameLength = ArticleRecordLength + 4;

// Payload offsets of the 0x80 reply and of the write request.
constexpr int NameOffset = 2;
constexpr int TaxIndexOffset = 35;
constexpr int PriceOffset = 36;
// Payload offsets of the 0x81 reply.
constexpr int SoldOffset = 2;
constexpr int AmountOffset = 6;

// The readers of the receive buffer take the payload offset + 3.
constexpr int at(int payloadOffset) {
    return payloadOffset + 3;
}

bool isArticleNumber(int n) {
    return n >= 1 && n <= ArticleCount;
}

// Progress of a chain that has reached article n.
int articleProgress(int n) {
    return n >= ArticleCount ? 0 : n / 192 + 1;
}

// A whole number as the device's price field accepts it without a decimal mark: blanks, an
// optional plus sign, then only digits, within the signed 32-bit range.
std::optional<long long> wholePrice(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) {
        ++i;
    }
    if (i < text.size() && text[i] == QLatin1Char('+')) {
        ++i;
    }
    if (i == text.size()) {
        return std::nullopt;
    }
    long long value = 0;
    for (; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        if (ch < u'0' || ch > u'9') {
            return std::nullopt;
        }
        value = value * 10 + (ch - u'0');
        if (value > std::numeric_limits<int32_t>::max()) {
            return std::nullopt;
        }
    }
    return value;
}

}  // namespace

void ShowArticleRow(MainWindowState& w, int row) {
    const Grid& grid = w.sgArticles;
    w.articleEditorRow = row;
    w.edtArticleName.setText(grid.cell(1, row));
    w.edtAPrice.setText(grid.cell(2, row));
    const int index = TaxLetterIndex(grid.cell(3, row));
    w.cbATG.setIndex(index);
    w.cbATG.setText(TaxLetters()[static_cast<size_t>(index)]);
}

std::optional<uint32_t> articlePriceHundredths(const QString& cell, QChar decimalSeparator) {
    const QString text = cell.isEmpty() ? QStringLiteral("0") : cell;
    if (text.contains(QLatin1Char('-'))) {
        return std::nullopt;
    }
    double value = 0;
    if (text.contains(decimalSeparator)) {
        const auto parsed = StrToFloat(text, decimalSeparator);
        if (!parsed) {
            throw PlatformError(QStringLiteral("'%1' nije ispravan broj.").arg(text));
        }
        value = *parsed;
    } else {
        const auto whole = wholePrice(text);
        if (!whole) {
            return std::nullopt;
        }
        value = static_cast<double>(*whole);
    }
    // Rounded to the nearest hundredth, a half to the even neighbour.
    const double hundredths = std::nearbyint(value * 100.0);
    // A price the 32-bit field cannot hold is refused: its low bits would be another price.
    if (!(hundredths >= 0.0 && hundredths <= 4294967295.0)) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(hundredths);
}

uint8_t articleTaxIndex(const QString& cell) {
    if (cell.isEmpty()) {
        return 0;
    }
    const QString first = cell.left(1);
    const auto& letters = TaxLetters();
    for (size_t i = 0; i < letters.size(); ++i) {
        if (first == letters[i]) {
            return static_cast<uint8_t>(i);
        }
    }
    return 0;
}

std::optional<QByteArray> articleWritePayload(const Grid& sgArticles, int row,
                                              QChar decimalSeparator) {
    const auto price = articlePriceHundredths(sgArticles.cell(2, row), decimalSeparator);
    if (!price) {
        return std::nullopt;
    }
    QByteArray payload(ArticleRecordLength, '\0');
    payload[0] = static_cast<char>(row & 0xFF);
    payload[1] = static_cast<char>((row >> 8) & 0xFF);
    // The device holds 32 name bytes; a longer name (from a file) is cut to them.
    const QByteArray name = toCp1251(sgArticles.cell(1, row)).left(ArticleNameLength);
    for (qsizetype i = 0; i < name.size(); ++i) {
        payload[NameOffset + i] = name[i];
    }
    payload[TaxIndexOffset] = static_cast<char>(articleTaxIndex(sgArticles.cell(3, row)));
    for (int i = 0; i < 4; ++i) {
        payload[PriceOffset + i] = static_cast<char>((*price >> (8 * i)) & 0xFF);
    }
    return payload;
}

ArticlesTransfer::ArticlesTransfer(RecordContext& context) : c_(context) {
    c_.w.btnARead.onClick = [this] { btnAReadClick(); };
    c_.w.BtnAWrite.onClick = [this] { BtnAWriteClick(); };
    const auto ended = [this](TransferOutcome outcome) { onEnded(outcome); };
    c_.engine.setReplyHandler(
        Code::ReadArticle, [this](uint8_t) { onArticleReply(); }, ended);
    c_.engine.setReplyHandler(
        Code::ReadArticleSales, [this](uint8_t) { onArticleSalesReply(); }, ended);
    c_.engine.setReplyHandler(
        Code::WriteArticle, [this](uint8_t) { onArticleWriteReply(); }, ended);
}

// A read that ended early says how far it came, and the write stays closed. A write whose
// read-back ended early (cancelled, unanswered, refused) is not known to be held: the window
// says so instead of its success.
void ArticlesTransfer::onEnded(TransferOutcome) {
    if (reading_) {
        c_.engine.setStatus(unfinishedReadText(articlesRead_, ArticleCount));
    }
    if (verifying_) {
        const QString text = unverifiedText(checkedArticles_ + 1);
        showWriteEnded(text);
        c_.dialogs.messageBox(NoticeCaption, text);
    }
    reading_ = false;
    verifying_ = false;
}

void ArticlesTransfer::requestArticle(uint8_t code, int article) {
    TransactionEngine& engine = c_.engine;
    engine.TxFrame[3] = static_cast<uint8_t>(article & 0xFF);
    engine.TxFrame[4] = static_cast<uint8_t>((article >> 8) & 0xFF);
    engine.SendCommand(code, RequestFrameLength,
                       answeredByRecord(code, static_cast<uint16_t>(article), 2));
}

// The chains set the bar themselves, so the 16 of a completed exchange is not kept.
void ArticlesTransfer::acceptKeepingProgress() {
    const int position = c_.w.PBar.position();
    c_.engine.AcceptReply();
    c_.w.PBar.setPosition(position);
}

void ArticlesTransfer::selectFirstRow() {
    Grid& grid = c_.w.sgArticles;
    grid.select(grid.selectedCol(), 1);
    grid.select(1, 1);
}

void ArticlesTransfer::btnAReadClick() {
    if (!c_.service.InServiceMode) {
        ServiceMode::reportNotInServiceMode(c_.dialogs);
        return;
    }
    TransactionEngine& engine = c_.engine;
    engine.clearTxFrame();
    c_.w.page.setEnabled(false);
    engine.setStatus(PleaseWaitText);
    engine.setProgress(1);
    // The write opens again only when this read has brought every article.
    c_.w.BtnAWrite.setEnabled(false);
    reading_ = true;
    verifying_ = false;
    articlesRead_ = 0;
    requestArticle(Code::ReadArticle, 1);
    engine.offerCancel();
}

void ArticlesTransfer::onArticleReply() {
    if (verifying_) {
        onReadBackReply();
        return;
    }
    TransactionEngine& engine = c_.engine;
    MainWindowState& w = c_.w;
    acceptKeepingProgress();
    // Fields a short reply does not carry read as zero.
    const ReceiveBuffer rx = replyPayload(engine.RxBuffer);
    const int n = bytes2int(rx, at(0));
    // Only rows 1 to 3000 are articles; any other number ends the read with nothing filled.
    if (isArticleNumber(n)) {
        QByteArray name;
        name.reserve(ArticleNameLength);
        for (int i = 0; i < ArticleNameLength; ++i) {
            const uint8_t byte = rx.payload(NameOffset + i);
            if (byte == 0x00) {
                break;
            }
            if (byte >= 0x20) {
                name.append(static_cast<char>(byte));
            }
        }
        held_.setRead(n, payloadBytes(rx, ArticleRecordLength));
        Grid& grid = w.sgArticles;
        grid.setCell(1, n, fromCp1251(name));
        grid.setCell(2, n,
                     AmountText(bytes2long(rx, at(PriceOffset)), c_.regional.decimalSeparator()));
        // An index past the nine letters shows no letter.
        const uint8_t index = rx.payload(TaxIndexOffset);
        grid.setCell(3, n, index < TaxLetters().size() ? TaxLetters()[index] : QString());

        engine.clearRxBuffer();
        engine.clearTxFrame();
        w.page.setEnabled(false);
        engine.setStatus(PleaseWaitText);
        requestArticle(Code::ReadArticleSales, n);
        engine.offerCancel();
    }
    engine.setProgress(isArticleNumber(n) ? articleProgress(n) : 0);
}

void ArticlesTransfer::onArticleSalesReply() {
    TransactionEngine& engine = c_.engine;
    MainWindowState& w = c_.w;
    acceptKeepingProgress();
    const ReceiveBuffer rx = replyPayload(engine.RxBuffer);
    int n = bytes2int(rx, at(0));
    if (!isArticleNumber(n)) {
        // No such article: the read ends here, the header row untouched.
        return;
    }
    Grid& grid = w.sgArticles;
    grid.setCell(4, n, QString::number(bytes2long(rx, at(SoldOffset))));
    grid.setCell(5, n,
                 HundredthsText(bytes2ttl(rx, at(AmountOffset)), c_.regional.decimalSeparator()));
    ++n;
    ++articlesRead_;
    engine.clearRxBuffer();
    if (n > ArticleCount) {
        reading_ = false;
        selectFirstRow();
        w.BtnOtkaz.setVisible(false);
        ShowArticleRow(w, 1);
        if (c_.service.InServiceMode && w.btnARead.enabled()) {
            w.BtnAWrite.setEnabled(true);
        }
        engine.setStatus(ReadDoneText);
        engine.endTransfer(TransferOutcome::Succeeded);
        return;
    }
    engine.clearTxFrame();
    w.page.setEnabled(false);
    requestArticle(Code::ReadArticle, n);
    engine.setStatus(PleaseWaitText);
}

std::optional<QByteArray> ArticlesTransfer::buildArticleWrite(int article) {
    auto payload = asked_.payload(article);
    if (!payload) {
        // The row with the bad price becomes the current one, shown in the editor fields, and
        // the window shows the write stopped there.
        c_.w.sgArticles.select(2, article);
        ShowArticleRow(c_.w, article);
        showWriteEnded(writeStoppedAtArticleText(article));
        c_.dialogs.messageBox(ErrorCaption, BadDataText);
        c_.engine.endTransfer(TransferOutcome::Failed);
    }
    return payload;
}

// The printer answers an article with the number of the one it wants next (high byte first):
// a later one, or the same one again. A reply naming an earlier article is an old answer the
// line delivered again.
void ArticlesTransfer::sendArticleWrite(const QByteArray& payload, int article) {
    TransactionEngine& engine = c_.engine;
    std::copy(payload.begin(), payload.end(), engine.TxFrame.begin() + 3);
    c_.w.page.setEnabled(false);
    engine.SendCommand(Code::WriteArticle, WriteFrameLength,
                       [article](std::span<const uint8_t> frame) {
                           const int high = framePayloadByte(frame, 0);
                           const int low = framePayloadByte(frame, 1);
                           return high >= 0 && low >= 0 && frame[1] == Code::WriteArticle &&
                                  ((high << 8) | low) >= article;
                       });
}

void ArticlesTransfer::showWriteEnded(const QString& status) {
    c_.w.BtnOtkaz.setVisible(false);
    c_.engine.setProgress(0);
    c_.engine.setStatus(status);
}

void ArticlesTransfer::BtnAWriteClick() {
    if (!c_.service.InServiceMode) {
        return;
    }
    TransactionEngine& engine = c_.engine;
    engine.clearTxFrame();
    engine.setStatus(PleaseWaitText);
    engine.setProgress(1);
    verifying_ = false;
    asked_.take(c_.w.sgArticles, c_.regional.decimalSeparator(), held_.onWriteAll());
    const auto payload = buildArticleWrite(1);
    if (!payload) {
        return;
    }
    askedArticle_ = 1;
    asks_ = 1;
    sendArticleWrite(*payload, 1);
    engine.offerCancel();
    engine.setProgress(0);
    engine.setStatus(InServiceModeText);
}

void ArticlesTransfer::onArticleWriteReply() {
    TransactionEngine& engine = c_.engine;
    acceptKeepingProgress();
    // The number of the article the device wants next, high byte first.
    const int n = (engine.RxBuffer.payload(0) << 8) | engine.RxBuffer.payload(1);
    if (n > ArticleCount) {
        selectFirstRow();
        engine.clearRxBuffer();
        startReadBack();
        return;
    }
    engine.clearTxFrame();
    asks_ = n == askedArticle_ ? asks_ + 1 : 1;
    askedArticle_ = n;
    // A printer stuck on one article is stopped.
    if (asks_ > MostAsksPerArticle) {
        showWriteEnded(QString());
        engine.clearRxBuffer();
        c_.dialogs.messageBox(
            ErrorCaption, QStringLiteral("Kasa ponovo trazi artikal %1; upis je prekinut.").arg(n));
        engine.endTransfer(TransferOutcome::Failed);
        return;
    }
    if (asks_ > 1) {
        engine.doubtLastAnswer();
    }
    // On bad data the message is shown and the write stops at this article.
    const auto payload = buildArticleWrite(n);
    if (payload) {
        engine.setStatus(PleaseWaitText);
        sendArticleWrite(*payload, n);
        engine.setProgress(articleProgress(n));
    }
    engine.clearRxBuffer();
}

// Every article is acknowledged: each is read back (its record only, not its sales) as its own
// phase of the bar, from 1 again.
void ArticlesTransfer::startReadBack() {
    TransactionEngine& engine = c_.engine;
    verifying_ = true;
    checkedArticles_ = 0;
    differing_.clear();
    engine.clearTxFrame();
    engine.setStatus(VerifyingText);
    engine.setProgress(1);
    requestArticle(Code::ReadArticle, 1);
    engine.offerCancel();
}

// The reply names the article asked for. It is compared with what the click asked for and
// leaves the grid alone: the grid keeps what the user asked for, so a second write repeats it.
void ArticlesTransfer::onReadBackReply() {
    TransactionEngine& engine = c_.engine;
    acceptKeepingProgress();
    const int n = bytes2int(engine.RxBuffer, at(0));
    if (!isArticleNumber(n)) {
        return;
    }
    if (!asked_.held(n, engine.RxBuffer)) {
        differing_.append(n);
    }
    checkedArticles_ = n;
    engine.clearRxBuffer();
    if (n < ArticleCount) {
        engine.clearTxFrame();
        engine.setStatus(VerifyingText);
        engine.setProgress(articleProgress(n));
        requestArticle(Code::ReadArticle, n + 1);
        return;
    }
    verifying_ = false;
    showWriteEnded(QString());
    endVerifiedWrite(c_,
                     differing_.isEmpty()
                         ? QString()
                         : recordsNotWrittenText(QStringLiteral("Artikal"),
                                                 QStringLiteral("Artikli"), differing_),
                     ArticlesWrittenText);
}

}  // namespace tarvik
