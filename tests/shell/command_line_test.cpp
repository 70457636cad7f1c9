/*
 * Starts the built program as a child process, once per table row, in an environment without
 * display variables, and compares its exit code and both output streams with the row. The expected
 * texts are looked for as parts of a stream, not compared whole, so a row need only hold a telling
 * piece of the help or the usage.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

namespace tarvik {
namespace {

// The window program's command line, run where there is no display: the help, the version and
// the usage error need none, also beside Qt's own options.
TEST(CommandLineTest, HelpVersionAndUsageErrorsNeedNoDisplay) {
    const struct {
        QStringList arguments;
        int exitCode;
        const char* out;  // in the standard output
        const char* err;  // in the standard error
    } cases[] = {
        {{"--version"}, 0, "tarvik-ticket-setup " TARVIK_VERSION "\n", ""},
        {{"-platform", "offscreen", "--version"}, 0, "tarvik-ticket-setup " TARVIK_VERSION, ""},
        {{"-style=fusion", "-v"}, 0, "tarvik-ticket-setup " TARVIK_VERSION, ""},
        {{"--help"}, 0, "--trace <FILE>", ""},
        {{"-platform", "offscreen", "-h"}, 0, "tcp://HOST:PORT", ""},
        {{"--bogus"}, 2, "", "Nepoznata opcija „bogus“."},
        {{"-platform", "offscreen", "--bogus"}, 2, "", "Upotreba:"},
        {{"--port"}, 2, "", "Nedostaje vrednost posle „--port“."},
        {{"--port", "/dev/null"}, 1, "", "nema ekrana"},
    };
    // The rest of the environment is kept, since the program may need it to start. QT_QPA_PLATFORM
    // goes too, because it could choose a platform that needs no display, and the last row expects
    // none to be found.
    QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        noDisplay.remove(QString::fromLatin1(name));
    }
    for (const auto& c : cases) {
        const std::string what = c.arguments.join(u' ').toStdString();
        QProcess run;
        run.setProcessEnvironment(noDisplay);
        run.start(QStringLiteral(TARVIK_SETUP_PATH), c.arguments);
        // A program that hangs or does not start ends the test here; the exit code and the output
        // are read from a finished process.
        ASSERT_TRUE(run.waitForFinished(30000)) << what;
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << what << ": no crash";
        EXPECT_EQ(run.exitCode(), c.exitCode) << what;
        const QString out = QString::fromUtf8(run.readAllStandardOutput());
        const QString err = QString::fromUtf8(run.readAllStandardError());
        EXPECT_TRUE(out.contains(QString::fromUtf8(c.out))) << what << ": " << out.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.err))) << what << ": " << err.toStdString();
        if (c.exitCode == 2) {
            EXPECT_TRUE(err.contains(QStringLiteral("--port <NAME>"))) << what << ": the usage";
        }
    }
}

}  // namespace
}  // namespace tarvik
