/*
 * Puts text and check marks into the window by the ways that bypass typing, namely the clipboard,
 * the accessibility interfaces and direct calls on the widgets, and compares widget and form state
 * after each. A refused text must leave both as they were and put its reason in the widget's
 * "refusal" property. Text that comes from the state's side takes the opposite way and is shown
 * unchecked. The same table of refused texts serves the fields, the cell editors and the
 * accessible interfaces.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleEditableTextInterface>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>

#include "app/grid_view.h"
#include "app/main_window.h"
#include "tests/support/form_fixture.h"

namespace tarvik {
namespace {

using testing::FormFixture;

// Builds the expected message with the code as two upper-case hex digits: 9 becomes "9" and is
// padded to "09", 0x7F stays "7F".
QString controlRefusal(int code) {
    return QStringLiteral("Kontrolni znak (kod 0x%1) ne moze da se unese.")
        .arg(QString::number(code, 16).toUpper().rightJustified(2, u'0'));
}

QString foreignRefusal(const QString& character) {
    return QStringLiteral("Znak \u201E%1\u201D ne postoji u kodnoj strani Windows-1251.")
        .arg(character);
}

// Texts that no field takes, with the refusal each one gets.
struct RefusedCase {
    QString text;
    QString refusal;
};

// Each text is refused whole, and the message names the first character that cannot be taken:
// "\r\n" is reported as 0D, not 0A. Good letters around the bad one, as in "Kar\nta", show that no
// part of the text slips in.
std::vector<RefusedCase> refusedTexts() {
    return {
        {QStringLiteral("Kar\nta"), controlRefusal(0x0A)},
        {QStringLiteral("Kar\r\nta"), controlRefusal(0x0D)},
        {QStringLiteral("a\tb"), controlRefusal(0x09)},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), controlRefusal(0x00)},
        {QStringLiteral("x\x7Fy"), controlRefusal(0x7F)},
        {QStringLiteral("\x1B"), controlRefusal(0x1B)},
        // A character beyond the 16-bit range is named whole, not by half of its pair.
        {QStringLiteral("\U0001F600 A"), foreignRefusal(QStringLiteral("\U0001F600"))},
        {QStringLiteral("ž"), foreignRefusal(QStringLiteral("ž"))},
    };
}

// Goes through the real clipboard, so the text passes the widget's own paste path, and it stays on
// the clipboard afterwards.
void paste(QLineEdit* edit, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    edit->paste();
}

// A form with its window, the window not shown. The form fixture is declared first because the
// window is built on its form, and it is destroyed last for the same reason.
class InputChecksTest : public ::testing::Test {
  protected:
    InputChecksTest() : window(fx.form, QStringLiteral("/dev/pts/77")) {}

    template <typename T = QWidget>
    T* find(const QString& name) {
        return qobject_cast<T*>(window.control(name));
    }

    // Takes the grid's own numbering, column first and the header as row 0; cellIndex() turns it
    // into the model's index. The view must exist under the given name, since it is used without a
    // null check.
    QLineEdit* openCellEditor(const QString& gridName, int col, int row) {
        auto* view = find<shell::GridView>(gridName);
        const QModelIndex cell = view->gridModel().cellIndex(col, row);
        view->setCurrentIndex(cell);
        view->edit(cell);
        return view->findChild<QLineEdit*>();
    }

    FormFixture fx;
    MainWindow window;
};

TEST_F(InputChecksTest, PastedControlAndForeignCharactersAreRefusedInEveryField) {
    struct Field {
        const char* name;
        EditLine& state;
    };
    const Field fields[] = {{"edtArticleName", fx.w.edtArticleName},
                            {"edtAPrice", fx.w.edtAPrice},
                            {"edtOp1", fx.w.edtOp[0]},
                            {"edtOpass9", fx.w.edtOpass[8]},
                            {"tax_text", fx.w.tax_text}};
    for (const Field& field : fields) {
        auto* edit = find<QLineEdit>(QString::fromLatin1(field.name));
        ASSERT_NE(edit, nullptr) << field.name;
        // The start text goes in through the state, so the check below also shows that the widget
        // follows it before anything is pasted.
        field.state.setText(QStringLiteral("1"));
        ASSERT_EQ(edit->text(), QStringLiteral("1")) << field.name;
        for (const RefusedCase& c : refusedTexts()) {
            // Emptied for each text, so a message left by the one before cannot pass for this
            // one's.
            edit->setProperty("refusal", QVariant());
            // Puts the cursor at the end with nothing selected, so an accepted paste would show as
            // added text.
            edit->end(false);
            paste(edit, c.text);
            EXPECT_EQ(edit->text(), QStringLiteral("1")) << field.name;
            EXPECT_EQ(field.state.text(), QStringLiteral("1")) << field.name;
            EXPECT_EQ(edit->property("refusal").toString(), c.refusal) << field.name;
        }
    }
}

TEST_F(InputChecksTest, PastedControlAndForeignCharactersAreRefusedInEveryEditableGrid) {
    struct Cell {
        const char* grid;
        Grid& state;
        int col;
    };
    const Cell cells[] = {{"names", fx.w.names, 1},
                          {"sgArticles", fx.w.sgArticles, 1},
                          {"sgArticles", fx.w.sgArticles, 2},
                          {"sgTaxGroups", fx.w.sgTaxGroups, 1}};
    for (const Cell& cell : cells) {
        cell.state.setCell(cell.col, 2, QStringLiteral("1"));
        QLineEdit* editor = openCellEditor(QString::fromLatin1(cell.grid), cell.col, 2);
        ASSERT_NE(editor, nullptr) << cell.grid;
        for (const RefusedCase& c : refusedTexts()) {
            editor->end(false);
            paste(editor, c.text);
            EXPECT_EQ(cell.state.cell(cell.col, 2), QStringLiteral("1")) << cell.grid;
            EXPECT_EQ(editor->property("refusal").toString(), c.refusal) << cell.grid;
        }
        // The editor is closed before the next round; otherwise the search for a line edit could
        // find the old one when the same grid comes up again, as sgArticles does with columns 1
        // and 2.
        find<shell::GridView>(QString::fromLatin1(cell.grid))
            ->closePersistentEditor(
                find<shell::GridView>(QString::fromLatin1(cell.grid))->currentIndex());
    }
}

TEST_F(InputChecksTest, TextPutInByAssistiveToolsReachesTheStateWithTheSameChecks) {
    auto* name = find<QLineEdit>("edtArticleName");
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(name);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->editableTextInterface(), nullptr);

    field->editableTextInterface()->insertText(0, QStringLiteral("Dnevna"));
    EXPECT_EQ(fx.w.edtArticleName.text(), QStringLiteral("Dnevna"));
    // Positions 0 to 6 span the whole of "Dnevna", so the new word replaces it in one step.
    field->editableTextInterface()->replaceText(0, 6, QStringLiteral("Mesecna"));
    EXPECT_EQ(fx.w.edtArticleName.text(), QStringLiteral("Mesecna"));
    field->setText(QAccessible::Value, QStringLiteral("Godisnja"));
    EXPECT_EQ(fx.w.edtArticleName.text(), QStringLiteral("Godisnja"));
    // What a tool sets directly on the widget counts the same.
    name->setText(QStringLiteral("Vikend"));
    EXPECT_EQ(fx.w.edtArticleName.text(), QStringLiteral("Vikend"));

    for (const RefusedCase& c : refusedTexts()) {
        name->setProperty("refusal", QVariant());
        // "Vikend" has six characters, so position 6 is its end.
        field->editableTextInterface()->insertText(6, c.text);
        EXPECT_EQ(name->text(), QStringLiteral("Vikend"));
        EXPECT_EQ(fx.w.edtArticleName.text(), QStringLiteral("Vikend"));
        EXPECT_EQ(name->property("refusal").toString(), c.refusal);
    }
    // The length limit holds as for typing.
    name->setText(QString(40, u'x'));
    EXPECT_EQ(fx.w.edtArticleName.text(), QString(30, u'x'));

    // A grid cell set through the table's interface.
    auto* articles = find<shell::GridView>("sgArticles");
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(articles);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->tableInterface(), nullptr);
    QAccessibleInterface* cell = table->tableInterface()->cellAt(4, 1);  // grid row 5
    ASSERT_NE(cell, nullptr);
    cell->setText(QAccessible::Value, QStringLiteral("Kafa"));
    EXPECT_EQ(fx.w.sgArticles.cell(1, 5), QStringLiteral("Kafa"));
    for (const RefusedCase& c : refusedTexts()) {
        // No editor is open here, so the refusal is read from the grid view itself and not from a
        // line edit.
        cell->setText(QAccessible::Value, c.text);
        EXPECT_EQ(fx.w.sgArticles.cell(1, 5), QStringLiteral("Kafa"));
        EXPECT_EQ(articles->property("refusal").toString(), c.refusal);
    }
}

TEST_F(InputChecksTest, BoxesToggledByAssistiveToolsReachTheState) {
    auto* print = find<QCheckBox>("cbPrint");
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(print);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->actionInterface(), nullptr);
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(print->isChecked());
    EXPECT_TRUE(fx.w.cbPrint.checked());
    print->setChecked(false);
    EXPECT_FALSE(fx.w.cbPrint.checked());

    // The logo box runs its handler once per change, whoever changes it.
    int toggles = 0;
    // The form's own handler is kept and called from the counting one; without it BtnLogoOpen
    // would not follow the box and the checks on it would fail.
    const auto handler = fx.w.chbLogo.onToggled;
    fx.w.chbLogo.onToggled = [&] {
        ++toggles;
        handler();
    };
    auto* logo = find<QCheckBox>("chbLogo");
    logo->toggle();
    EXPECT_TRUE(fx.w.chbLogo.checked());
    EXPECT_TRUE(fx.w.BtnLogoOpen.enabled());
    EXPECT_EQ(toggles, 1);
    fx.w.chbLogo.setChecked(false);  // the core's own change comes back as nothing
    EXPECT_FALSE(logo->isChecked());
    // Two and not three: the state's change counts once, and the widget that is then brought into
    // line does not report it again.
    EXPECT_EQ(toggles, 2);
    EXPECT_FALSE(fx.w.BtnLogoOpen.enabled());
}

TEST_F(InputChecksTest, TextTheProgramPutsInIsShownAsItIs) {
    // A name read from the printer may hold any byte; showing it is no edit.
    auto* name = find<QLineEdit>("edtArticleName");
    // 0x7F is among the refused texts above, so this name would be stopped if text from the state
    // went through the input checks.
    const QString fromDevice = QStringLiteral("Karta\x7F") + QChar(0x98);
    fx.w.edtArticleName.setText(fromDevice);
    EXPECT_EQ(name->text(), fromDevice);
    EXPECT_EQ(fx.w.edtArticleName.text(), fromDevice);
    EXPECT_FALSE(name->property("refusal").isValid());
    fx.w.sgArticles.setCell(1, 3, fromDevice);
    QLineEdit* editor = openCellEditor(QStringLiteral("sgArticles"), 1, 3);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), fromDevice);
    EXPECT_EQ(fx.w.sgArticles.cell(1, 3), fromDevice);
    // The property was never set on this editor: merely opening a cell with such a text must not
    // raise a refusal.
    EXPECT_FALSE(editor->property("refusal").isValid());
}

}  // namespace
}  // namespace tarvik
