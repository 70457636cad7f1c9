/*
 * Writes 100000 bytes to a device that refuses them and checks that writeWholeFile throws a
 * PlatformError whose message joins the given display name, not the device path, to the system's
 * text for ENOSPC, so the cause stays readable.
 */
#include "files/atomic_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cerrno>

#include "window/platform_error.h"

namespace tarvik::testing {
namespace {

TEST(AtomicFile, AFullDiskIsReportedWithItsCause) {
    // Every write to /dev/full fails as on a full disk.
    QFile full(QStringLiteral("/dev/full"));
    const QByteArray bytes(100000, 'x');
    try {
        writeWholeFile(full, bytes, QStringLiteral("artikli.CSV"));
        FAIL() << "the write to a full disk went through";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("artikli.CSV: %1").arg(qt_error_string(ENOSPC)));
        EXPECT_FALSE(error.message().contains(QStringLiteral("Unknown error")));
    }
}

}  // namespace
}  // namespace tarvik::testing
