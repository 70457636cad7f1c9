// The window in service mode on the project simulator, started with a case's faults, with the
// printer's records saved to a state file and its frames logged: what the tables of line faults
// share. A case names its faults in `simulator`, as simulator options.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "tests/e2e_support/e2e_fixture.h"
#include "tests/e2e_support/printer_records.h"
#include "tests/e2e_support/status_record.h"
#include "tests/support/fixed_regional.h"

namespace tarvik::testing {

template <typename Case>
class FaultyPrinterTest : public ::testing::TestWithParam<Case> {
  protected:
    // Starts the printer and opens the window on it in service mode; skips the test for
    // another simulator or a real printer, which have neither the faults nor the state file.
    void startPrinter() {
        if (!qEnvironmentVariableIsEmpty("TARVIK_SIM") ||
            !qEnvironmentVariableIsEmpty("TARVIK_E2E_PORT")) {
            GTEST_SKIP() << "needs the project simulator's fault options and state file";
        }
        ASSERT_TRUE(dir_.isValid());
        statePath_ = dir_.filePath(QStringLiteral("state.txt"));
        logPath_ = dir_.filePath(QStringLiteral("frames.log"));
        QStringList arguments{QStringLiteral("--state"), statePath_, QStringLiteral("--log"),
                              logPath_};
        for (const char* option : this->GetParam().simulator) {
            arguments << QString::fromLatin1(option);
        }
        f_ = std::make_unique<E2eFixture>(FixedRegional::comma(), arguments);
        ASSERT_FALSE(f_->simulator.portName().isEmpty()) << f_->simulator.error().toStdString();
        ASSERT_TRUE(f_->openPortAndEnterServiceMode()) << f_->shownBoxes().toStdString();
        status_ = recordStatus(f_->w.edtStatus);
    }
    bool started() const { return !this->IsSkipped() && !this->HasFatalFailure(); }

    QAbstractButton* button(const char* name) const {
        return qobject_cast<QAbstractButton*>(f_->window.control(QString::fromLatin1(name)));
    }

    // Stops the printer, which saves its records, and reads them.
    PrinterRecords printerRecords() {
        f_->simulator.stop();
        QString error;
        auto records = readPrinterRecords(statePath_, error);
        EXPECT_TRUE(records) << error.toStdString();
        return records.value_or(PrinterRecords());
    }

    QTemporaryDir dir_;
    QString statePath_;
    QString logPath_;
    std::unique_ptr<E2eFixture> f_;
    std::shared_ptr<QStringList> status_ = std::make_shared<QStringList>();  // its texts so far
};

}  // namespace tarvik::testing
