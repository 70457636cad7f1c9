// End-to-end round trips of the logo and its print flag through the real window and a printer on
// a serial line: pictures opened from files, written, and read back dot for dot. Checks of the
// project simulator's sample logo are kept apart and skipped elsewhere.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "link/messages.h"
#include "platform/logo_image.h"
#include "platform/logo_picture_file.h"
#include "tests/e2e_support/e2e_fixture.h"

namespace tarvik::testing {
namespace {

constexpr int W = 256;
constexpr int H = 128;
constexpr QRgb White = 0xFFFFFFFF;

std::string u8(const QString& text) {
    return text.toStdString();
}

// The dots of a picture as the printer gets them: everything but pure white prints.
using Dots = std::vector<bool>;

Dots dotsOf(const QImage& image) {
    Dots dots(size_t(W * H), false);
    for (int y = 0; y < H && y < image.height(); ++y) {
        for (int x = 0; x < W && x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            dots[size_t(y * W + x)] = !(qRed(c) == 255 && qGreen(c) == 255 && qBlue(c) == 255);
        }
    }
    return dots;
}

// Where two dot sets differ, for the failure message.
std::string difference(const Dots& got, const Dots& want) {
    int count = 0;
    std::string first;
    for (int i = 0; i < W * H; ++i) {
        if (got[size_t(i)] != want[size_t(i)]) {
            if (count++ == 0) {
                first = "first at x=" + std::to_string(i % W) + " y=" + std::to_string(i / W);
            }
        }
    }
    return count == 0 ? std::string("none") : std::to_string(count) + " dots differ, " + first;
}

// An irregular pattern, so that a swapped bit, byte, row or chunk shows. Its dots come in
// several colours, among them one that is almost white; the blanks are pure white.
bool patternDot(int x, int y) {
    const bool stripes = (x * x + 3 * y) % 7 < 3;
    const bool checks = ((x / 16) + (y / 8)) % 2 == 0;
    const bool corner = (x == 0 && y == 0) || (x == W - 1 && y == H - 1);
    const bool blankCorner = (x == W - 1 && y == 0) || (x == 0 && y == H - 1);
    return corner || (!blankCorner && stripes != checks);
}

QImage patternPicture(bool inverted) {
    static const QRgb inks[] = {qRgb(0, 0, 0),   qRgb(255, 0, 0),     qRgb(254, 254, 254),
                                qRgb(0, 0, 255), qRgb(128, 128, 128), qRgb(255, 255, 0)};
    QImage image(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const bool dot = patternDot(x, y) != inverted;
            image.setPixel(x, y, dot ? inks[(x + 5 * y) % 6] : White);
        }
    }
    return image;
}

QImage whitePicture(int width = W, int height = H) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(White);
    return image;
}

class LogoE2e : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        const QStringList arguments = simulatorArguments();
        if (!arguments.isEmpty() && (!qEnvironmentVariableIsEmpty("TARVIK_SIM") ||
                                     !qEnvironmentVariableIsEmpty("TARVIK_E2E_PORT"))) {
            GTEST_SKIP() << "needs the project simulator's options";
        }
        f_ = std::make_unique<E2eFixture>(FixedRegional::comma(), arguments);
        ASSERT_FALSE(f_->simulator.portName().isEmpty()) << u8(f_->simulator.error());
        ASSERT_TRUE(f_->openPortAndEnterServiceMode()) << u8(f_->shownBoxes());
        status_ = std::make_shared<QStringList>();
        EditLine& line = f_->w.edtStatus;
        line.changed.connect([texts = status_, &line] {
            if (!line.text().isEmpty()) {
                texts->append(line.text());
            }
        });
    }

    // Options for the project simulator; a fixture that needs them is skipped elsewhere.
    virtual QStringList simulatorArguments() const { return {}; }

    QString save(const QImage& image, const QString& name) {
        const QString path = dir_.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG")) << u8(path);
        return path;
    }

    // Clicks the print box on screen until it shows `on`.
    void setPrintBox(bool on) {
        auto* box = qobject_cast<QCheckBox*>(f_->window.control(QStringLiteral("chbLogo")));
        ASSERT_NE(box, nullptr);
        if (box->isChecked() != on) {
            box->click();
        }
        ASSERT_EQ(f_->w.chbLogo.checked(), on);
    }

    // Opens a picture file through the open button; the print box must be checked for it.
    void open(const QString& path) {
        setPrintBox(true);
        ASSERT_TRUE(f_->w.BtnLogoOpen.enabled());
        f_->dialogs.pictureAnswers.push_back(openLogoPicture(path));
        ASSERT_TRUE(f_->clickAndWait(QStringLiteral("BtnLogoOpen")));
        EXPECT_TRUE(f_->dialogs.pictureAnswers.empty());
    }

    void clickExpecting(const char* button, const QString& doneText) {
        status_->clear();
        const size_t boxes = f_->dialogs.boxes.size();
        ASSERT_TRUE(f_->clickAndWait(QString::fromLatin1(button)))
            << button << " is not usable; boxes:\n"
            << u8(f_->shownBoxes());
        EXPECT_EQ(u8(status_->isEmpty() ? QString() : status_->last()), u8(doneText)) << button;
        EXPECT_EQ(f_->dialogs.boxes.size(), boxes) << u8(f_->shownBoxes());
        EXPECT_TRUE(f_->dialogs.errors.empty()) << u8(f_->shownBoxes());
        EXPECT_EQ(f_->w.PBar.position(), 0) << button;
        EXPECT_TRUE(f_->w.page.enabled()) << button;
        EXPECT_FALSE(f_->form.engine.AwaitingReply()) << button;
        EXPECT_FALSE(f_->form.logo.LogoFlagSent) << button;
    }

    Dots shownDots() const { return dotsOf(logoImage(f_->w.imgGraphLogo.dots())); }

    // The picture on screen is the one in the window's state.
    void expectPictureShown() {
        auto* label = qobject_cast<QLabel*>(f_->window.control(QStringLiteral("imgGraphLogo")));
        ASSERT_NE(label, nullptr);
        const QImage onScreen = label->pixmap().toImage();
        ASSERT_EQ(onScreen.size(), QSize(W, H));
        EXPECT_EQ(difference(dotsOf(onScreen), shownDots()), "none");
    }

    // Writes the picture on screen with the print flag `printed`, puts something else on the
    // screen, and reads the logo back.
    void writeAndReadBack(bool printed, const Dots& want) {
        setPrintBox(printed);
        EXPECT_EQ(f_->w.BtnLogoOpen.enabled(), printed);
        ASSERT_TRUE(f_->w.BtnLogoWrite.enabled());
        clickExpecting("BtnLogoWrite", WriteDoneText);

        // Clear the picture and the flag on screen.
        open(save(whitePicture(), QStringLiteral("white.png")));
        ASSERT_EQ(difference(shownDots(), Dots(size_t(W * H), false)), "none");
        setPrintBox(!printed);

        clickExpecting("BtnLogoRead", ReadDoneText);
        EXPECT_EQ(difference(shownDots(), want), "none");
        EXPECT_EQ(f_->w.chbLogo.checked(), printed);
        EXPECT_EQ(f_->w.BtnLogoOpen.enabled(), printed);
        EXPECT_TRUE(f_->w.BtnLogoWrite.enabled());
        expectPictureShown();
        auto* box = qobject_cast<QCheckBox*>(f_->window.control(QStringLiteral("chbLogo")));
        EXPECT_EQ(box->isChecked(), printed);
    }

    // Reads the logo, opens a pattern and its inverse from files, writes each with a different
    // print flag and reads it back; then puts the printer's logo back as it was found.
    void patternRoundTrip() {
        E2eFixture& f = *f_;
        EXPECT_FALSE(f.w.BtnLogoWrite.enabled());
        clickExpecting("BtnLogoRead", ReadDoneText);
        EXPECT_TRUE(f.w.BtnLogoWrite.enabled());
        const LogoBitmap original = f.w.imgGraphLogo.dots();
        const bool originalPrinted = f.w.chbLogo.checked();
        expectPictureShown();

        // Unchecking the print box locks the open button; checking it again frees it.
        setPrintBox(false);
        EXPECT_FALSE(f.w.BtnLogoOpen.enabled());
        EXPECT_TRUE(f.w.BtnLogoWrite.enabled());
        setPrintBox(true);
        EXPECT_TRUE(f.w.BtnLogoOpen.enabled());

        const QImage pattern = patternPicture(false);
        open(save(pattern, QStringLiteral("pattern.png")));
        EXPECT_TRUE(f.dialogs.boxes.empty()) << u8(f.shownBoxes());
        ASSERT_EQ(difference(shownDots(), dotsOf(pattern)), "none");
        expectPictureShown();
        writeAndReadBack(false, dotsOf(pattern));

        const QImage inverted = patternPicture(true);
        open(save(inverted, QStringLiteral("inverted.png")));
        ASSERT_EQ(difference(shownDots(), dotsOf(inverted)), "none");
        writeAndReadBack(true, dotsOf(inverted));

        // Leave the printer's logo as it was found.
        f.w.imgGraphLogo.setDots(original);
        setPrintBox(originalPrinted);
        clickExpecting("BtnLogoWrite", WriteDoneText);
    }

    QTemporaryDir dir_;
    std::unique_ptr<E2eFixture> f_;
    std::shared_ptr<QStringList> status_;
};

TEST_F(LogoE2e, PicturesWrittenAreReadBackDotForDot) {
    patternRoundTrip();
}

TEST_F(LogoE2e, SmallerPictureIsWrittenAtTheTopLeftOnWhite) {
    E2eFixture& f = *f_;
    clickExpecting("BtnLogoRead", ReadDoneText);
    const LogoBitmap original = f.w.imgGraphLogo.dots();
    const bool originalPrinted = f.w.chbLogo.checked();

    const QImage small = patternPicture(false).copy(0, 0, 100, 50);
    open(save(small, QStringLiteral("small.png")));
    ASSERT_EQ(f.dialogs.boxes.size(), 1u) << u8(f.shownBoxes());
    EXPECT_EQ(u8(f.dialogs.boxes[0].caption), u8(NoticeCaption));
    f.dialogs.boxes.clear();
    QImage placed = whitePicture();
    for (int y = 0; y < small.height(); ++y) {
        for (int x = 0; x < small.width(); ++x) {
            placed.setPixel(x, y, small.pixel(x, y));
        }
    }
    ASSERT_EQ(difference(shownDots(), dotsOf(placed)), "none");
    writeAndReadBack(true, dotsOf(placed));

    f.w.imgGraphLogo.setDots(original);
    setPrintBox(originalPrinted);
    clickExpecting("BtnLogoWrite", WriteDoneText);
}

TEST_F(LogoE2e, LogoOfTheSimulatorSample) {
    if (!f_->simulator.isOwnSimulator()) {
        GTEST_SKIP() << "checks the project simulator's sample data";
    }
    clickExpecting("BtnLogoRead", ReadDoneText);
    EXPECT_TRUE(f_->w.chbLogo.checked());
    EXPECT_TRUE(f_->w.BtnLogoOpen.enabled());
    const Dots dots = shownDots();
    const auto dot = [&dots](int x, int y) { return bool(dots[size_t(y * W + x)]); };
    // A double frame at the edge, a blank gap, a third frame.
    for (const auto& [x, y] :
         {std::pair{0, 0}, {255, 127}, {1, 1}, {254, 126}, {4, 4}, {251, 123}}) {
        EXPECT_TRUE(dot(x, y)) << x << "," << y;
    }
    for (const auto& [x, y] : {std::pair{2, 2}, {3, 3}, {253, 125}, {5, 5}}) {
        EXPECT_FALSE(dot(x, y)) << x << "," << y;
    }
}

// A line that loses a request now and then (a chunk among them, re-sent whole), cuts every
// reply into pieces and puts junk before it.
class LogoOnALossyLineE2e : public LogoE2e {
  protected:
    QStringList simulatorArguments() const override {
        return {QStringLiteral("--drop-every"), QStringLiteral("30"), QStringLiteral("--split"),
                QStringLiteral("9"), QStringLiteral("--junk")};
    }
};

TEST_F(LogoOnALossyLineE2e, PicturesWrittenAreReadBackDotForDot) {
    patternRoundTrip();
}

}  // namespace
}  // namespace tarvik::testing
