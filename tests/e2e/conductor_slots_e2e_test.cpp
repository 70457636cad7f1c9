// Conductors written from the window on a printer with unused slots (an empty name and the
// password block FF FF FF FF), 33-byte names and names with the byte 0xFF: the write goes
// through, the unused slots stay unused byte for byte, a slot the user empties becomes unused,
// and every other conductor holds what was asked or what was read.
#include <gtest/gtest.h>

#include <QFile>
#include <QTabWidget>
#include <map>
#include <ostream>

#include "link/messages.h"
#include "tests/e2e_support/faulty_printer_test.h"

namespace tarvik::testing {
namespace {

const QString DataWrittenText = QStringLiteral("Podaci uspesno upisani");

// A conductor's record as the state file holds it: 33 name bytes, then the password block.
QByteArray conductorBytes(const QByteArray& name, const char* blockHex) {
    return name.leftJustified(33, '\0', true) + QByteArray::fromHex(blockHex);
}

const QByteArray Unused = conductorBytes({}, "ffffffff");

// The printer's conductors before the write.
std::map<int, QByteArray> printerConductors() {
    return {
        {1, conductorBytes("Marko Petrovic", "1234ffff")},
        {2, conductorBytes("Aleksandar Radovanovic-Milosevic2", "98765432")},
        {3, conductorBytes("Mil\xFF"
                           "ca",
                           "4567ffff")},
        {4, conductorBytes("Jelena Nikolic", "4821ffff")},
        {5, conductorBytes(QByteArray(33, '\xFF'), "5555ffff")},
        {6, conductorBytes("Ivana", "9087ffff")},
        {7, Unused},
        {8, Unused},
        {9, conductorBytes("Administrator", "13579fff")},
    };
}

struct SlotCase {
    const char* name;
    // What the user types before the write: conductor number to name and password.
    std::map<int, std::pair<QString, QString>> typed;
    // The records the printer must hold afterwards where they differ from before.
    std::map<int, QByteArray> expected;
    std::vector<const char*> simulator;
};

const SlotCase Cases[] = {
    {"UnusedSlotsWrittenBackAsRead", {}, {}, {}},
    {"OtherConductorChanged",
     {{1, {QStringLiteral("Petar Petrovic"), QStringLiteral("4321")}}},
     {{1, conductorBytes("Petar Petrovic", "4321ffff")}},
     {}},
    {"SlotEmptiedByTheUser", {{4, {QString(), QString()}}}, {{4, Unused}}, {}},
    {"UnusedSlotTakenIntoUse",
     {{8, {QStringLiteral("Novi kondukter"), QStringLiteral("24680")}}},
     {{8, conductorBytes("Novi kondukter", "24680fff")}},
     {}},
};

void PrintTo(const SlotCase& c, std::ostream* os) {
    *os << c.name;
}

class ConductorSlotsE2e : public FaultyPrinterTest<SlotCase> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        QFile state(dir_.filePath(QStringLiteral("state.txt")));
        ASSERT_TRUE(state.open(QIODevice::WriteOnly));
        for (const auto& [n, bytes] : printerConductors()) {
            state.write("conductor " + QByteArray::number(n) + ' ' + bytes.toHex() + '\n');
        }
        state.close();
        startPrinter();
    }
};

TEST_P(ConductorSlotsE2e, UnusedSlotsStayUnused) {
    if (!started()) {
        return;
    }
    auto* tabs = qobject_cast<QTabWidget*>(f_->window.control(QStringLiteral("page")));
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(1);
    f_->pump(20);
    ASSERT_TRUE(f_->clickAndWait(QStringLiteral("btnORead"))) << f_->shownBoxes().toStdString();
    ASSERT_EQ(status_->last(), ReadDoneText);
    EXPECT_EQ(f_->w.edtOp[7].text(), QString());
    EXPECT_EQ(f_->w.edtOpass[7].text(), QString());
    for (const auto& [n, entry] : GetParam().typed) {
        f_->w.edtOp[size_t(n - 1)].userEdit(entry.first);
        f_->w.edtOpass[size_t(n - 1)].userEdit(entry.second);
    }
    status_->clear();
    ASSERT_TRUE(f_->clickAndWait(QStringLiteral("btnOWrite"))) << f_->shownBoxes().toStdString();
    EXPECT_TRUE(f_->dialogs.boxes.empty()) << f_->shownBoxes().toStdString();
    EXPECT_TRUE(status_->contains(DataWrittenText)) << status_->join(u'|').toStdString();

    const PrinterRecords held = printerRecords();
    std::map<int, QByteArray> expected = printerConductors();
    for (const auto& [n, bytes] : GetParam().expected) {
        expected[n] = bytes;
    }
    for (const auto& [n, bytes] : expected) {
        EXPECT_EQ(held.conductors[size_t(n)].toHex(' '), bytes.toHex(' ')) << "conductor " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Printers, ConductorSlotsE2e, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvik::testing
