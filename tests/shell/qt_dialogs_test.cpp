/*
 * Tests QtDialogs with real Qt widgets: the queue of message boxes, the conversion of file
 * filters, saving over an existing file and the Serbian wording of Qt's own texts. Boxes and
 * dialogs only move on while events are processed, so the tests either wait with qWaitFor or let a
 * timer act as the user. No test creates the QApplication or installs a translation, so both must
 * be in place before they run.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "platform/qt_dialogs.h"

namespace tarvik {
namespace {

TEST(QtDialogsTest, BoxesAppearAfterTheHandlerReturnsAndOneAfterAnother) {
    QWidget window;
    window.show();
    QtDialogs dialogs;
    dialogs.setParentWidget(&window);

    // Both requests are made before any event is processed, so the second has to queue behind the
    // first.
    dialogs.messageBox(QStringLiteral("Greska!!! "), QStringLiteral("prva"));
    dialogs.errorReport(QStringLiteral("druga"));
    // Nothing is shown inside the handler that asked.
    EXPECT_EQ(dialogs.currentBox(), nullptr);

    // qWaitFor processes events while it waits, which gives the queued box its chance to appear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.currentBox() != nullptr; }, 1000));
    QMessageBox* first = dialogs.currentBox();
    EXPECT_EQ(first->text(), QStringLiteral("prva"));
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Greska!!! "));
    // Window modality blocks only the parent window and its ancestors, not the whole application.
    EXPECT_EQ(first->windowModality(), Qt::WindowModal);
    // The box on screen is not counted, so two requests leave one waiting.
    EXPECT_EQ(dialogs.waitingBoxes(), 1);

    // Closing the first box is what lets the second one appear.
    first->accept();
    // The pointer is tested first because there may be no current box between the two.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dialogs.currentBox() && dialogs.currentBox()->text() == "druga"; }, 1000));
    // errorReport was given no title, so this one comes from QtDialogs, trailing space included.
    EXPECT_EQ(dialogs.currentBox()->windowTitle(), QStringLiteral("Greska!!! "));
    EXPECT_EQ(dialogs.waitingBoxes(), 0);
    dialogs.currentBox()->accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.currentBox() == nullptr; }, 1000));
    // boxes() still counts the boxes that have been closed.
    EXPECT_EQ(dialogs.boxes().size(), 2u);
}

TEST(QtDialogsTest, FiltersInEitherNotationReachTheDialogInQtForm) {
    // An empty filter falls back to the CSV one.
    EXPECT_EQ(QtDialogs::qtFilter(QString()), QtDialogs::CsvFilter);
    // In the bar notation labels and patterns alternate. A label that already shows its pattern is
    // kept as it is, so the pattern isn't written twice.
    EXPECT_EQ(
        QtDialogs::qtFilter(QStringLiteral("CSV fajlovi (*.csv)|*.csv|Svi fajlovi (*.*)|*.*")),
        QStringLiteral("CSV fajlovi (*.csv);;Svi fajlovi (*.*)"));
    // Here the label lacks the pattern, so it is added in parentheses, with the semicolon between
    // patterns turned into a space.
    EXPECT_EQ(QtDialogs::qtFilter(QStringLiteral("Slike|*.bmp;*.png")),
              QStringLiteral("Slike (*.bmp *.png)"));
    // A filter already in Qt's form must pass through unchanged.
    EXPECT_EQ(QtDialogs::qtFilter(QtDialogs::CsvFilter), QtDialogs::CsvFilter);
}

TEST(QtDialogsTest, PictureFilterOffersTheReadableFormats) {
    // Only two formats are required, so the filter may offer more of them in any order.
    const QString filter = QtDialogs::pictureFilter();
    EXPECT_TRUE(filter.contains(QStringLiteral("*.bmp")));
    EXPECT_TRUE(filter.contains(QStringLiteral("*.png")));
}

TEST(QtDialogsTest, SavingOverAnExistingFileAsksNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The upper-case suffix differs from the filter's lower-case one, so the test also shows that
    // the chosen name comes back exactly as proposed, with no second suffix.
    const QString existing = dir.filePath(QStringLiteral("artikli.CSV"));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    QWidget window;
    window.show();
    QtDialogs dialogs;
    dialogs.setParentWidget(&window);
    QStringList buttons;
    QStringList questions;
    // Plays the user: accepts the proposed name, and notes any question that comes up.
    QTimer user;
    // saveFileName returns only when the dialog is finished, so the user's part has to run from a
    // timer inside the dialog's event loop.
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // A question would lie on top of the file dialog and be the active modal widget. It is
        // noted and refused, and the next tick then finds the file dialog again.
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            questions << box->text();
            box->reject();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            if (!questions.isEmpty()) {
                dialog->close();  // the question was refused: the dialog stays, give up
                return;
            }
            // A later tick may add the same labels again, which does no harm because the checks
            // only ask whether a label is present.
            for (auto* button : dialog->findChildren<QPushButton*>()) {
                buttons << button->text();
            }
            // Called by name because accept() is protected in QFileDialog. It is queued so that a
            // question it might open runs its loop after this handler has returned, leaving the
            // timer free to answer.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        }
    });
    user.start(10);
    const auto chosen = dialogs.saveFileName(existing, QtDialogs::CsvFilter);
    user.stop();
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, existing);
    EXPECT_TRUE(questions.isEmpty()) << questions.join(u'|').toStdString();
    // Qt's own dialog speaks Serbian.
    EXPECT_TRUE(buttons.contains(QStringLiteral("&Sačuvaj"))) << buttons.join(u'|').toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral("Otkaži"))) << buttons.join(u'|').toStdString();
}

TEST(QtDialogsTest, QtsOwnTextsAreSerbian) {
    // The context and source must match Qt's own strings exactly. translate() returns the source
    // text when it finds no translation, so a missing entry shows up as English in the failure.
    const struct {
        const char* context;
        const char* source;
        const char* serbian;
    } cases[] = {
        {"QPlatformTheme", "OK", "U redu"},
        {"QPlatformTheme", "Cancel", "Otkaži"},
        {"QFileDialog", "Look in:", "Traži u:"},
        {"QFileDialog", "File &name:", "&Ime fajla:"},
        {"QPrintPreviewDialog", "Print Preview", "Pregled pre štampe"},
        {"QPrintDialog", "Print", "Štampaj"},
        {"QPrintSettingsOutput", "Copies:", "Broj primeraka:"},
        {"QImageReader", "Unsupported image format", "Format slike nije podržan"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QCoreApplication::translate(c.context, c.source), QString::fromUtf8(c.serbian))
            << c.context << " " << c.source;
    }
    // Checks the way through a real widget as well: the standard button must get its label from
    // the same translation.
    QMessageBox box(QMessageBox::Information, QStringLiteral("Obavestenje"), QStringLiteral("x"),
                    QMessageBox::Ok);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("U redu"));

    QTemporaryDir dir;
    QFile text(dir.filePath(QStringLiteral("logo.bmp")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // The name promises a bitmap but the content is plain text, so the reader has to fail and
    // report its own translated error.
    text.write("not a picture");
    text.close();
    QImageReader reader(text.fileName());
    // The read comes first because errorString() describes the last error that occurred.
    EXPECT_TRUE(reader.read().isNull());
    EXPECT_EQ(reader.errorString(), QStringLiteral("Format slike nije podržan"));
}

}  // namespace
}  // namespace tarvik
