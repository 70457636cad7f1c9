/*
 * Checks that text keeps a contrast of at least 4.5 to its background. contrastRatio is first held
 * against known ratios, then readableOn runs two text colours over eight backgrounds, and at last
 * the real window is built under the application's own palette and a dark one and its fields'
 * palettes are read back. The later tests measure with contrastRatio, so look at the first one
 * first when several fail.
 */
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>

#include "app/grid_view.h"
#include "app/main_window.h"
#include "app/readable_colour.h"
#include "tests/support/form_fixture.h"

namespace tarvik {
namespace {

using shell::contrastRatio;
using shell::readableOn;

TEST(ReadableColourTest, ContrastFollowsTheWcagFormula) {
    // The ratio is (lighter + 0.05) / (darker + 0.05) in relative luminance: white on black gives
    // 1.05 / 0.05 = 21. Blue has luminance 0.0722, so 1.05 / 0.1222 = 8.59; red has 0.2126, so
    // 1.05 / 0.2626 is just under 4.0.
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(Qt::white, Qt::white), 1.0, 1e-9);
    EXPECT_NEAR(contrastRatio(Qt::blue, Qt::white), 8.59, 0.01);
    EXPECT_NEAR(contrastRatio(Qt::red, Qt::white), 4.0, 0.01);
}

TEST(ReadableColourTest, FixedColoursStayWhereTheyReadAndMoveJustEnoughWhereTheyDoNot) {
    const QColor backgrounds[] = {
        QColor(0xff, 0xff, 0xdc),  // Qt's tool-tip yellow
        Qt::white,
        QColor(0xef, 0xef, 0xef),  // a light button face
        QColor(0x80, 0x80, 0x80),
        QColor(0x35, 0x35, 0x35),  // dark themes
        QColor(0x2a, 0x2a, 0x2a),
        QColor(0x00, 0x00, 0x40),
        Qt::black,
    };
    for (const QColor& wanted : {QColor(Qt::blue), QColor(Qt::red)}) {
        for (const QColor& background : backgrounds) {
            const QColor shown = readableOn(wanted, background);
            EXPECT_GE(contrastRatio(shown, background), 4.5)
                << wanted.name().toStdString() << " on " << background.name().toStdString();
            // Blue on white, at 8.59, has to come back unchanged, while red on white falls short
            // of 4.5 and has to move.
            if (contrastRatio(wanted, background) >= 4.5) {
                EXPECT_EQ(shown, wanted);
            } else if (shown != QColor(Qt::black) && shown != QColor(Qt::white)) {
                // Black and white have no hue (hslHueF() gives -1), so a colour pushed to either
                // end is left out of this comparison.
                EXPECT_NEAR(shown.hslHueF(), wanted.hslHueF(), 0.01) << "same hue";
            }
        }
    }
    EXPECT_EQ(readableOn(Qt::blue, QColor(0xff, 0xff, 0xdc)), QColor(Qt::blue));
}

// Every field's text against its background, as the window really sets them.
void expectReadableFields(const MainWindow& window) {
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // The line edit inside a combo box or spin box is left out, because the outer widget is
        // checked itself.
        const bool field = qobject_cast<shell::GridView*>(widget) ||
                           qobject_cast<QAbstractSpinBox*>(widget) ||
                           qobject_cast<QComboBox*>(widget) ||
                           (qobject_cast<QLineEdit*>(widget) &&
                            !qobject_cast<QComboBox*>(widget->parentWidget()) &&
                            !qobject_cast<QAbstractSpinBox*>(widget->parentWidget()));
        if (!field || widget->objectName().isEmpty()) {
            continue;
        }
        const QPalette& p = widget->palette();
        EXPECT_GE(contrastRatio(p.color(QPalette::Text), p.color(QPalette::Base)), 4.5)
            << widget->objectName().toStdString();
    }
}

TEST(ReadableColourTest, TheWindowReadsUnderALightAndADarkPalette) {
    const QPalette original = QApplication::palette();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::ToolTipBase, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::ToolTipText, Qt::white);
    for (const QPalette& palette : {original, dark}) {
        QApplication::setPalette(palette);
        testing::FormFixture fx(testing::FormFixture::LeaveStartUp{});
        // Declared after the fixture, so the window is destroyed before the form it was given.
        MainWindow window(fx.form);
        window.show();
        expectReadableFields(window);
    }
    // The palette belongs to the whole application and would otherwise carry over into the tests
    // that run later in this process.
    QApplication::setPalette(original);
}

}  // namespace
}  // namespace tarvik
