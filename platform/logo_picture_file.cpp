/*
 * Reads a picture file into logo dots, or explains in Serbian why it can't. The checks run from
 * cheap to costly: kind of file, recognised format, declared size, decoding, decoded size. The
 * first one that fails returns with error set and the dots untouched. A picture of another size
 * than the logo still succeeds, with a notice.
 */
#include "platform/logo_picture_file.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include "files/regular_file.h"
#include "platform/logo_image.h"

namespace tarvik {

using namespace LogoDots;

namespace {

// The limit itself is allowed: 4096 x 4096 passes, 4097 x 1 does not.
bool tooLarge(QSize size) {
    return size.width() > LogoPictureMaxSide || size.height() > LogoPictureMaxSide;
}

}  // namespace

LogoPictureFile openLogoPicture(const QString& path) {
    LogoPictureFile result;
    const QString name = QFileInfo(path).fileName();
    const auto unreadable = [&name](const QString& reason) {
        return QStringLiteral("Slika iz fajla \"%1\" ne moze da se procita: %2").arg(name, reason);
    };
    const auto oversized = [&name](QSize size) {
        return QStringLiteral(
                   "Slika iz fajla \"%1\" je prevelika: %2 x %3 tacaka (najvise %4 x %4).")
            .arg(name)
            .arg(size.width())
            .arg(size.height())
            .arg(LogoPictureMaxSide);
    };

    QFile file(path);
    // The reader below works on this opened file and not on the path, so the file that was checked
    // is the one that is read.
    if (const QString reason = openRegularFile(file); !reason.isEmpty()) {
        result.error = unreadable(reason);
        return result;
    }
    QImageReader reader(&file);
    // The contents decide the format, so a PNG named .bmp still opens.
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) {
        result.error = unreadable(reader.errorString());
        return result;
    }
    // The size from the file's header, known before a single pixel is decoded.
    const QSize declared = reader.size();
    // A format that can't tell its size up front gives an invalid one; such a picture goes on to
    // the check after decoding.
    if (declared.isValid() && tooLarge(declared)) {
        result.originalSize = declared;
        result.error = oversized(declared);
        return result;
    }
    const QImage picture = reader.read();
    if (picture.isNull()) {
        result.error = unreadable(reader.errorString());
        return result;
    }
    result.originalSize = picture.size();
    // Catches pictures whose header gave no size or a different one.
    if (tooLarge(picture.size())) {
        result.error = oversized(picture.size());
        return result;
    }
    result.dots = logoDots(picture);

    // Both can hold at once: against the 256 x 128 logo, 300 x 100 is cut on the right and padded
    // below. A picture of exactly 256 x 128 gets no notice.
    const bool cut = picture.width() > Width || picture.height() > Height;
    const bool padded = picture.width() < Width || picture.height() < Height;
    if (cut || padded) {
        QString what;
        if (cut && padded) {
            what = QStringLiteral("Uzet je gornji levi deo slike, ostatak loga je beo.");
        } else if (cut) {
            what = QStringLiteral("Uzet je gornji levi deo slike.");
        } else {
            what = QStringLiteral("Slika je postavljena u gornji levi ugao, ostatak loga je beo.");
        }
        result.notice = QStringLiteral("Slika ima %1 x %2 tacaka, a logo %3 x %4. ")
                            .arg(picture.width())
                            .arg(picture.height())
                            .arg(Width)
                            .arg(Height) +
                        what;
    }
    return result;
}

}  // namespace tarvik
