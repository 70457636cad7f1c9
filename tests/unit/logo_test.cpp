/*
 * Checks the logo from dots to printer: how a picture becomes 16 chunks of 8 rows, how these
 * travel over the fake port, and how picture files are opened. A read asks for chunk after chunk,
 * then the flag. A write sends the chunk that the printer's answer names, then the flag, then
 * reads everything back and compares. Answers are delivered by hand or queued by LogoPrinter until
 * run(). The write button opens in service mode, after a finished read or a tick of the print box.
 */
#include "records/logo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "link/messages.h"
#include "platform/logo_image.h"
#include "platform/logo_picture_file.h"
#include "tests/support/form_fixture.h"
#include "tests/support/reply_queue.h"

namespace tarvik::testing {
namespace {

using namespace LogoDots;

constexpr QRgb Black = 0xFF000000;
constexpr QRgb White = 0xFFFFFFFF;

// RGB32 has no alpha, so a pixel set later counts by its colour alone. The fill is needed because
// a new QImage holds uninitialised pixels, which could turn up as stray dots.
QImage whitePicture(int width = Width, int height = Height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(White);
    return image;
}

QByteArray bytesOf(const LogoChunk& chunk) {
    return QByteArray(reinterpret_cast<const char*>(chunk.data()), ChunkBytes);
}

// A chunk frame as the printer sends it on reading: length byte 255, 256 payload bytes.
QByteArray chunkReply(int chunk, const LogoChunk& dots) {
    // The length byte cannot hold 256, so it is 255 and the payload is one byte longer than it
    // says. The whole frame is 1 + 1 + 1 + 256 + 1 = 260 bytes.
    QByteArray f;
    f.append(char(FrameStart));
    f.append(char(Code::ReadLogoChunk + chunk));
    f.append(char(0xFF));
    f.append(bytesOf(dots));
    f.append(char(FrameEnd));
    return f;
}

// The 260-byte chunk request the tool sends on writing.
QByteArray chunkRequest(int chunk, const LogoChunk& dots) {
    QByteArray f = chunkReply(chunk, dots);
    // Request and reply differ in the code byte alone. The low four bits name the chunk in both,
    // so chunk 9 is written with 0xD9 and read with 0xE9.
    f[1] = char(Code::WriteLogoChunk + chunk);
    return f;
}

// Different bytes in every chunk, every row and every byte of a row.
LogoChunk patternChunk(int chunk) {
    LogoChunk dots{};
    for (int i = 0; i < ChunkBytes; ++i) {
        // The shift adds the row number, since a row has 32 bytes; the cast keeps the low eight
        // bits. In chunk 0, byte 0 is 0, byte 1 is 11, and byte 32 is 352 + 1 = 353, kept as 97.
        // Chunk 1 starts with 37.
        dots[size_t(i)] = uint8_t(chunk * 37 + i * 11 + (i >> 5));
    }
    return dots;
}

// With an empty payload this is how the printer names the chunk it wants next, or asks for the
// flag with code 0x50.
QByteArray shortFrame(uint8_t code) {
    return FormFixture::frame(code, QByteArray());
}

// A logo with every dot printed.
LogoBitmap allDots() {
    LogoBitmap logo;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            logo.setDot(x, y, true);
        }
    }
    return logo;
}

// --- Dots ---------------------------------------------------------------------------------

struct DotCase {
    // The place in printer terms: a chunk of 8 dot rows, a row in it from 0 to 7, and a byte in
    // that row from 0 to 31.
    int chunk, row, byte;
    // One bit is set, the highest being the leftmost dot. 0x10 is bit 4, three places from the
    // left, so in byte 10 it is x = 8 * 10 + 3 = 83; chunk 3, row 5 gives y = 8 * 3 + 5 = 29.
    uint8_t value;
    int x, y;
};

TEST(LogoDots, OneByteBitIsTheDotOfItsPlaceInBitmapAndImage) {
    const DotCase cases[] = {
        {0, 0, 0, 0x80, 0, 0},        // top-left pixel
        {0, 0, 0, 0x01, 7, 0},        // bit 0 is the eighth dot of the byte
        {15, 7, 31, 0x01, 255, 127},  // bottom-right pixel
        {3, 5, 10, 0x10, 83, 29},     // x = 8j + k, y = 8n + r
    };
    for (const DotCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "chunk " << c.chunk << " row " << c.row << " byte " << c.byte);
        LogoChunk dots{};
        // Rows follow one another in the chunk, 32 bytes each: row 5, byte 10 is index 170.
        dots[size_t(32 * c.row + c.byte)] = c.value;

        LogoBitmap fromChunk;
        fromChunk.setChunk(c.chunk, dots);
        EXPECT_TRUE(fromChunk.dot(c.x, c.y));
        EXPECT_EQ(fromChunk.dotCount(), 1);
        const QImage shown = logoImage(fromChunk);
        ASSERT_EQ(shown.size(), QSize(Width, Height));
        EXPECT_EQ(shown.pixel(c.x, c.y), Black);

        LogoBitmap fromDot;
        // The same dot set by its coordinates must give the same chunk and an equal bitmap, so
        // that both ways in agree on the bit order.
        fromDot.setDot(c.x, c.y, true);
        EXPECT_EQ(fromDot.chunk(c.chunk), dots);
        // The neighbouring chunk must stay empty. The remainder wraps chunk 15 round to chunk 0,
        // which keeps the index in range.
        EXPECT_EQ(fromDot.chunk((c.chunk + 1) % ChunkCount), LogoChunk{});
        EXPECT_EQ(fromDot, fromChunk);

        QImage picture = whitePicture();
        picture.setPixel(c.x, c.y, Black);
        EXPECT_EQ(logoDots(picture), fromChunk);
    }
}

TEST(LogoDots, AChunkReplacesOnlyItsBandAndPlacesOutsideAreIgnored) {
    LogoBitmap logo = allDots();
    // Chunk 2 covers rows 16 to 23. The checks below look at both ends of that band and at the
    // rows just outside it, 15 and 24; 256 * 120 dots remain.
    logo.setChunk(2, LogoChunk{});
    EXPECT_FALSE(logo.dot(0, 16));
    EXPECT_FALSE(logo.dot(255, 23));
    EXPECT_TRUE(logo.dot(0, 15));
    EXPECT_TRUE(logo.dot(0, 24));
    EXPECT_EQ(logo.dotCount(), Width * (Height - 8));

    const LogoBitmap before = logo;
    // One below and one above the valid chunks 0 to 15. Setting such a chunk leaves the bitmap as
    // it was, and getting it gives an empty chunk.
    for (const int n : {-1, ChunkCount}) {
        logo.setChunk(n, LogoChunk{});
        EXPECT_EQ(logo.chunk(n), LogoChunk{}) << n;
    }
    // Clearing is the telling operation here, as the dots outside band 2 are set. A place that
    // slipped into the next row, such as x = 256 becoming x = 0 of row 1, would clear a dot and
    // break the comparison with the copy.
    logo.setDot(-1, 0, false);
    logo.setDot(Width, 0, false);
    logo.setDot(0, Height, false);
    EXPECT_EQ(logo, before);
    EXPECT_FALSE(logo.dot(-1, 0));
    EXPECT_FALSE(logo.dot(0, Height));

    // All chunks are set before the first is compared, so a chunk that spilled into its neighbour
    // would be noticed.
    for (int n = 0; n < ChunkCount; ++n) {
        logo.setChunk(n, patternChunk(n));
    }
    for (int n = 0; n < ChunkCount; ++n) {
        EXPECT_EQ(logo.chunk(n), patternChunk(n)) << "chunk " << n;
    }
    EXPECT_EQ(logoDots(logoImage(logo)), logo) << "the image shows every dot and no other";
}

TEST(LogoDots, OnlyPureWhiteIsABlankDot) {
    struct ColourCase {
        QRgb colour;
        bool dot;
    };
    const ColourCase cases[] = {
        {qRgb(255, 255, 255), false}, {qRgb(254, 254, 254), true}, {qRgb(255, 255, 254), true},
        {qRgb(254, 255, 255), true},  {qRgb(0, 0, 0), true},       {qRgb(255, 0, 0), true},
    };
    for (const ColourCase& c : cases) {
        QImage picture = whitePicture();
        picture.setPixel(9, 8, c.colour);  // chunk 1, row 0, byte 1, bit 6
        LogoChunk expected{};
        // x = 9 is the second dot of byte 1, so its bit is 0x80 shifted right once, 0x40.
        // Comparing the whole chunk also shows that no neighbouring pixel became a dot.
        expected[1] = c.dot ? 0x40 : 0x00;
        EXPECT_EQ(logoDots(picture).chunk(1), expected) << std::hex << c.colour;
        EXPECT_EQ(isLogoDot(c.colour), c.dot) << std::hex << c.colour;
    }
}

TEST(LogoDots, AnyPictureGoesTopLeftOverWhitePaper) {
    // Smaller than the logo both ways. The grey is not pure white, so all 100 * 50 pixels become
    // dots, and the first column and row beyond the picture stay blank.
    QImage small(100, 50, QImage::Format_RGB32);
    small.fill(qRgb(128, 128, 128));
    const LogoBitmap fromSmall = logoDots(small);
    EXPECT_TRUE(fromSmall.dot(99, 49));
    EXPECT_FALSE(fromSmall.dot(100, 0));
    EXPECT_FALSE(fromSmall.dot(0, 50));
    EXPECT_EQ(fromSmall.dotCount(), 100 * 50);

    // Larger than the logo both ways. One black pixel lies in the last corner that fits and two
    // lie just past the right and bottom edges, so a count of 1 means that the picture is cropped,
    // not scaled or wrapped.
    QImage large = whitePicture(300, 200);
    large.setPixel(255, 127, Black);
    large.setPixel(256, 0, Black);
    large.setPixel(0, 128, Black);
    const LogoBitmap fromLarge = logoDots(large);
    EXPECT_TRUE(fromLarge.dot(255, 127));
    EXPECT_EQ(fromLarge.dotCount(), 1);

    QImage clear(Width, Height, QImage::Format_ARGB32);
    // Qt::transparent is black with alpha 0. If alpha were dropped before the picture is laid on
    // white, the whole logo would come out printed.
    clear.fill(Qt::transparent);
    // Alpha 128 of 255 leaves black about half covering the white paper. The result is a mid grey,
    // which is not pure white and so becomes a dot.
    clear.setPixel(1, 1, qRgba(0, 0, 0, 128));
    const LogoBitmap fromClear = logoDots(clear);
    EXPECT_FALSE(fromClear.dot(0, 0)) << "a transparent pixel is paper";
    EXPECT_TRUE(fromClear.dot(1, 1)) << "a half-transparent one prints";
    EXPECT_EQ(fromClear.dotCount(), 1);
}

// --- Read chain ---------------------------------------------------------------------------

TEST(LogoRead, SixteenChunksThenTheFlagFillTheImage) {
    FormFixture f;
    f.enterServiceMode();
    f.w.BtnLogoRead.click();
    ASSERT_EQ(f.port.writes.size(), 1u);
    EXPECT_EQ(f.port.writes[0], QByteArray::fromHex("5fe0000d"));
    EXPECT_EQ(f.w.edtStatus.text(), PleaseWaitText);
    EXPECT_FALSE(f.w.page.enabled());
    EXPECT_FALSE(f.w.BtnLogoWrite.enabled());

    std::vector<int> progress;
    for (int n = 0; n < ChunkCount; ++n) {
        f.port.deliver(chunkReply(n, patternChunk(n)));
        progress.push_back(f.w.PBar.position());
        // After chunk n there are n + 1 answered requests and the one just sent: two writes after
        // chunk 0, and 17 after chunk 15, the last of them the flag request.
        ASSERT_EQ(f.port.writes.size(), size_t(n + 2));
        const QByteArray next =
            n < 15 ? QByteArray::fromHex("5fe0000d") : QByteArray::fromHex("5f55000d");
        QByteArray expected = next;
        if (n < 15) {
            // The code byte counts up with the chunk: after chunk 2 the next request carries 0xE3.
            // After chunk 15 the expected frame stays the flag request 0x55.
            expected[1] = char(Code::ReadLogoChunk + n + 1);
        }
        EXPECT_EQ(f.port.writes.back(), expected) << "after chunk " << n;
        EXPECT_FALSE(f.w.BtnLogoWrite.enabled()) << "only the whole read opens the write";
        EXPECT_FALSE(f.w.page.enabled());
    }
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    // The flag has not been answered yet, so this shows that the chunks reach the picture as they
    // arrive and do not wait for the end of the read.
    for (int n = 0; n < ChunkCount; ++n) {
        EXPECT_EQ(f.w.imgGraphLogo.dots().chunk(n), patternChunk(n)) << "chunk " << n;
    }

    // The flag's answer ends the read: 0xCC ticks the print box, the progress bar returns to 0 and
    // the page is released. No request follows it, so the count stays at 17.
    f.port.deliver(QByteArray::fromHex("5f5501cc0d"));
    EXPECT_TRUE(f.w.chbLogo.checked());
    EXPECT_TRUE(f.w.BtnLogoWrite.enabled());
    EXPECT_TRUE(f.w.BtnLogoOpen.enabled());
    EXPECT_EQ(f.w.PBar.position(), 0);
    EXPECT_EQ(f.w.edtStatus.text(), ReadDoneText);
    EXPECT_TRUE(f.w.page.enabled());
    EXPECT_FALSE(f.form.engine.AwaitingReply());
    EXPECT_EQ(f.port.writes.size(), 17u);
    EXPECT_TRUE(f.dialogs.boxes.empty());
}

// Writing opens only with a read in service mode: a late chunk after leaving it opens nothing.
TEST(LogoRead, LateChunkAfterLeavingServiceModeOpensNoWrite) {
    FormFixture f;
    f.enterServiceMode();
    f.w.BtnLogoRead.click();
    // Service mode is left while chunk 0 is still awaited. The chunk delivered after the leave's
    // answer belongs to that earlier read.
    f.w.BtnServiceMode.click();
    f.port.deliverHex("5f10000d");
    f.port.deliver(chunkReply(0, patternChunk(0)));
    EXPECT_FALSE(f.w.BtnLogoWrite.enabled());
}

TEST(LogoRead, OnlyCCChecksThePrintBox) {
    struct FlagCase {
        bool before;
        uint8_t flag;
        bool after;
    };
    // Both starting states are tried, so that a flag which leaves the box alone is told apart from
    // one that sets it: 0x33 must untick a ticked box, and 0xCC must keep it ticked.
    const FlagCase cases[] = {
        {false, 0xCC, true}, {false, 0x01, false}, {false, 0x33, false},
        {true, 0x33, false}, {true, 0x00, false},  {true, 0xCC, true},
    };
    for (const FlagCase& c : cases) {
        FormFixture f;
        f.enterServiceMode();
        f.w.chbLogo.userToggle(c.before);
        // The flag request that ends a logo read.
        f.form.run([&] { f.form.engine.SendCommand(Code::ReadLogoFlag, 4); });
        f.port.deliver(FormFixture::frame(Code::ReadLogoFlag, {c.flag}));
        EXPECT_EQ(f.w.chbLogo.checked(), c.after) << std::hex << int(c.flag);
        EXPECT_EQ(f.w.BtnLogoOpen.enabled(), c.after) << std::hex << int(c.flag);
        // One write is the flag request itself; ticking or unticking the box from the answer sends
        // nothing more.
        EXPECT_EQ(f.port.writes.size(), 1u);
    }
}

// --- Write chain --------------------------------------------------------------------------

// A printer on the fake port: it keeps the chunks and the flag written to it, names the next
// chunk it wants (0x50 once it has all), answers the reads with what it holds, and answers a
// barrier. Each request is answered once the handler that sent it returns.
class LogoPrinter {
  public:
    // The port keeps a callback that points to this object, so the printer must stay alive while
    // the port may write, and the fixture must outlive the printer.
    explicit LogoPrinter(FormFixture& f) : f_(f) {
        f_.port.onWrite = [this](const QByteArray& req) { answer(req); };
    }
    // Delivers the queued answers and those to the requests they cause. Until it is called the
    // tool has no answer, which lets a test change the form between click and reply.
    void run() { pending_.run(); }
    // Chunks (0 to 15) whose write the printer acknowledges but does not keep.
    QList<int> ignored;
    // When set, the flag write is still answered as usual but heldFlag keeps its old value, so the
    // difference shows up in the read-back alone.
    bool ignoreFlag = false;
    // How often in a row the printer names a chunk again after receiving it.
    std::map<int, int> askAgain;
    // The chunk the printer names after chunk n instead of n + 1: it leads the write past the
    // chunks between.
    std::map<int, int> leadTo;
    // Starts empty and outlives a single write: a chunk that a later write skips or that is
    // ignored keeps its earlier content, and reads return that content.
    std::array<LogoChunk, ChunkCount> held{};
    uint8_t heldFlag = 0;
    std::vector<QByteArray> requests;  // everything sent apart from barriers

  private:
    void answer(const QByteArray& req) {
        const auto code = static_cast<uint8_t>(req[1]);
        // An article read serves as the barrier. It is answered but left out of requests, so the
        // tests can count logo requests and pick them by index whether or not barriers were sent.
        if (code == Code::ReadArticle) {
            pending_.push(FormFixture::articleReadAnswer(req));
            return;
        }
        requests.push_back(req);
        // The high four bits give the command and the low four the chunk, which is just enough for
        // 0 to 15. 0xD9 is a write of chunk 9.
        if ((code & 0xF0) == Code::WriteLogoChunk) {
            const int chunk = code & 0x0F;
            if (!ignored.contains(chunk)) {
                // The payload starts at offset 3, after the start, code and length bytes.
                std::copy(req.begin() + 3, req.begin() + 3 + ChunkBytes,
                          held[size_t(chunk)].begin());
            }
            // The map adds a zero for a chunk that no test listed, so such a chunk is asked for
            // once. With 2 the first two sends are answered by the same chunk and the third by the
            // next: three sends in all.
            int& again = askAgain[chunk];
            const bool repeat = again > 0;
            again = std::max(0, again - 1);
            const auto lead = leadTo.find(chunk);
            // Asking again goes before leadTo, and leadTo before plain counting. After chunk 15
            // the next would be 16, which is no chunk, so the flag is asked for instead.
            const int next = repeat ? chunk : lead != leadTo.end() ? lead->second : chunk + 1;
            pending_.push(next < ChunkCount ? shortFrame(uint8_t(Code::WriteLogoChunk + next))
                                            : shortFrame(Code::WriteLogoFlag));
        } else if (code == Code::WriteLogoFlag) {
            if (!ignoreFlag) {
                heldFlag = static_cast<uint8_t>(req[3]);
            }
            pending_.push(req);  // the flag write's answer repeats it
        } else if ((code & 0xF0) == Code::ReadLogoChunk) {
            pending_.push(chunkReply(code & 0x0F, held[size_t(code & 0x0F)]));
        } else if (code == Code::ReadLogoFlag) {
            pending_.push(FormFixture::frame(Code::ReadLogoFlag, {heldFlag}));
        }
    }
    // Must stay declared before pending_, whose initialiser uses it: members are initialised in
    // the order of declaration.
    FormFixture& f_;
    ReplyQueue pending_{f_.port};
};

// Starts each test in service mode with the write button enabled, the print box unticked and the
// port open for use. A test that leaves the box alone therefore writes the flag as 0x33, and one
// that ticks it writes 0xCC.
class LogoWriteTest : public ::testing::Test {
  protected:
    LogoWriteTest() {
        // Has to come before the toggles: outside service mode ticking the box does not enable
        // writing, and the clicks in the tests would send nothing.
        f.enterServiceMode();
        // Checking the box in service mode enables the write; unchecking leaves it enabled.
        f.w.chbLogo.userToggle(true);
        f.w.chbLogo.userToggle(false);
    }
    static LogoBitmap patternPicture() {
        LogoBitmap picture;
        for (int n = 0; n < ChunkCount; ++n) {
            picture.setChunk(n, patternChunk(n));
        }
        return picture;
    }
    FormFixture f;
};

TEST_F(LogoWriteTest, AllWhitePictureSendsSixteenZeroChunksThenTheFlag33) {
    f.w.imgGraphLogo.setDots(LogoBitmap{});
    ASSERT_TRUE(f.w.BtnLogoWrite.enabled());
    f.w.BtnLogoWrite.click();
    ASSERT_EQ(f.port.writes.size(), 1u);
    EXPECT_EQ(f.port.writes[0], chunkRequest(0, LogoChunk{}));
    EXPECT_EQ(f.port.writes[0].size(), 260);
    EXPECT_EQ(f.w.edtStatus.text(), WritingText);
    std::vector<int> progress{f.w.PBar.position()};

    for (int m = 1; m < ChunkCount; ++m) {
        // The printer's answer to chunk m - 1 names chunk m. With the first chunk sent by the
        // click, m + 1 requests have gone out after it.
        f.port.deliver(shortFrame(uint8_t(Code::WriteLogoChunk + m)));
        ASSERT_EQ(f.port.writes.size(), size_t(m + 1));
        EXPECT_EQ(f.port.writes.back(), chunkRequest(m, LogoChunk{})) << "chunk " << m;
        EXPECT_FALSE(f.w.page.enabled());
        progress.push_back(f.w.PBar.position());
    }
    // The click gives 1, and naming chunk m gives m + 1 up to chunk 14. Chunk 15 leaves the bar at
    // 15, hence the repeated last value.
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15}));

    f.port.deliver(shortFrame(Code::WriteLogoFlag));
    ASSERT_EQ(f.port.writes.size(), 17u);
    // 0x33 stands for the unticked box. The flag is held back until the printer asks for it with
    // 0x50, after the last chunk.
    EXPECT_EQ(f.port.writes.back(), QByteArray::fromHex("5f5001330d"));
    EXPECT_TRUE(f.form.logo.LogoFlagSent);
    EXPECT_EQ(f.w.PBar.position(), 15);
    EXPECT_TRUE(f.form.engine.AwaitingReply());

    // The flag's answer repeats the request; then everything is read back.
    f.port.deliverHex("5f5001330d");
    EXPECT_FALSE(f.form.logo.LogoFlagSent);
    EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Provera upisa u toku..."));
    for (int m = 0; m < ChunkCount; ++m) {
        // 17 requests wrote the logo and the flag's answer caused the first read, so 18 have gone
        // out when m is 0. Each chunk delivered brings the next read.
        ASSERT_EQ(f.port.writes.size(), size_t(18 + m));
        EXPECT_EQ(f.port.writes.back(), FormFixture::frame(uint8_t(Code::ReadLogoChunk + m), {}));
        f.port.deliver(chunkReply(m, LogoChunk{}));
    }
    EXPECT_EQ(f.port.writes.back(), QByteArray::fromHex("5f55000d"));
    f.port.deliver(FormFixture::frame(Code::ReadLogoFlag, {0x33}));
    // 16 chunks and the flag written, then 16 chunks and the flag read back. The success text is
    // expected only after the last of these answers.
    EXPECT_EQ(f.port.writes.size(), 34u);
    EXPECT_EQ(f.w.PBar.position(), 0);
    EXPECT_EQ(f.w.edtStatus.text(), WriteDoneText);
    EXPECT_TRUE(f.w.page.enabled());
    EXPECT_FALSE(f.form.engine.AwaitingReply());
    EXPECT_TRUE(f.dialogs.boxes.empty());
}

// Success only when the printer holds every chunk and the flag as sent; otherwise the box names
// what differs, and the picture and the print box keep what the user asked for.
TEST_F(LogoWriteTest, VerifiedWriteNamesWhatThePrinterDoesNotHold) {
    struct Case {
        // Counted from 0 as in the frames, while the box counts from 1: chunks 2 and 6 are
        // reported as parts 3 and 7 of 16.
        QList<int> ignored;
        bool ignoreFlag;
        QString box;  // empty: success
    };
    const Case cases[] = {
        {{}, false, {}},
        {{2}, false, QStringLiteral("Logo nije upisan u kasu (razlikuje se deo 3 od 16).")},
        {{2, 6}, false, QStringLiteral("Logo nije upisan u kasu (razlikuje se deo 3 i 7 od 16).")},
        {{0, 15},
         false,
         QStringLiteral("Logo nije upisan u kasu (razlikuje se deo 1 i 16 od 16).")},
        {{}, true, QStringLiteral("Oznaka stampanja loga nije upisana u kasu.")},
        {{2, 6},
         true,
         QStringLiteral("Logo nije upisan u kasu (razlikuje se deo 3 i 7 od 16). "
                        "Oznaka stampanja loga nije upisana u kasu.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box.toStdString());
        FormFixture g;
        g.enterServiceMode();
        g.w.chbLogo.userToggle(true);
        const LogoBitmap picture = patternPicture();
        g.w.imgGraphLogo.setDots(picture);
        LogoPrinter printer(g);
        printer.ignored = c.ignored;
        printer.ignoreFlag = c.ignoreFlag;
        // The box is ticked, so the write asks for 0xCC. Holding 0x33 beforehand makes an ignored
        // flag write differ in the read-back.
        printer.heldFlag = 0x33;
        g.w.BtnLogoWrite.click();
        printer.run();
        // The count is the same for success and failure: a chunk that differs does not stop the
        // read-back, which is how several parts can be named in one box.
        ASSERT_EQ(printer.requests.size(), 34u) << "16 chunks, the flag, 16 reads, the flag read";
        EXPECT_EQ(printer.requests[16], QByteArray::fromHex("5f5001cc0d"));
        EXPECT_TRUE(g.w.page.enabled());
        // The read-back is compared but not shown. Unlike a plain read it must leave picture and
        // box alone, or the second click below would write the printer's old content.
        EXPECT_EQ(g.w.imgGraphLogo.dots(), picture);
        EXPECT_TRUE(g.w.chbLogo.checked());
        if (c.box.isEmpty()) {
            EXPECT_TRUE(g.dialogs.boxes.empty());
            EXPECT_EQ(g.w.edtStatus.text(), WriteDoneText);
            continue;
        }
        ASSERT_EQ(g.dialogs.boxes.size(), 1u);
        EXPECT_EQ(g.dialogs.boxes[0].text, c.box);
        EXPECT_NE(g.w.edtStatus.text(), WriteDoneText);

        // A second click repeats the same write, and this time the printer keeps it.
        printer.ignored.clear();
        printer.ignoreFlag = false;
        printer.requests.clear();
        g.dialogs.boxes.clear();
        g.w.BtnLogoWrite.click();
        printer.run();
        ASSERT_EQ(printer.requests.size(), 34u);
        for (int n = 0; n < ChunkCount; ++n) {
            EXPECT_EQ(printer.held[size_t(n)], picture.chunk(n)) << "chunk " << n;
        }
        EXPECT_TRUE(g.dialogs.boxes.empty());
        EXPECT_EQ(g.w.edtStatus.text(), WriteDoneText);
    }
}

// A printer that leads the write past a chunk still holds there what an earlier write left: the
// read-back compares it with the picture asked at this click, never with what went out before.
TEST_F(LogoWriteTest, AChunkThePrinterLedThePastIsComparedWithThePictureAsked) {
    LogoPrinter printer(f);
    printer.heldFlag = 0x33;
    const LogoBitmap first = patternPicture();
    f.w.imgGraphLogo.setDots(first);
    f.w.BtnLogoWrite.click();
    printer.run();
    ASSERT_EQ(f.w.edtStatus.text(), WriteDoneText);

    LogoBitmap second;
    for (int n = 0; n < ChunkCount; ++n) {
        // The same patterns in reverse order. As n and 15 - n are never equal, each chunk differs
        // from what the first write left, and a skipped one cannot match by chance.
        second.setChunk(n, patternChunk(ChunkCount - 1 - n));
    }
    f.w.imgGraphLogo.setDots(second);
    // Chunk 3 is answered with 5, so chunk 4 is not asked for. The printer keeps pattern 4 there
    // while the second picture has pattern 11, and the box names part 5.
    printer.leadTo[3] = 5;
    printer.requests.clear();
    f.w.BtnLogoWrite.click();
    printer.run();
    EXPECT_EQ(printer.requests.size(), 33u) << "15 chunks, the flag, 16 reads, the flag read";
    EXPECT_EQ(printer.held[4], first.chunk(4));
    ASSERT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_EQ(f.dialogs.boxes[0].text,
              QStringLiteral("Logo nije upisan u kasu (razlikuje se deo 5 od 16)."));
    EXPECT_NE(f.w.edtStatus.text(), WriteDoneText);
    EXPECT_EQ(f.w.imgGraphLogo.dots(), second) << "the picture keeps what was asked";

    // The next click writes the picture again; the printer now asks for every chunk.
    printer.leadTo.clear();
    f.dialogs.boxes.clear();
    f.w.BtnLogoWrite.click();
    printer.run();
    EXPECT_TRUE(f.dialogs.boxes.empty());
    EXPECT_EQ(f.w.edtStatus.text(), WriteDoneText);
    for (int n = 0; n < ChunkCount; ++n) {
        EXPECT_EQ(printer.held[size_t(n)], second.chunk(n)) << "chunk " << n;
    }
}

// The chunks and the flag go out, and are compared, as the picture and the box were at the
// click, whatever they show while the write runs.
TEST_F(LogoWriteTest, TheClickDecidesWhatIsWrittenAndCompared) {
    LogoPrinter printer(f);
    const LogoBitmap picture = patternPicture();
    f.w.imgGraphLogo.setDots(picture);
    f.w.chbLogo.setChecked(true);
    f.w.BtnLogoWrite.click();
    // The click has sent the first chunk and its answer is still queued. Blanking the picture and
    // unticking the box now would change the later chunks, the flag and the comparison if the
    // write read them from the form as it went.
    f.w.imgGraphLogo.setDots(LogoBitmap{});
    f.w.chbLogo.setChecked(false);
    printer.run();
    ASSERT_EQ(printer.requests.size(), 34u);
    for (int n = 0; n < ChunkCount; ++n) {
        EXPECT_EQ(printer.requests[size_t(n)], chunkRequest(n, picture.chunk(n))) << "chunk " << n;
    }
    EXPECT_EQ(printer.requests[16], QByteArray::fromHex("5f5001cc0d"));
    EXPECT_TRUE(f.dialogs.boxes.empty());
    EXPECT_EQ(f.w.edtStatus.text(), WriteDoneText);
}

TEST_F(LogoWriteTest, PrinterNamesEachChunkAndResendsAreWhole) {
    LogoBitmap picture;
    for (int n = 0; n < ChunkCount; ++n) {
        picture.setChunk(n, patternChunk(n));
    }
    // Byte 0 of the pattern for chunk 0 is 0, so this adds the bit 0x80, as the expected chunk
    // below does. It shows that a single dot travels with its chunk.
    picture.setDot(0, 0, true);
    f.w.imgGraphLogo.setDots(picture);
    f.w.chbLogo.userToggle(true);

    f.w.BtnLogoWrite.click();
    LogoChunk first = patternChunk(0);
    first[0] |= 0x80;
    ASSERT_EQ(f.port.writes.size(), 1u);
    EXPECT_EQ(f.port.writes[0], chunkRequest(0, first));

    // The tool sends what the printer asks for, not what it counts itself.
    f.port.deliver(shortFrame(0xD9));
    EXPECT_EQ(f.port.writes.back(), chunkRequest(9, patternChunk(9)));
    EXPECT_EQ(f.w.PBar.position(), 10);
    // A reply naming an earlier chunk answers nothing.
    f.port.deliver(shortFrame(0xD3));
    EXPECT_EQ(f.port.writes.size(), 2u);

    f.clock.advance(TransactionEngine::ReplyTimeoutMs);
    ASSERT_EQ(f.port.writes.size(), 3u);
    EXPECT_EQ(f.port.writes[2], chunkRequest(9, patternChunk(9))) << "re-sent whole";

    f.port.deliver(shortFrame(0xDF));
    EXPECT_TRUE(f.answerBarrier()) << "answered after a re-send: the line is uncertain";
    EXPECT_EQ(f.port.writes.back(), chunkRequest(15, patternChunk(15)));
    EXPECT_EQ(f.w.PBar.position(), 10) << "the last chunk keeps the count";
    f.port.deliver(shortFrame(Code::WriteLogoFlag));
    EXPECT_EQ(f.port.writes.back(), QByteArray::fromHex("5f5001cc0d"));
}

// The printer naming the chunk just sent again is honoured and the chunk re-sent whole (behind a
// barrier: the answer may be the line's copy), up to three asks in a row; a fourth stops the
// write with a box naming the chunk counted from 1.
TEST_F(LogoWriteTest, PrinterAskingAgainIsHonouredUpToThreeTimes) {
    struct Case {
        int chunk;
        int again;  // asks after the first
        bool stopped;
    };
    // The count leaves out the first ask, so 2 makes three asks and passes, while 3 makes four and
    // stops. For chunk 0 the click's own send counts as the first. Chunk 15 is tried because the
    // flag, not another chunk, follows it.
    const Case cases[] = {{4, 1, false}, {4, 2, false}, {4, 3, true}, {0, 3, true}, {15, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "chunk " << c.chunk << ", again " << c.again);
        FormFixture g;
        g.enterServiceMode();
        const LogoBitmap picture = patternPicture();
        g.w.imgGraphLogo.setDots(picture);
        g.w.chbLogo.userToggle(true);
        LogoPrinter printer(g);
        printer.heldFlag = 0x33;
        printer.askAgain[c.chunk] = c.again;
        g.w.BtnLogoWrite.click();
        printer.run();
        const QByteArray chunkWrite = chunkRequest(c.chunk, picture.chunk(c.chunk));
        const auto sends = std::count(printer.requests.begin(), printer.requests.end(), chunkWrite);
        if (c.stopped) {
            // The fourth ask is not followed by a send, so the chunk has gone out three times when
            // the write stops.
            EXPECT_EQ(sends, LogoRecord::MostAsksPerChunk);
            ASSERT_EQ(g.dialogs.boxes.size(), 1u);
            EXPECT_EQ(g.dialogs.boxes[0].text,
                      QStringLiteral("Kasa ponovo trazi deo loga %1; upis je prekinut.")
                          .arg(c.chunk + 1));
            EXPECT_TRUE(g.w.page.enabled());
            EXPECT_FALSE(g.form.engine.AwaitingReply());
            // A stopped write must not go on to the flag, or the printer would be told to print a
            // logo that is incomplete.
            EXPECT_EQ(std::count(printer.requests.begin(), printer.requests.end(),
                                 QByteArray::fromHex("5f5001cc0d")),
                      0);
            continue;
        }
        EXPECT_EQ(sends, c.again + 1);
        EXPECT_TRUE(g.dialogs.boxes.empty());
        EXPECT_EQ(g.w.edtStatus.text(), WriteDoneText);
    }
}

TEST_F(LogoWriteTest, GivingUpClearsTheFlagStepSoTheNextWriteStartsAfresh) {
    f.w.BtnLogoWrite.click();
    // Jumps to the last chunk, so that two answers are enough to bring the write to the flag.
    f.port.deliver(shortFrame(0xDF));
    f.port.deliver(shortFrame(Code::WriteLogoFlag));
    EXPECT_TRUE(f.form.logo.LogoFlagSent);
    // The flag request stays unanswered through its re-sends until the tool gives up with one box.
    // The step mark must go with it, or the next write's request for the flag could be taken for
    // the flag's answer.
    f.clock.advance(4 * TransactionEngine::ReplyTimeoutMs);
    ASSERT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_FALSE(f.form.logo.LogoFlagSent);
    EXPECT_TRUE(f.w.page.enabled());

    f.w.BtnLogoWrite.click();
    EXPECT_TRUE(f.answerBarrier()) << "the given-up flag write may still be answered";
    f.port.deliver(shortFrame(0xDF));
    f.port.deliver(shortFrame(Code::WriteLogoFlag));
    EXPECT_EQ(f.port.writes.back(), QByteArray::fromHex("5f5001330d"));
}

// A printer that answers everything twice: the copy of the last chunk's 0x50 passes for the
// flag's answer, so only the read-back shows whether the flag was taken.
TEST_F(LogoWriteTest, CopiedFlagAnswersAreCaughtByTheReadBack) {
    f.port.deliver(shortFrame(Code::WriteLogoFlag));
    EXPECT_TRUE(f.port.writes.empty()) << "no write runs: a stray 0x50 is ignored";

    for (const bool flagTaken : {true, false}) {
        SCOPED_TRACE(flagTaken ? "flag taken" : "flag request lost");
        FormFixture g;
        g.enterServiceMode();
        g.w.chbLogo.userToggle(true);
        g.w.chbLogo.userToggle(false);
        g.w.imgGraphLogo.setDots(LogoBitmap{});
        g.w.BtnLogoWrite.click();
        for (int m = 1; m < ChunkCount; ++m) {
            g.port.deliver(shortFrame(uint8_t(Code::WriteLogoChunk + m)));
        }
        // The first 0x50 asks for the flag and the second passes for its answer, which starts the
        // read-back. The remaining two must change nothing; the count below shows that the flag
        // went out once.
        for (int copy = 0; copy < 4; ++copy) {
            g.port.deliver(shortFrame(Code::WriteLogoFlag));
        }
        EXPECT_EQ(std::count(g.port.writes.begin(), g.port.writes.end(),
                             QByteArray::fromHex("5f5001330d")),
                  1);
        EXPECT_NE(g.w.edtStatus.text(), WriteDoneText) << "not before the read-back";
        for (int m = 0; m < ChunkCount; ++m) {
            g.port.deliver(chunkReply(m, LogoChunk{}));
        }
        // The chunks matched in both runs, so this byte alone decides: 0x33 is what was asked, and
        // 0xCC is an old flag that the printer still holds.
        g.port.deliver(FormFixture::frame(Code::ReadLogoFlag, {uint8_t(flagTaken ? 0x33 : 0xCC)}));
        if (flagTaken) {
            EXPECT_EQ(g.w.edtStatus.text(), WriteDoneText);
            EXPECT_TRUE(g.dialogs.boxes.empty());
        } else {
            ASSERT_EQ(g.dialogs.boxes.size(), 1u);
            EXPECT_EQ(g.dialogs.boxes[0].text,
                      QStringLiteral("Oznaka stampanja loga nije upisana u kasu."));
            EXPECT_FALSE(g.w.chbLogo.checked()) << "the box keeps what the user asked";
        }
        EXPECT_FALSE(g.form.engine.AwaitingReply());
    }
}

// --- Buttons and the print box ------------------------------------------------------------

TEST(LogoButtons, PrintBoxEnablesOpenAlwaysAndWriteInServiceMode) {
    FormFixture f;
    EXPECT_FALSE(f.w.BtnLogoOpen.enabled());
    EXPECT_TRUE(f.w.chbLogo.enabled());

    f.w.chbLogo.userToggle(true);
    EXPECT_TRUE(f.w.BtnLogoOpen.enabled());
    EXPECT_FALSE(f.w.BtnLogoWrite.enabled()) << "no writing outside service mode";
    f.w.chbLogo.userToggle(false);
    EXPECT_FALSE(f.w.BtnLogoOpen.enabled());
    // The picture follows the box here, being disabled together with the open button when the box
    // is unticked.
    EXPECT_FALSE(f.w.imgGraphLogo.enabled());

    f.enterServiceMode();
    // Entering service mode does not open the write by itself; the tick that follows does.
    EXPECT_FALSE(f.w.BtnLogoWrite.enabled());
    f.w.chbLogo.userToggle(true);
    EXPECT_TRUE(f.w.BtnLogoOpen.enabled());
    EXPECT_TRUE(f.w.BtnLogoWrite.enabled());
    EXPECT_TRUE(f.w.imgGraphLogo.enabled());
    f.w.chbLogo.userToggle(false);
    EXPECT_FALSE(f.w.BtnLogoOpen.enabled());
    EXPECT_FALSE(f.w.imgGraphLogo.enabled());
    EXPECT_TRUE(f.w.BtnLogoWrite.enabled()) << "unchecking keeps the write button";
    EXPECT_TRUE(f.port.writes.empty()) << "the box sends nothing";
}

TEST(LogoButtons, OutsideServiceModeReadIsRefusedAndWriteDoesNothing) {
    FormFixture f;
    f.w.CBComPort.setText(QStringLiteral("/dev/ttyFAKE"));
    f.w.BtnCom.click();
    // Both buttons are enabled by hand so that the clicks reach their handlers, which have to
    // check for service mode themselves. Read answers with a box, while write stays silent: the
    // number of boxes remains 1 below.
    f.w.BtnLogoRead.setEnabled(true);
    f.w.BtnLogoWrite.setEnabled(true);

    f.w.BtnLogoRead.click();
    ASSERT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_EQ(f.dialogs.boxes[0].caption, ErrorCaption);
    EXPECT_EQ(f.dialogs.boxes[0].text, NotInServiceModeText);

    f.w.BtnLogoWrite.click();
    EXPECT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_TRUE(f.port.writes.empty());
    EXPECT_TRUE(f.w.page.enabled());
}

TEST(LogoButtons, StartupPictureIsAPlainLogoOfDots) {
    FormFixture f;
    EXPECT_EQ(f.w.imgGraphLogo.dots(), startupLogo());
    const int dots = f.w.imgGraphLogo.dots().dotCount();
    // Rough bounds that rule out a nearly empty or mostly black picture; the next test fixes the
    // exact shape.
    EXPECT_GT(dots, 500);
    EXPECT_LT(dots, Width * Height / 2);
}

// The ticket's parts, each at a dot that only it decides: worked out when the program is built,
// the shape must stay the one drawn with the distances themselves.
TEST(LogoButtons, StartupPictureIsTheTicket) {
    struct Spot {
        int x, y;
        bool printed;
        const char* part;
    };
    // Many spots come in pairs on either side of an edge, such as x = 23 blank and x = 24 printed
    // at the left notch. The right notch mirrors it: 255 - 24 = 231 is printed and 255 - 23 = 232
    // is blank.
    const Spot spots[] = {
        {9, 30, false, "outside"},
        {10, 10, true, "outline"},
        {10, 64, false, "left notch"},
        {23, 64, false, "notch, just inside"},
        {24, 64, true, "notch edge"},
        {231, 64, true, "right notch edge"},
        {232, 64, false, "right notch"},
        {100, 40, true, "print bar"},
        {100, 50, false, "between bars"},
        {182, 18, true, "perforation"},
        {182, 24, false, "perforation gap"},
        {212, 64, true, "stamp centre"},
        {217, 64, false, "inside the stamp ring"},
        {222, 64, true, "stamp ring"},
        {212, 77, false, "outside the stamp ring"},
    };
    const LogoBitmap logo = startupLogo();
    for (const Spot& s : spots) {
        EXPECT_EQ(logo.dot(s.x, s.y), s.printed) << s.part;
    }
    // The total catches a changed dot that none of the spots touches, unless another change
    // balances it.
    EXPECT_EQ(logo.dotCount(), 6203);
}

// --- Picture files ------------------------------------------------------------------------

class LogoPictureTest : public ::testing::Test {
  protected:
    LogoPictureTest() {
        // An ASSERT macro returns from the function and cannot be used in a constructor, so a
        // failure here is recorded and the test goes on.
        EXPECT_TRUE(dir.isValid());
        f.w.chbLogo.userToggle(true);  // enables the open button
        // A copy of the startup logo, taken before a file is opened. The tests of refused files
        // compare with it to show that the picture was kept.
        before = f.w.imgGraphLogo.dots();
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QString writeFile(const QString& name, const QByteArray& bytes) const {
        // The local QFile is closed when the function returns, which puts the bytes on disk before
        // the caller opens the path.
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path(name);
    }
    void open(const QString& file) {
        // The file is read here, before the click, and the result is queued as the dialog's
        // answer; the click then takes it. Whatever rights the reading needs must hold during this
        // call.
        f.dialogs.pictureAnswers.push_back(openLogoPicture(file));
        f.w.BtnLogoOpen.click();
    }

    QTemporaryDir dir;
    FormFixture f;
    LogoBitmap before;
};

// A 1 x 1 GIF whose one pixel is black (Qt reads GIF but does not write it).
const QByteArray BlackGif =
    QByteArray::fromHex("47494638396101000100800000000000ffffff2c00000000010001000002024401003b");

TEST_F(LogoPictureTest, CommonFormatsOpenAsDots) {
    struct FormatCase {
        const char* file;
        QSize size;
    };
    for (const FormatCase c :
         {FormatCase{"logo.png", {256, 128}}, FormatCase{"logo.bmp", {256, 128}},
          FormatCase{"logo.jpg", {256, 128}}}) {
        QImage picture = whitePicture(c.size.width(), c.size.height());
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 64; ++x) {
                picture.setPixel(x, y, Black);
            }
        }
        // Without a format name Qt picks the format from the file suffix. Quality 100 matters for
        // the JPEG, which is lossy; the dots checked below lie well away from the block's edges
        // for the same reason.
        ASSERT_TRUE(picture.save(path(c.file), nullptr, 100)) << c.file;
        open(path(c.file));
        const LogoBitmap& shown = f.w.imgGraphLogo.dots();
        EXPECT_TRUE(shown.dot(10, 10)) << c.file;
        EXPECT_FALSE(shown.dot(200, 100)) << c.file;
        EXPECT_TRUE(f.dialogs.boxes.empty()) << c.file;
        f.w.imgGraphLogo.setDots(before);
    }
    open(writeFile(QStringLiteral("dot.gif"), BlackGif));
    EXPECT_TRUE(f.w.imgGraphLogo.dots().dot(0, 0));
    EXPECT_EQ(f.w.imgGraphLogo.dots().dotCount(), 1);
    // The picture is 1 x 1, and a size other than the logo's brings a notice box, so this looks at
    // errors and not at boxes.
    EXPECT_TRUE(f.dialogs.errors.empty());
    EXPECT_TRUE(f.port.writes.empty()) << "opening sends nothing";
}

TEST_F(LogoPictureTest, OtherSizesGoTopLeftWithWhiteAroundAndTheWindowSaysSo) {
    struct SizeCase {
        QSize size;
        const char* notice;
    };
    // Larger both ways, smaller both ways, and wider but lower. The last needs a text of its own,
    // as the picture is both cut and surrounded by white.
    const SizeCase cases[] = {
        {{300, 200},
         "Slika ima 300 x 200 tacaka, a logo 256 x 128. Uzet je gornji levi deo slike."},
        {{100, 50},
         "Slika ima 100 x 50 tacaka, a logo 256 x 128. Slika je postavljena u gornji levi "
         "ugao, ostatak loga je beo."},
        {{300, 50},
         "Slika ima 300 x 50 tacaka, a logo 256 x 128. Uzet je gornji levi deo slike, ostatak "
         "loga je beo."},
    };
    for (const SizeCase& c : cases) {
        QImage picture(c.size, QImage::Format_RGB32);
        picture.fill(Black);
        ASSERT_TRUE(picture.save(path(QStringLiteral("other.png"))));
        f.dialogs.boxes.clear();
        open(path(QStringLiteral("other.png")));
        ASSERT_EQ(f.dialogs.boxes.size(), 1u) << c.notice;
        EXPECT_EQ(f.dialogs.boxes[0].caption, NoticeCaption);
        EXPECT_EQ(f.dialogs.boxes[0].text, QString::fromLatin1(c.notice));
        const LogoBitmap& shown = f.w.imgGraphLogo.dots();
        const int w = std::min(Width, c.size.width());
        const int h = std::min(Height, c.size.height());
        // The overlap decides: 300 x 50 gives 256 * 50 = 12800 dots. The dot in its last corner
        // shows that the overlap starts at the top left.
        EXPECT_EQ(shown.dotCount(), w * h) << c.notice;
        EXPECT_TRUE(shown.dot(w - 1, h - 1)) << c.notice;
    }
}

QByteArray le32(uint32_t v) {
    QByteArray b;
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first, as BMP headers store their numbers: 54 becomes 36 00 00 00.
        b.append(char((v >> (8 * i)) & 0xFF));
    }
    return b;
}

// A BMP header that declares a picture of the given size and carries no pixels.
QByteArray bmpHeader(uint32_t width, uint32_t height) {
    QByteArray b("BM");
    // The file header takes 14 bytes and the info header 40, so the file size and the offset of
    // the pixels are both 54: the pixels would start where the file ends.
    b += le32(54) + le32(0) + le32(54);
    b += le32(40) + le32(width) + le32(height);
    b += QByteArray::fromHex("01001800");  // one plane, 24 bits
    b += le32(0) + le32(0) + le32(2835) + le32(2835) + le32(0) + le32(0);
    return b;
}

TEST_F(LogoPictureTest, HugeOrBrokenFilesAreRefusedWithAMessage) {
    // A whole, valid picture that exceeds 4096 in width alone, so one side too long is enough for
    // the refusal.
    QImage wide = whitePicture(5000, 16);
    ASSERT_TRUE(wide.save(path(QStringLiteral("wide.png"))));
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    whitePicture().save(&png, "PNG");

    struct BadCase {
        QString file;
        QString text;
    };
    const BadCase cases[] = {
        {writeFile(QStringLiteral("huge.bmp"), bmpHeader(10000, 10000)),
         QStringLiteral("Slika iz fajla \"huge.bmp\" je prevelika: 10000 x 10000 tacaka (najvise "
                        "4096 x 4096).")},
        {path(QStringLiteral("wide.png")),
         QStringLiteral("Slika iz fajla \"wide.png\" je prevelika: 5000 x 16 tacaka (najvise "
                        "4096 x 4096).")},
        {writeFile(QStringLiteral("broken.png"), "this is not a picture"),
         QStringLiteral("Slika iz fajla \"broken.png\" ne moze da se procita")},
        {writeFile(QStringLiteral("cut.png"), png.data().left(40)),
         QStringLiteral("Slika iz fajla \"cut.png\" ne moze da se procita")},
        {path(QStringLiteral("missing.png")),
         QStringLiteral("Slika iz fajla \"missing.png\" ne moze da se procita")},
    };
    for (const BadCase& c : cases) {
        f.dialogs.boxes.clear();
        open(c.file);
        ASSERT_EQ(f.dialogs.boxes.size(), 1u) << c.file.toStdString();
        EXPECT_EQ(f.dialogs.boxes[0].caption, ErrorCaption);
        // Compared by its beginning, since the reason that may follow the file name is left open
        // here.
        EXPECT_TRUE(f.dialogs.boxes[0].text.startsWith(c.text))
            << f.dialogs.boxes[0].text.toStdString();
        EXPECT_EQ(f.w.imgGraphLogo.dots(), before) << "the logo is kept";
    }
    EXPECT_TRUE(f.dialogs.errors.empty());
}

// Runs with the rights of an ordinary user, for a file that root could read anyway.
class AsOrdinaryUser {
  public:
    // The user is changed only if the tests run as root; otherwise the file's permissions already
    // apply and the object does nothing.
    AsOrdinaryUser() : root_(geteuid() == 0) {
        if (root_) {
            EXPECT_EQ(seteuid(65534), 0);
        }
    }
    // seteuid changed just the effective user, so the process may still return to root. The flag
    // kept from the constructor is needed, because geteuid() no longer gives 0 at this point.
    ~AsOrdinaryUser() {
        if (root_) {
            EXPECT_EQ(seteuid(0), 0);
        }
    }

  private:
    bool root_;
};

TEST_F(LogoPictureTest, OnlyAReadablePlainFileIsOpened) {
    const QString fifo = path(QStringLiteral("fifo.png"));
    // Opening a FIFO for reading normally blocks until a writer appears, and this one has none.
    // The kind of file must be checked without such a wait, or the test would hang.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    whitePicture().save(&png, "PNG");
    // Holds a valid PNG of the logo's size, so missing permission is the one reason left for
    // refusing it.
    const QString locked = writeFile(QStringLiteral("locked.png"), png.data());
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));

    struct Case {
        QString file;
        QString shownName;
        QString reason;
        bool asOrdinaryUser;
    };
    const Case cases[] = {
        {fifo, QStringLiteral("fifo.png"), QStringLiteral("to je cev (FIFO), a ne obican fajl"),
         false},
        {QStringLiteral("/dev/zero"), QStringLiteral("zero"),
         QStringLiteral("to je uredjaj, a ne obican fajl"), false},
        {dir.path(), QFileInfo(dir.path()).fileName(),
         QStringLiteral("to je folder, a ne obican fajl"), false},
        {locked, QStringLiteral("locked.png"),
         QStringLiteral("fajl ne moze da se otvori (nemate pravo pristupa)"), true},
    };
    for (const Case& c : cases) {
        f.dialogs.boxes.clear();
        if (c.asOrdinaryUser) {
            // The block limits the change of user to this one file: the destructor restores root
            // before the checks and the next case.
            AsOrdinaryUser user;
            open(c.file);
        } else {
            open(c.file);
        }
        ASSERT_EQ(f.dialogs.boxes.size(), 1u) << c.file.toStdString();
        EXPECT_EQ(f.dialogs.boxes[0].caption, ErrorCaption);
        EXPECT_EQ(f.dialogs.boxes[0].text,
                  QStringLiteral("Slika iz fajla \"%1\" ne moze da se procita: %2")
                      .arg(c.shownName, c.reason));
        EXPECT_EQ(f.w.imgGraphLogo.dots(), before) << "the logo is kept";
    }
}

TEST_F(LogoPictureTest, CancelledDialogChangesNothing) {
    // No picture answer was queued, so the click gets none from the dialog, and neither a new
    // picture nor a box may follow.
    f.w.BtnLogoOpen.click();
    EXPECT_EQ(f.w.imgGraphLogo.dots(), before);
    EXPECT_TRUE(f.dialogs.boxes.empty());
}

}  // namespace
}  // namespace tarvik::testing
