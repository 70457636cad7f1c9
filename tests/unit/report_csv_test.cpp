/*
 * Saves reports through the main window's buttons and compares the written files byte for byte. A
 * test fills grids or edits, directly or by a simulated device read, queues an answer for the save
 * dialog, clicks a button and then looks at the file and at the boxes shown. The answer has to be
 * queued before the click, because the dialog is asked during it. The regional settings given to
 * the fixture decide the separator and the forms of dates, times and decimals.
 */
#include "files/report_csv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tests/support/form_fixture.h"

namespace tarvik::testing {
namespace {

const QString Saved = QStringLiteral("Podaci uspesno upisani!");

// A file that cannot be opened gives an empty array, so a missing file shows up as a failed
// comparison in the caller.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

// ASSERT_TRUE leaves only this helper when it fails; the calling test carries on, already marked
// as failed.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The file's lines, each of which must end with CR LF.
QList<QByteArray> crlfLines(const QByteArray& bytes) {
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // Splitting at LF leaves the CR at the end of each piece: "a\r\nb\r\n" gives "a\r", "b\r" and
    // an empty piece.
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeLast();  // after the last line end
    for (QByteArray& line : lines) {
        EXPECT_TRUE(line.endsWith('\r'));
        line.chop(1);
        // After the chop no CR may remain, which catches a doubled CR CR LF.
        EXPECT_FALSE(line.contains('\r'));
    }
    return lines;
}

// A complete daily-report read of reports 1 and 2.
void readTwoReports(FormFixture& f) {
    f.w.BNum.setText(QStringLiteral("1"));
    f.w.BNumDo.setText(QStringLiteral("2"));
    f.w.BtnBlockGet.click();
    for (const uint8_t n : {1, 2}) {
        // Numbers go low byte first: 0x80, 0x0D is 0x0D80 = 3456, and 0xD2, 0x04 is 0x04D2 = 1234,
        // with the 50 before it as hundredths. The bytes 5, 14, 3, 2, 7 are 14:05 on 3 February
        // 2007.
        f.port.deliver(FormFixture::frame(
            Code::ReadDailyReport,
            {n, 0, 5, 14, 3, 2, 7, 0, 12, 0, 0x80, 0x0D, 0, 0, 50, 0xD2, 0x04, 0, 0}));
    }
    // The save button being on shows that the read of both reports has finished.
    ASSERT_TRUE(f.w.BtnBFSave.enabled());
}

TEST(ReportCsv, DailyReportRowGivesTheSeparatedLineByteForByte) {
    FormFixture f(FixedRegional::comma());  // list separator ';'
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    const QStringList row = {"7", "03.02.2007", "14:05:00", "12", "3456", "1234,5"};
    // Cells are addressed by column, then row. Row 1 becomes the first line of the file; row 0 is
    // not written.
    for (int c = 0; c < 6; ++c) {
        f.w.sgDnevni.setCell(c, 1, row[c]);
    }
    // Text goes as Windows-1251, unquoted even where it holds the separator or a quote.
    f.w.sgDnevni.setCell(0, 2, QString(QChar(0x0402)) + QChar(0x0416));
    f.w.sgDnevni.setCell(5, 2, QStringLiteral("a;\"b"));
    f.w.BtnBFSave.setEnabled(true);
    f.dialogs.saveAnswers.push_back(path);
    f.w.BtnBFSave.click();

    const QByteArray bytes = fileBytes(path);
    EXPECT_TRUE(
        bytes.startsWith("7;03.02.2007;14:05:00;12;3456;1234,5\r\n"
                         "\x80\xC6;;;;;a;\"b\r\n;;;;;\r\n"));
    // The grid is written to its full 3000 rows, however few are filled.
    EXPECT_EQ(crlfLines(bytes).size(), 3000);
    ASSERT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_EQ(f.dialogs.boxes[0].caption, QStringLiteral("Obavestenje"));
    EXPECT_EQ(f.dialogs.boxes[0].text, Saved);
    EXPECT_TRUE(f.dialogs.errors.empty());
}

TEST(ReportCsv, GridFilesHaveAllThreeThousandLinesAfterAShortRead) {
    struct Case {
        const char* name;
        FixedRegional regional;
        QByteArray firstLine;
        QByteArray emptyLine;
    };
    // The same device data under two settings. Where the comma is the decimal sign the fields are
    // separated by a semicolon, so 1234,5 stays one field.
    const Case cases[] = {
        {"comma", FixedRegional::comma(), "1;3.2.2007;14:05:00;12;3456;1234,5", ";;;;;"},
        {"point", FixedRegional::point(), "1,2/3/2007,2:05:00 PM,12,3456,1234.5", ",,,,,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormFixture f(c.regional);
        f.enterServiceMode();
        readTwoReports(f);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("DI_1.CSV"));
        f.dialogs.saveAnswers.push_back(path);
        f.w.BtnBFSave.click();
        const QList<QByteArray> lines = crlfLines(fileBytes(path));
        ASSERT_EQ(lines.size(), 3000);
        EXPECT_EQ(lines[0], c.firstLine);
        EXPECT_TRUE(lines[1].startsWith("2"));
        for (int i = 2; i < 3000; ++i) {
            ASSERT_EQ(lines[i], c.emptyLine) << "line " << i + 1;
        }
    }
}

TEST(ReportCsv, TicketFileHasNineFieldsPerLine) {
    FormFixture f;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("karte.csv"));
    for (int c = 0; c < 9; ++c) {
        // Only the last row is filled, which proves that the save reaches row 3000, the line at
        // index 2999.
        f.w.sgKarte.setCell(c, 3000, QString::number(c));
    }
    f.w.BtnTFSave.setEnabled(true);
    f.dialogs.saveAnswers.push_back(path);
    f.w.BtnTFSave.click();
    const QList<QByteArray> lines = crlfLines(fileBytes(path));
    ASSERT_EQ(lines.size(), 3000);
    // Eight separators stand between nine empty fields.
    EXPECT_EQ(lines[0], ";;;;;;;;");
    EXPECT_EQ(lines[2999], "0;1;2;3;4;5;6;7;8");
}

TEST(ReportCsv, ConductorTotalsFileHoldsOneLine) {
    FormFixture f;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("k.csv"));
    f.w.ONum.setText(QStringLiteral("3"));
    f.w.OQTY.setText(QStringLiteral("12"));
    f.w.OTTL.setText(QStringLiteral("15,00"));
    f.w.BtnClearOp.setEnabled(true);
    f.dialogs.saveAnswers.push_back(path);
    f.w.BtnClearOp.click();
    EXPECT_EQ(fileBytes(path), QByteArray("3;12;15,00\r\n"));
    ASSERT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_EQ(f.dialogs.boxes[0].text, Saved);
}

TEST(ReportCsv, DefaultFileNamesComeFromTheEditsAtTheMomentOfTheSave) {
    // Pointers to members let one loop drive different pairs of button and edit.
    struct Case {
        Button MainWindowState::*button;
        EditLine MainWindowState::*edit;
        const char* text;
        const char* name;
    };
    const Case cases[] = {
        {&MainWindowState::BtnBFSave, &MainWindowState::BNum, "15", "DI_15.CSV"},
        {&MainWindowState::BtnTFSave, &MainWindowState::TNum, "4", "Karta_4.CSV"},
        {&MainWindowState::BtnClearOp, &MainWindowState::ONum, "3", "Kondukter_3.CSV"},
        {&MainWindowState::BtnBFSave, &MainWindowState::BNum, "", "DI_.CSV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new form for each case, so the name checked cannot be left over from the case before.
        FormFixture f;
        (f.w.*c.edit).setText(QString::fromLatin1(c.text));
        (f.w.*c.button).setEnabled(true);
        (f.w.*c.button).click();
        EXPECT_EQ(f.dialogs.lastDefaultName, QString::fromLatin1(c.name));
    }
}

TEST(ReportCsv, CancelWritesNothingAndShowsNothing) {
    FormFixture f;
    QTemporaryDir dir;
    for (Button* b : {&f.w.BtnBFSave, &f.w.BtnTFSave, &f.w.BtnClearOp}) {
        b->setEnabled(true);
        // An answer without a value stands for a cancelled dialog.
        f.dialogs.saveAnswers.push_back(std::nullopt);
        b->click();
    }
    // The queue being empty shows that each of the three clicks did ask for a file name.
    EXPECT_TRUE(f.dialogs.saveAnswers.empty());
    EXPECT_TRUE(f.dialogs.boxes.empty());
    EXPECT_TRUE(f.dialogs.errors.empty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(ReportCsv, SaveReplacesAnExistingFileWhole) {
    FormFixture f;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("k.csv"));
    // Far longer than the new content, so writing over the start without cutting the rest would
    // leave a tail of x behind.
    writeBytes(path, QByteArray(100000, 'x'));
    f.w.ONum.setText(QStringLiteral("9"));
    f.w.BtnClearOp.setEnabled(true);
    f.dialogs.saveAnswers.push_back(path);
    f.w.BtnClearOp.click();
    // Edits left empty still give their fields, hence the two separators after the 9.
    EXPECT_EQ(fileBytes(path), QByteArray("9;;\r\n"));
}

TEST(ReportCsv, FailedSaveIsReportedWithoutTheNoticeAndLeavesNoFile) {
    FormFixture f;
    QTemporaryDir dir;
    // The folder "missing" does not exist, so the file cannot be created there.
    const QString path = dir.filePath(QStringLiteral("missing/DI_1.CSV"));
    f.w.BtnBFSave.setEnabled(true);
    f.dialogs.saveAnswers.push_back(path);
    f.w.BtnBFSave.click();
    ASSERT_EQ(f.dialogs.errors.size(), 1u);
    EXPECT_TRUE(f.dialogs.errors[0].contains(path));
    EXPECT_TRUE(f.dialogs.boxes.empty());
    EXPECT_FALSE(QFile::exists(path));
    // The form must be usable again after the error, so that the save can be repeated.
    EXPECT_TRUE(f.w.page.enabled());
}

}  // namespace
}  // namespace tarvik::testing
