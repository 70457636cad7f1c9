#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "app/application_setup.h"

namespace tarvik {
namespace {

// The icon is built into the program: found wherever the program is installed, with or
// without a desktop theme that has it.
TEST(ApplicationSetupTest, TheProgramHasItsIconWhereverItIsInstalled) {
    const QIcon icon = applicationIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int size : {16, 32, 48, 128}) {
        const QPixmap pixmap = icon.pixmap(QSize(size, size));
        EXPECT_EQ(pixmap.size(), QSize(size, size)) << size;
        // A picture, not an empty one: the printer covers a good part of it.
        const QImage image = pixmap.toImage();
        int covered = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                covered += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
            }
        }
        EXPECT_GT(covered, size * size / 3) << size;
    }
}

}  // namespace
}  // namespace tarvik
