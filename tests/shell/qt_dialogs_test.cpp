#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTest>
#include <QWidget>

#include "platform/qt_dialogs.h"

namespace tarvik {
namespace {

TEST(QtDialogsTest, BoxesAppearAfterTheHandlerReturnsAndOneAfterAnother) {
    QWidget window;
    window.show();
    QtDialogs dialogs;
    dialogs.setParentWidget(&window);

    dialogs.messageBox(QStringLiteral("Greska!!! "), QStringLiteral("prva"));
    dialogs.errorReport(QStringLiteral("druga"));
    // Nothing is shown inside the handler that asked.
    EXPECT_EQ(dialogs.currentBox(), nullptr);

    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.currentBox() != nullptr; }, 1000));
    QMessageBox* first = dialogs.currentBox();
    EXPECT_EQ(first->text(), QStringLiteral("prva"));
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Greska!!! "));
    EXPECT_EQ(first->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialogs.waitingBoxes(), 1);

    first->accept();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dialogs.currentBox() && dialogs.currentBox()->text() == "druga"; }, 1000));
    EXPECT_EQ(dialogs.currentBox()->windowTitle(), QStringLiteral("Greska!!! "));
    EXPECT_EQ(dialogs.waitingBoxes(), 0);
    dialogs.currentBox()->accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.currentBox() == nullptr; }, 1000));
    EXPECT_EQ(dialogs.boxes().size(), 2u);
}

TEST(QtDialogsTest, FiltersInEitherNotationReachTheDialogInQtForm) {
    EXPECT_EQ(QtDialogs::qtFilter(QString()), QtDialogs::CsvFilter);
    EXPECT_EQ(
        QtDialogs::qtFilter(QStringLiteral("CSV fajlovi (*.csv)|*.csv|Svi fajlovi (*.*)|*.*")),
        QStringLiteral("CSV fajlovi (*.csv);;Svi fajlovi (*.*)"));
    EXPECT_EQ(QtDialogs::qtFilter(QStringLiteral("Slike|*.bmp;*.png")),
              QStringLiteral("Slike (*.bmp *.png)"));
    EXPECT_EQ(QtDialogs::qtFilter(QtDialogs::CsvFilter), QtDialogs::CsvFilter);
}

TEST(QtDialogsTest, PictureFilterOffersTheReadableFormats) {
    const QString filter = QtDialogs::pictureFilter();
    EXPECT_TRUE(filter.contains(QStringLiteral("*.bmp")));
    EXPECT_TRUE(filter.contains(QStringLiteral("*.png")));
}

}  // namespace
}  // namespace tarvik
