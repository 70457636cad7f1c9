/*
 * Drives the real main window through simulated keys and clicks and checks it against the state
 * behind it and the bytes written to the port. Input goes in on one side and is checked on the
 * other: a widget is clicked and the state or the port's writes are read, or the state is set and
 * the widget is read. Tests of a transfer first enter service mode, then play the printer by
 * delivering reply frames and running the event loop after each. Enabling the sheets may lag
 * behind the state, so the tests wait for it, while disabling them is expected at once. The later
 * tests cover keyboard use, focus and what assistive technology is told.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <algorithm>

#include "app/grid_view.h"
#include "app/lamp.h"
#include "app/main_window.h"
#include "link/frame.h"
#include "tests/shell/typing.h"
#include "tests/support/form_fixture.h"

namespace tarvik {
namespace {

using testing::FormFixture;
using testing::typeText;

// Each test gets a fresh window over its own form and port, already shown, with the start-up steps
// left to the window rather than run by the form fixture.
class MainWindowTest : public ::testing::Test {
  protected:
    // Built as main() builds it: the window first, the start-up steps on its first showing.
    MainWindowTest()
        : fx(FormFixture::LeaveStartUp{}), window(fx.form, QStringLiteral("/dev/pts/77")) {
        window.show();
    }

    // Gives null when the name is unknown or the control is not a T. Most callers use the result
    // unchecked, so a wrong type in the angle brackets ends in a crash rather than a failed
    // expectation.
    template <typename T = QWidget>
    T* find(const QString& name) {
        return qobject_cast<T*>(window.control(name));
    }

    // The window active, the printer in service mode and the focus on the company-line read.
    QAbstractButton* focusOnCompanyRead() {
        // The order matters: a widget gets the keyboard focus only in an active window, and a
        // disabled button cannot take it, so activation, service mode and a turn of the event loop
        // all come before setFocus(). The wait is an EXPECT because ASSERT cannot be used in a
        // function that returns a value.
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        fx.enterServiceMode();
        QCoreApplication::processEvents();
        auto* read = find<QAbstractButton>("btnCompanyRead");
        read->setFocus();
        return read;
    }

    // The printer's answers to the twenty company-line requests, one event each.
    void answerCompanyLines() {
        // Lines are numbered from 1 and the number is the payload's first byte; the other 36 bytes
        // stay zero. Events run after each reply, so the window handles one answer before the next
        // arrives. A read must already be under way when this is called.
        for (int line = 1; line <= 20; ++line) {
            QByteArray payload(37, '\0');
            payload[0] = static_cast<char>(line);
            fx.port.deliver(FormFixture::frame(0x30, payload));
            QCoreApplication::processEvents();
        }
    }

    // The window is built on fx.form, so fx must be declared first: members are built in this
    // order and destroyed in reverse, which lets the window go before the form it refers to.
    FormFixture fx;
    MainWindow window;
};

TEST_F(MainWindowTest, EveryControlOfTheWindowExistsUnderItsName) {
    QStringList names = {"Form1",
                         "Label3",
                         "CBComPort",
                         "BtnCom",
                         "LedRec",
                         "Label1",
                         "LedTrans",
                         "Label2",
                         "BtnServiceMode",
                         "BtnClose",
                         "page",
                         "TabCompany",
                         "tabTaxGroups",
                         "tabOperators",
                         "GBCompany",
                         "names",
                         "btnCompanyRead",
                         "btnCompanyWrite",
                         "GBLogo",
                         "chbLogo",
                         "imgGraphLogo",
                         "BtnLogoOpen",
                         "BtnLogoRead",
                         "BtnLogoWrite",
                         "GBTimeDate",
                         "Label4",
                         "dtpSetDate",
                         "Label5",
                         "dtpSetTime",
                         "BtnReadDateTime",
                         "BtnWriteDateTime",
                         "GBTaxGroups",
                         "sgTaxGroups",
                         "cbPrint",
                         "tax_text",
                         "EJ",
                         "Label15",
                         "dtpTaxGroups",
                         "Label16",
                         "dtpTGTime",
                         "btnTGRead",
                         "btnTGWrite",
                         "gbArticles",
                         "edtArticleName",
                         "edtAPrice",
                         "cbAStand",
                         "cbATG",
                         "sgArticles",
                         "BtnACor",
                         "btnAFSave",
                         "btnAFLoad",
                         "BitStampa",
                         "btnARead",
                         "BtnAWrite",
                         "gbOperators",
                         "btnORead",
                         "btnOWrite",
                         "gbBlockGet",
                         "sgDnevni",
                         "Label17",
                         "BNum",
                         "Label18",
                         "BNumDo",
                         "BtnBlockGet",
                         "BtnBFSave",
                         "gbTicketGet",
                         "sgKarte",
                         "Label23",
                         "TNum",
                         "Label19",
                         "TNumDo",
                         "BtnTicketGet",
                         "BtnTFSave",
                         "gbReadOperator",
                         "Label37",
                         "ONum",
                         "Label38",
                         "OQTY",
                         "Label39",
                         "OTTL",
                         "BtnReadOp",
                         "BtnClearOp",
                         "gbGetCurent",
                         "CB",
                         "CT",
                         "CTL",
                         "CTEJ",
                         "CTTL",
                         "Label31",
                         "Label32",
                         "Label33",
                         "Label34",
                         "Label22",
                         "GroupBox1",
                         "Label35",
                         "CDT",
                         "Label36",
                         "CTT",
                         "GroupBox2",
                         "Label20",
                         "CDA",
                         "Label21",
                         "CTA",
                         "BtnGetCurent",
                         "edtStatus",
                         "PBar",
                         "BtnOtkaz"};
    // The nine conductors' fields carry their number, and their labels run five ahead of it:
    // conductor 1 has edtOp1, edtOpass1 and Label6, conductor 9 has edtOp9, edtOpass9 and Label14.
    for (int i = 1; i <= 9; ++i) {
        names << QStringLiteral("edtOp%1").arg(i) << QStringLiteral("edtOpass%1").arg(i)
              << QStringLiteral("Label%1").arg(5 + i);
    }
    // Both ways of finding a control must agree: the window's own lookup knows the name, and
    // exactly one widget bears it as its object name, so a duplicate fails as well as a missing
    // one.
    for (const QString& name : names) {
        EXPECT_NE(window.control(name), nullptr) << name.toStdString();
        // findChildren() does not count the window itself, so Form1 is found 0 times and the added
        // 1 makes up for it.
        EXPECT_EQ(window.findChildren<QWidget*>(name).size() + (name == "Form1" ? 1 : 0), 1)
            << name.toStdString();
    }
    EXPECT_EQ(window.size(), QSize(800, 594));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_EQ(find<QTabWidget>("page")->size(), QSize(784, 415));
}

TEST_F(MainWindowTest, CaptionsAndStartUpStateAreShown) {
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tarvik TICKET Setup program - v1.5"));
    auto* tabs = find<QTabWidget>("page");
    EXPECT_EQ(tabs->tabText(0), QStringLiteral(" Podaci o firmi"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Poreske stope,artikli,kondukteri"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("Podaci"));
    EXPECT_EQ(find<QAbstractButton>("BtnCom")->text(), QStringLiteral("Otvori port"));
    EXPECT_EQ(find<QAbstractButton>("BtnClose")->text(), QStringLiteral("Izlaz"));
    EXPECT_EQ(find<QCheckBox>("cbPrint")->text(), QStringLiteral("Stampa"));
    EXPECT_EQ(find<QCheckBox>("EJ")->text(), QStringLiteral("KK"));
    EXPECT_EQ(find<QGroupBox>("GBLogo")->title(), QStringLiteral(" LOGO (256x128 ): "));
    EXPECT_EQ(find<QGroupBox>("gbTicketGet")->title(), QStringLiteral("Istorija prodatih karata "));
    // No port is open and no service mode entered yet, so the read button is disabled, while
    // BtnACor needs no printer and is usable from the start.
    EXPECT_FALSE(find("btnCompanyRead")->isEnabled());
    EXPECT_TRUE(find("BtnACor")->isEnabled());
    // isHidden() reports an explicit hide. isVisible() would also be false for a control that
    // merely sits on a sheet not shown, and so would prove nothing here.
    EXPECT_TRUE(find("BtnOtkaz")->isHidden());
    EXPECT_TRUE(find("cbAStand")->isHidden());
    auto* articles = find<shell::GridView>("sgArticles");
    EXPECT_EQ(articles->model()->headerData(1, Qt::Horizontal).toString(),
              QStringLiteral("Naziv artikla"));
    // The model's rows are the articles without the heading row, which the state's grid counts as
    // row 0; model row 0 is therefore article row 1.
    EXPECT_EQ(articles->model()->rowCount(), 3000);
    EXPECT_EQ(articles->columnWidth(1), 172);
    EXPECT_EQ(articles->rowHeight(0), 20);
    EXPECT_EQ(find<QComboBox>("cbATG")->count(), 9);
    EXPECT_EQ(find<QProgressBar>("PBar")->maximum(), 16);
}

TEST_F(MainWindowTest, ThePortChooserOffersThePreselectedPortFirstAndTakesATypedPath) {
    auto* ports = find<QComboBox>("CBComPort");
    EXPECT_EQ(ports->itemText(0), QStringLiteral("/dev/pts/77"));
    EXPECT_EQ(ports->currentText(), QStringLiteral("/dev/pts/77"));
    // The preselected path must be in the state as well as on screen, since no user input has
    // carried it there.
    EXPECT_EQ(fx.w.CBComPort.text(), QStringLiteral("/dev/pts/77"));

    // With the old path selected, the typed one replaces it; otherwise the two would run together.
    ports->lineEdit()->selectAll();
    typeText(ports->lineEdit(), QStringLiteral("/dev/serial/by-id/usb-FTDI"));
    QTest::mouseClick(find<QAbstractButton>("BtnCom"), Qt::LeftButton);
    EXPECT_EQ(fx.port.openedName, QStringLiteral("/dev/serial/by-id/usb-FTDI"));
    EXPECT_EQ(find<QAbstractButton>("BtnCom")->text(), QStringLiteral("Zatvori port"));
    EXPECT_TRUE(find("BtnServiceMode")->isEnabled());
}

TEST_F(MainWindowTest, StateChangesAreRendered) {
    fx.w.page.setEnabled(false);
    EXPECT_FALSE(find("page")->isEnabled());
    // The disabling above is expected at once, but enabling may reach the widget later, so it is
    // waited for.
    fx.w.page.setEnabled(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return find("page")->isEnabled(); }, 1000));
    fx.w.page.setCurrent(2);
    EXPECT_EQ(find<QTabWidget>("page")->currentIndex(), 2);
    fx.w.edtStatus.setText(QStringLiteral("Citanje u toku..."));
    EXPECT_EQ(find<QLineEdit>("edtStatus")->text(), QStringLiteral("Citanje u toku..."));
    fx.w.LedRec.setLit(true);
    EXPECT_TRUE(find<shell::LampWidget>("LedRec")->lit());
    // Two positions in a row, the second lower than the first: the bar has to end at 7 and not
    // stay at the 16 it was given before.
    fx.w.PBar.setPosition(16);
    fx.w.PBar.setPosition(7);
    EXPECT_TRUE(QTest::qWaitFor([&] { return find<QProgressBar>("PBar")->value() == 7; }, 1000))
        << "the bar shows the position the state holds once the event is done";
    fx.w.BtnOtkaz.setVisible(true);
    EXPECT_FALSE(find("BtnOtkaz")->isHidden());
    fx.w.chbLogo.setChecked(true);
    EXPECT_TRUE(find<QCheckBox>("chbLogo")->isChecked());
    fx.w.cbATG.setIndex(3);
    EXPECT_EQ(find<QComboBox>("cbATG")->currentIndex(), 3);
    // The state addresses a cell as column, row and counts the heading as row 0; the model takes
    // row, column without the heading. Cell (1, 2) is thus model index (1, 1), and the selection
    // below maps the same way.
    fx.w.sgArticles.setCell(1, 2, QStringLiteral("Mesecna karta"));
    auto* articles = find<shell::GridView>("sgArticles");
    EXPECT_EQ(articles->model()->index(1, 1).data().toString(), QStringLiteral("Mesecna karta"));
    fx.w.sgArticles.select(1, 2);
    EXPECT_EQ(articles->currentIndex(), articles->model()->index(1, 1));
}

// A reply handler moves the bar to 16 and back and lights a lamp already lit: the widgets show
// where the event ends, once, at its end, with no turn of the event loop needed.
TEST_F(MainWindowTest, TheBarAndTheLampsShowWhereAnEventEnds) {
    auto* bar = find<QProgressBar>("PBar");
    auto* lamp = find<shell::LampWidget>("LedRec");
    ASSERT_EQ(bar->value(), 0);
    ASSERT_FALSE(lamp->lit());
    int values = 0;
    // Counts the changes the bar really makes, so a visit to 16 on the way would show up even
    // though the final value is right.
    QObject::connect(bar, &QProgressBar::valueChanged, bar, [&] { ++values; });
    // run() marks the bounds of one event. Inside it the state changes at once, but the widgets
    // must still show their old values; they are brought up to date before run() returns, which is
    // why the checks after it do not wait.
    fx.form.run([&] {
        fx.w.PBar.setPosition(16);
        fx.w.LedRec.setLit(true);
        EXPECT_EQ(bar->value(), 0);
        EXPECT_FALSE(lamp->lit());
        fx.w.PBar.setPosition(5);
        fx.w.LedRec.setLit(false);
        fx.w.LedRec.setLit(true);
    });
    EXPECT_EQ(bar->value(), 5);
    EXPECT_TRUE(lamp->lit());
    // One step from 0 straight to 5; passing through 16 would have made it two.
    EXPECT_EQ(values, 1);
}

TEST_F(MainWindowTest, UserInputReachesTheState) {
    auto* name = find<QLineEdit>("edtArticleName");
    typeText(name, QStringLiteral("Dnevna"));
    EXPECT_EQ(fx.w.edtArticleName.text(), QStringLiteral("Dnevna"));

    QTest::mouseClick(find<QCheckBox>("cbPrint"), Qt::LeftButton);
    EXPECT_TRUE(fx.w.cbPrint.checked());

    auto* letters = find<QComboBox>("cbATG");
    letters->setFocus();
    // One press of Down moves the chooser from index 0 to 1, and the state must follow a change
    // made by key.
    QTest::keyClick(letters, Qt::Key_Down);
    EXPECT_EQ(fx.w.cbATG.index(), 1);

    find<QTabWidget>("page")->setCurrentIndex(1);
    EXPECT_EQ(fx.w.page.current(), 1);
}

// The clock's and the tax record's date pickers hold the years 2001 to 2099 only, the ones the
// printer keeps; a date set from outside them (a computer's clock at start-up) becomes the end
// the picker shows, in the picker and in the state alike.
TEST_F(MainWindowTest, DatePickersHoldOnlyTheYearsThePrinterKeeps) {
    struct Case {
        QDate set;
        QDate held;
    };
    // Both ends of the range are kept as they are. The day before the first, the day after the
    // last and a date decades too early each move to the nearer end: 2000-12-31 becomes 2001-01-01
    // and 2100-01-01 becomes 2099-12-31.
    const Case cases[] = {
        {QDate(2001, 1, 1), QDate(2001, 1, 1)},   {QDate(2099, 12, 31), QDate(2099, 12, 31)},
        {QDate(2000, 12, 31), QDate(2001, 1, 1)}, {QDate(1970, 1, 1), QDate(2001, 1, 1)},
        {QDate(2100, 1, 1), QDate(2099, 12, 31)},
    };
    for (DatePicker* state : {&fx.w.dtpSetDate, &fx.w.dtpTaxGroups}) {
        auto* picker = find<QDateEdit>(state->name());
        ASSERT_NE(picker, nullptr) << state->name().toStdString();
        EXPECT_EQ(picker->minimumDate(), QDate(2001, 1, 1));
        EXPECT_EQ(picker->maximumDate(), QDate(2099, 12, 31));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.set.toString(Qt::ISODate).toStdString());
            // The date is set through the state, not the widget, so the state has to take back the
            // picker's limited date; otherwise the two would differ and a write could use the one
            // not shown.
            state->setDate(c.set);
            EXPECT_EQ(picker->date(), c.held);
            EXPECT_EQ(state->date(), c.held);
        }
    }
}

TEST_F(MainWindowTest, EditLinesRefuseForeignCharactersAndStopAtTheirLimit) {
    auto* name = find<QLineEdit>("edtArticleName");
    typeText(name, QStringLiteral("Karta"));
    // The letter has no place in Windows-1251, so it is dropped before it reaches the text or the
    // state, and the reason is left in the line's "refusal" property.
    typeText(name, QStringLiteral("ž"));
    EXPECT_EQ(name->text(), QStringLiteral("Karta"));
    EXPECT_EQ(fx.w.edtArticleName.text(), QStringLiteral("Karta"));
    EXPECT_EQ(name->property("refusal").toString(),
              QStringLiteral("Znak \u201Ež\u201D ne postoji u kodnoj strani Windows-1251."));

    // The line already holds the 5 letters of "Karta", so 25 of the 40 typed characters fit before
    // the limit of 30.
    typeText(name, QString(40, u'x'));
    EXPECT_EQ(fx.w.edtArticleName.text().size(), 30);

    // A longer text put in by the program is shown whole; typing cannot lengthen it.
    const QString longName(32, u'N');
    // 32 characters is two over the typing limit, which shows that the limit binds the user's
    // typing and not setText().
    fx.w.edtArticleName.setText(longName);
    EXPECT_EQ(name->text(), longName);
    // Moves the cursor to the end without selecting. With the text selected, the typed letter
    // would replace it instead of being refused.
    name->end(false);
    typeText(name, QStringLiteral("y"));
    EXPECT_EQ(fx.w.edtArticleName.text(), longName);

    auto* password = find<QLineEdit>("edtOpass1");
    // Ten digits are typed and eight are kept. The widget names count from 1 and the state's array
    // from 0, so edtOpass1 is edtOpass[0].
    typeText(password, QStringLiteral("1234567890"));
    EXPECT_EQ(fx.w.edtOpass[0].text(), QStringLiteral("12345678"));
}

TEST_F(MainWindowTest, LabelsAreTiedToTheirFieldsAndFieldsAreNamed) {
    // Matches Label1 or Label38 but not a name such as lblATG; the stricter check of the
    // accessible name below applies to the numbered labels alone.
    const QRegularExpression numbered(QStringLiteral("^Label\\d+$"));
    int labels = 0;
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->objectName() == QStringLiteral("imgGraphLogo")) {
            continue;  // the logo picture
        }
        ++labels;
        EXPECT_NE(label->buddy(), nullptr) << label->objectName().toStdString();
        // The buddy is tested again because the EXPECT above records a missing one and carries on,
        // and the next line would then use a null pointer.
        if (numbered.match(label->objectName()).hasMatch() && label->buddy()) {
            EXPECT_TRUE(label->buddy()->accessibleName().contains(label->text()))
                << label->objectName().toStdString();
        }
    }
    // A floor on the count, so that the loop cannot pass by finding few labels or none.
    EXPECT_GE(labels, 34);
    for (QLineEdit* edit : window.findChildren<QLineEdit*>()) {
        // Combo boxes and pickers create these line edits themselves; the name belongs to the
        // control around them.
        if (qobject_cast<QComboBox*>(edit->parentWidget()) ||
            qobject_cast<QAbstractSpinBox*>(edit->parentWidget())) {
            continue;  // the line edits inside combo boxes and pickers
        }
        EXPECT_FALSE(edit->accessibleName().isEmpty()) << edit->objectName().toStdString();
    }
    for (auto* grid : window.findChildren<shell::GridView*>()) {
        EXPECT_FALSE(grid->accessibleName().isEmpty()) << grid->objectName().toStdString();
    }
    EXPECT_EQ(find("edtStatus")->accessibleName(), QStringLiteral("Status"));
    EXPECT_EQ(find("sgArticles")->accessibleName(), QStringLiteral("Artikli"));
    EXPECT_EQ(find("sgKarte")->accessibleName(), QStringLiteral("Istorija prodatih karata"));
}

TEST_F(MainWindowTest, TabOrderRunsTopToBottomAndLeftToRightInsideEveryGroup) {
    window.show();
    // The Tab key visits the fields in the window's order (a picker's or combo box's inner
    // line edit is passed on the way).
    const auto& order = window.tabOrder();
    std::vector<QWidget*> visited;
    QWidget* at = order.front();
    // The focus chain is a ring, so the walk needs its own end: it stops once the order's fields
    // have been met, or after 2000 steps if one of them is missing from the chain.
    for (size_t steps = 0; steps < 2000 && visited.size() < order.size(); ++steps) {
        // Widgets outside the order are passed over, and a field counts at its first meeting, so
        // visited holds the fields in the sequence the Tab key reaches them.
        if (std::find(order.begin(), order.end(), at) != order.end() &&
            std::find(visited.begin(), visited.end(), at) == visited.end()) {
            visited.push_back(at);
        }
        at = at->nextInFocusChain();
    }
    EXPECT_EQ(visited, order);
    // Within one group box, fields on a lower row come later; on one row, left before right.
    for (QGroupBox* box : window.findChildren<QGroupBox*>()) {
        // A negative y marks that no field of this box has been seen yet, so the first one is
        // accepted wherever it stands.
        QPoint last(-1, -1);
        QString lastName;
        for (QWidget* widget : order) {
            // Direct children only: geometry() is relative to the parent, so positions can be
            // compared only among widgets that share one.
            if (widget->parentWidget() != box) {
                continue;
            }
            const QPoint at = widget->geometry().topLeft();
            // Tops less than 10 pixels apart count as one row, because controls of different
            // heights are not aligned exactly. Tops at 20 and 26 are one row, where x must grow;
            // 20 and 45 are two, where y must grow.
            const bool sameRow = std::abs(at.y() - last.y()) < 10;
            EXPECT_TRUE(last.y() < 0 || (sameRow ? at.x() > last.x() : at.y() > last.y()))
                << box->objectName().toStdString() << ": " << lastName.toStdString() << " then "
                << widget->objectName().toStdString();
            last = at;
            lastName = widget->objectName();
        }
    }
}

TEST_F(MainWindowTest, ClosingTheWindowLeavesServiceModeAndClosesThePort) {
    fx.enterServiceMode();
    window.show();
    window.close();
    // Stops the test here if nothing was written, since back() on an empty list is undefined.
    ASSERT_FALSE(fx.port.writes.empty());
    // This frame must be the last one written, so closing has to send it before it closes the
    // port.
    EXPECT_EQ(fx.port.writes.back(), QByteArray::fromHex("5f10000d"));
    EXPECT_FALSE(fx.port.isOpen());
}

TEST_F(MainWindowTest, AButtonClickRunsItsHandler) {
    fx.enterServiceMode();
    QCoreApplication::processEvents();
    auto* read = find<QAbstractButton>("btnCompanyRead");
    ASSERT_TRUE(read->isEnabled());
    QTest::mouseClick(read, Qt::LeftButton);
    // No events are run between the click and these checks: the request is out, the sheets are
    // locked and the lamp is lit by the time the click returns.
    EXPECT_EQ(fx.port.lastWrite(), QByteArray::fromHex("5f3001010d"));
    EXPECT_FALSE(find("page")->isEnabled());
    EXPECT_TRUE(find<shell::LampWidget>("LedTrans")->lit());
}

// Counts how often a widget's enabled state changed.
class EnabledChanges : public QObject {
  public:
    // The filter sees the widget's events from here on, so a change made before this object exists
    // is not counted. Qt drops the filter by itself when this object is destroyed.
    explicit EnabledChanges(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange) {
            ++count;
        }
        // False lets the event go on to the widget; true would swallow it and change the behaviour
        // being measured.
        return false;
    }
};

TEST_F(MainWindowTest, ThePageStaysDisabledThroughAChainAndIsEnabledAtItsEnd) {
    fx.enterServiceMode();
    QCoreApplication::processEvents();
    auto* page = find("page");
    ASSERT_TRUE(page->isEnabled());
    // Created after service mode has settled, so that the enabling it brings is not part of the
    // count.
    EnabledChanges changes(page);

    QTest::mouseClick(find<QAbstractButton>("btnCompanyRead"), Qt::LeftButton);
    EXPECT_FALSE(page->isEnabled());  // at once: no click can slip in
    for (int line = 1; line <= 20; ++line) {
        QByteArray payload(37, '\0');
        payload[0] = static_cast<char>(line);
        // Five characters replace five bytes after the line number, so the payload keeps its
        // length of 37 and the rest of the text stays zero.
        payload.replace(1, 5, "Linij");
        fx.port.deliver(FormFixture::frame(0x30, payload));
        QCoreApplication::processEvents();
        // After replies 1 to 19 a further line is still due, so the page must be locked. The 20th
        // ends the chain, and the page may be enabled then or a little later, which the wait below
        // allows for.
        if (line < 20) {
            ASSERT_FALSE(page->isEnabled()) << line;
        }
    }
    EXPECT_EQ(fx.w.names.cell(1, 20), QStringLiteral("Linij"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->isEnabled(); }, 1000));
    // Disabled once by the click, enabled once at the end: never in between.
    EXPECT_EQ(changes.count, 2);
}

TEST_F(MainWindowTest, EnterPressesTheFocusedButton) {
    auto* read = focusOnCompanyRead();
    // Key_Enter with the keypad modifier is the numeric keypad's key; Key_Return, used further
    // down, is the main one. Both have to press a button.
    QTest::keyClick(read, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fx.port.writes.empty(); }, 1000));
    EXPECT_EQ(fx.port.lastWrite(), QByteArray::fromHex("5f3001010d"));

    // The read has had no answer yet, so this also shows that the port can be closed by key in the
    // middle of a transfer.
    auto* com = find<QAbstractButton>("BtnCom");
    com->setFocus();
    QTest::keyClick(com, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fx.port.isOpen(); }, 1000));
    EXPECT_EQ(com->text(), QStringLiteral("Otvori port"));
}

TEST_F(MainWindowTest, EscapeGivesTheEditedCellBackItsText) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    find<QTabWidget>("page")->setCurrentIndex(1);
    fx.w.sgArticles.setCell(1, 2, QStringLiteral("Dnevna"));
    auto* grid = find<shell::GridView>("sgArticles");
    // Row 2 was given a text above and row 1 was not, so Escape is tried both on a cell this test
    // filled and on one it left alone.
    for (const int row : {1, 2}) {
        const QString before = fx.w.sgArticles.cell(1, row);
        fx.w.sgArticles.select(1, row);
        grid->setFocus();
        // The first key opens the cell's editor; the rest go to the editor.
        for (const QChar c : QStringLiteral("Xy")) {
            // Asked anew for each key: the first key goes to the grid and opens an editor, which
            // takes the focus, and the second must go to that editor.
            QWidget* target = QApplication::focusWidget();
            ASSERT_NE(target, nullptr);
            QTest::keyClick(target, c.toLatin1());
        }
        // The first key replaces the text, as in any grid.
        EXPECT_EQ(fx.w.sgArticles.cell(1, row), QStringLiteral("Xy"))
            << "typing reaches the grid as it goes";
        // The state already holds "Xy" at this point, so closing the editor is not enough: Escape
        // has to write the earlier text back.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(fx.w.sgArticles.cell(1, row), before) << row;
    }
}

TEST_F(MainWindowTest, LampsTellAssistiveTechnologyWhetherTheyAreLit) {
    // Each lamp is taken from unlit to lit and back, with the same accessible interface read
    // throughout, so its answers must follow the lamp rather than be fixed when it is first asked
    // for.
    for (Lamp* lamp : {&fx.w.LedRec, &fx.w.LedTrans}) {
        QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(find(lamp->name()));
        ASSERT_NE(a11y, nullptr);
        EXPECT_EQ(a11y->role(), QAccessible::Indicator);
        EXPECT_TRUE(a11y->state().checkable);
        EXPECT_FALSE(a11y->state().checked);
        EXPECT_FALSE(a11y->text(QAccessible::Name).isEmpty());
        const QString name = a11y->text(QAccessible::Name);
        EXPECT_EQ(a11y->text(QAccessible::Value), QStringLiteral("ugasena"));
        lamp->setLit(true);
        EXPECT_TRUE(a11y->state().checked);
        EXPECT_EQ(a11y->text(QAccessible::Value), QStringLiteral("upaljena"));
        // The description joins name and state, so the LedRec lamp reads "Primanje podataka:
        // upaljena" when lit and ends in "ugasena" when not.
        EXPECT_EQ(a11y->text(QAccessible::Description), name + QStringLiteral(": upaljena"));
        lamp->setLit(false);
        EXPECT_FALSE(a11y->state().checked);
        EXPECT_EQ(a11y->text(QAccessible::Description), name + QStringLiteral(": ugasena"));
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(find("LedRec"))->text(QAccessible::Name),
              QStringLiteral("Primanje podataka"));
}

// The texts of the labels that name a control to assistive technology.
QStringList labelsOf(QWidget* widget) {
    QStringList labels;
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(widget);
    // Each entry pairs a related object with its relation to this widget. Those that are not a
    // QLabel are left out, so the tests compare the visible captions alone.
    for (const auto& [label, relation] : a11y->relations(QAccessible::Label)) {
        if (qobject_cast<QLabel*>(label->object())) {
            labels << label->text(QAccessible::Name);
        }
    }
    return labels;
}

TEST_F(MainWindowTest, ListBoxesAreNamedByTheirLabelsAndTheSheetsTabsAreNamed) {
    // On Linux a list box is named by its label; its text is its value.
    EXPECT_EQ(labelsOf(find("CBComPort")), QStringList{QStringLiteral("Komunikacioni port")});
    EXPECT_EQ(labelsOf(find("cbATG")), QStringList{QStringLiteral("Stopa")});
    // The label must not be hidden explicitly; whether its sheet is the one shown now makes no
    // difference to isHidden().
    EXPECT_FALSE(find<QLabel>("lblATG")->isHidden());
    // The typed port name is read in the chooser's own line.
    QLineEdit* typed = find<QComboBox>("CBComPort")->lineEdit();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(typed)->text(QAccessible::Name),
              QStringLiteral("Komunikacioni port"));
    // The tab widget, and its focus stop, the tab bar, which reads as the sheet shown.
    auto* tabs = find<QTabWidget>("page");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(tabs)->text(QAccessible::Name),
              QStringLiteral("Kartice"));
    // Focus given to the tab widget lands on its tab bar, so it is the bar's name that is read out
    // there.
    EXPECT_EQ(tabs->focusProxy(), tabs->tabBar());
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(tabs->tabBar());
    for (const auto& [sheet, name] :
         {std::pair{0, "Podaci o firmi"}, std::pair{1, "Poreske stope,artikli,kondukteri"}}) {
        // The bar's name is read again after each switch, as it must change with the sheet.
        tabs->setCurrentIndex(sheet);
        EXPECT_EQ(bar->text(QAccessible::Name).toStdString(), name);
    }
}

TEST_F(MainWindowTest, CtrlTabAndCtrlPageDownSwitchSheetsFromAnywhere) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* tabs = find<QTabWidget>("page");
    // The cases form a chain, each starting from the sheet the one before it left: 0, 1, 2, 0, 2,
    // 1, 2. Each control must be visible on the sheet shown at its turn, so reordering or removing
    // a case breaks those after it.
    const struct {
        const char* focus;  // where the keys are pressed
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int sheet;  // the sheet shown after them
    } cases[] = {
        {"edtStatus", Qt::Key_Tab, Qt::ControlModifier, 1},
        {"CBComPort", Qt::Key_PageDown, Qt::ControlModifier, 2},
        {"sgDnevni", Qt::Key_PageDown, Qt::ControlModifier, 0},  // round to the first
        {"names", Qt::Key_PageUp, Qt::ControlModifier, 2},
        {"BNum", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1},
        {"edtArticleName", Qt::Key_Tab, Qt::ControlModifier, 2},
    };
    for (const auto& c : cases) {
        QWidget* at = find(QString::fromLatin1(c.focus));
        ASSERT_TRUE(at->isVisible()) << c.focus;
        at->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return at->hasFocus(); }, 1000)) << c.focus;
        // The keys go to whichever widget really holds the focus, which may be an inner part of
        // the named control, as they would from a keyboard.
        QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
        EXPECT_EQ(tabs->currentIndex(), c.sheet) << c.focus;
        EXPECT_EQ(fx.w.page.current(), c.sheet) << c.focus;
    }
    // Not while the sheets wait for a reply.
    fx.w.page.setEnabled(false);
    // Sheet 2 is still shown from the last case. If the shortcut worked now, it would go round to
    // sheet 0.
    QTest::keyClick(find("edtStatus"), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), 2);
}

TEST_F(MainWindowTest, AfterATransferTheFocusReturnsToTheButtonThatStartedIt) {
    auto* read = focusOnCompanyRead();
    QTest::keyClick(read, Qt::Key_Space);
    ASSERT_FALSE(find("page")->isEnabled());
    // A widget loses the focus when it is disabled, and locking the sheets disables the button
    // with them; the window therefore has to remember it to give the focus back.
    EXPECT_FALSE(read->hasFocus());
    answerCompanyLines();
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("page")->isEnabled(); }, 1000));
    EXPECT_TRUE(read->hasFocus());

    // Focus the user moved elsewhere meanwhile stays there.
    QTest::keyClick(read, Qt::Key_Space);
    ASSERT_FALSE(find("page")->isEnabled());
    // The port chooser can still take the focus while the sheets are locked, so the user may be
    // typing there when the transfer ends.
    find("CBComPort")->setFocus();
    answerCompanyLines();
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("page")->isEnabled(); }, 1000));
    EXPECT_TRUE(find("CBComPort")->hasFocus());
}

TEST_F(MainWindowTest, TheArticleNumberStaysInViewWhenTheGridScrollsSideways) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    find<QTabWidget>("page")->setCurrentIndex(1);
    auto* grid = find<shell::GridView>("sgArticles");
    // The number column is a second table view inside the grid, with its own scroll bars and
    // column width, so it has to be kept in step with the grid.
    auto* numbers = grid->findChild<QTableView*>(QStringLiteral("sgArticlesFirstColumn"));
    ASSERT_NE(numbers, nullptr);
    // If the grid fitted its view, nothing would scroll sideways and the checks below would pass
    // without showing anything.
    ASSERT_GT(grid->horizontalScrollBar()->maximum(), 0) << "the grid is wider than its view";
    const int numberWidth = grid->columnWidth(0);

    // Whatever the keys do, the number column covers the view's left edge, shows the rows the
    // grid shows, and the current cell lies clear of it.
    const auto expectNumbersInView = [&](const char* after) {
        EXPECT_TRUE(numbers->isVisible()) << after;
        EXPECT_EQ(numbers->geometry().left(), grid->viewport()->geometry().left()) << after;
        EXPECT_EQ(numbers->columnWidth(0), numberWidth) << after;
        EXPECT_EQ(numbers->verticalScrollBar()->value(), grid->verticalScrollBar()->value())
            << after;
        const QModelIndex current = grid->currentIndex();
        // Looks 2 pixels in from the left, level with the current cell, and expects the same row
        // there. This catches differing row heights, which equal scroll values alone would not.
        EXPECT_EQ(numbers->indexAt(QPoint(2, grid->visualRect(current).center().y())).row(),
                  current.row())
            << after;
        // visualRect() counts from the view's left edge, so a cell starting before numberWidth
        // would lie partly under the number column.
        EXPECT_GE(grid->visualRect(current).left(), numberWidth) << after;
        EXPECT_TRUE(grid->viewport()->rect().intersects(grid->visualRect(current))) << after;
    };
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(fx.w.sgArticles.selectedRow(), 3000);
    EXPECT_GT(grid->horizontalScrollBar()->value(), 0);
    expectNumbersInView("Ctrl+End");
    // Four steps lead from the last column back to column 1, and the grid must scroll far enough
    // that the cell does not stop underneath the number column.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(grid, Qt::Key_Left);
    }
    EXPECT_EQ(fx.w.sgArticles.selectedCol(), 1);
    expectNumbersInView("Left to the name column");
    // Goes back to the far corner first, so that Ctrl+Home has to undo both the sideways and the
    // downward scrolling.
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(fx.w.sgArticles.selectedRow(), 1);
    // The check also requires the current cell to lie clear of the number column, so Ctrl+Home
    // must not end in column 0 itself.
    expectNumbersInView("Ctrl+Home");
}

}  // namespace
}  // namespace tarvik
