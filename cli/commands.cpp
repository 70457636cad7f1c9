#include "cli/commands.h"

#include <QDateTime>
#include <algorithm>
#include <memory>
#include <optional>

#include "cli/articles_write.h"
#include "cli/profile.h"
#include "cli/profile_file.h"
#include "cli/profile_written.h"
#include "files/atomic_file.h"
#include "files/report_csv.h"
#include "link/cp1251.h"
#include "link/frame.h"
#include "records/articles_transfer.h"
#include "records/company_lines.h"
#include "records/conductors.h"
#include "records/date_time.h"
#include "records/logo_dots.h"

namespace tarvik::cli {

namespace {

// Exchanges of a full read or write of a part, for the progress line; a write reads back what
// it wrote.
int exchangesOf(Part part, bool write) {
    switch (part) {
        case Company:
            return (write ? 2 : 1) * CompanyLines::LineCount;
        case Logo:
            return (write ? 2 : 1) * (LogoDots::ChunkCount + 1);
        case Tax:
            return write ? 2 : 1;
        case Articles:
            return 2 * ArticleCount;
        default:
            return (write ? 2 : 1) * Conductors::ConductorCount;
    }
}

Button& readButton(MainWindowState& w, Part part) {
    switch (part) {
        case Company:
            return w.btnCompanyRead;
        case Logo:
            return w.BtnLogoRead;
        case Tax:
            return w.btnTGRead;
        case Articles:
            return w.btnARead;
        default:
            return w.btnORead;
    }
}

Button& writeButton(MainWindowState& w, Part part) {
    switch (part) {
        case Company:
            return w.btnCompanyWrite;
        case Logo:
            return w.BtnLogoWrite;
        case Tax:
            return w.btnTGWrite;
        case Articles:
            return w.BtnAWrite;
        default:
            return w.btnOWrite;
    }
}

// Empties what a read fills only in part, so what is compared afterwards came from the printer.
void clearBeforeRead(MainWindowState& w, Part part) {
    // In a restore the fields hold the profile's texts before the second read. A cell which that
    // read leaves alone would then match the profile without the printer having confirmed it. Row
    // 0 and column 0 are not touched.
    if (part == Company) {
        for (int r = 1; r <= CompanyLines::LineCount; ++r) {
            for (int c = 1; c <= 5; ++c) {
                w.names.setCell(c, r, QString());
            }
        }
    }
}

// Sets the order in which parts are read, written and compared, whatever the order of the names in
// --only.
constexpr std::array<Part, 5> Parts{Company, Logo, Tax, Articles, Conductors};

// The fields are cleared when the step runs, not when the list is built. `after` is left empty for
// the caller, who sets it through steps.back().
Step readStep(Part part) {
    return {partName(part),
            exchangesOf(part, false),
            [part](PrinterJob& job) {
                clearBeforeRead(job.w(), part);
                job.click(readButton(job.w(), part));
            },
            {}};
}

// The button comes as a pointer to member because no window is at hand while the list is built;
// job.w() supplies it when the step runs.
Step clickStep(const QString& label, Button MainWindowState::*button, int expected = 0) {
    return {label, expected, [button](PrinterJob& job) { job.click(job.w().*button); }, {}};
}

// A step that only saves a file through the window's file button.
Step saveStep(const QString& path, Button MainWindowState::*button) {
    Step step{QStringLiteral("file"),
              0,
              [path, button](PrinterJob& job) {
                  // Must be set before the click: the button leads to a file dialog, and
                  // CliDialogs treats an empty path as cancelled.
                  job.dialogs().filePath = path;
                  job.click(job.w().*button);
              },
              {}};
    step.writesFile = path;
    return step;
}

// Compares the printer's records of the part, as read, with the profile; every difference is
// listed, and the job fails once all parts are compared.
std::function<void(PrinterJob&)> compareWith(QJsonObject profile, unsigned parts,
                                             std::shared_ptr<int> count) {
    return [profile, parts, count](PrinterJob& job) {
        const QJsonObject got = printerProfile(job.form(), parts);
        const QStringList differences = profileDifferences(profile, got, parts);
        for (const QString& line : differences) {
            job.say(line);
        }
        *count += static_cast<int>(differences.size());
    };
}

// The counter is read when the step runs; while the list is being built it is still 0. Two
// differences in tax and one in articles end in a single failure that reports 3.
Step verdict(std::shared_ptr<int> count) {
    return {QStringLiteral("compare"), 0, [](PrinterJob&) {},
            [count](PrinterJob& job) {
                if (*count > 0) {
                    job.fail(Refused, QStringLiteral("%1 razlika prema profilu").arg(*count));
                }
            }};
}

void addProfileSteps(const Command& command, std::vector<Step>& steps) {
    const bool restore = command.name == QStringLiteral("restore");
    auto count = std::make_shared<int>(0);
    for (Part part : Parts) {
        if (!(command.parts & part)) {
            continue;
        }
        // A record is written only after it was read (the window's rule). The write reads it
        // back itself and fails unless the printer holds what it was asked; a diff compares the
        // read with the profile.
        steps.push_back(readStep(part));
        if (!restore) {
            steps.back().after = compareWith(command.profile, part, count);
            continue;
        }
        steps.push_back({partName(part),
                         exchangesOf(part, true),
                         [part, profile = command.profile](PrinterJob& job) {
                             const QString error = profileToState(profile, job.form(), part);
                             if (!error.isEmpty()) {
                                 job.fail(UsageOrFile, error);
                                 return;
                             }
                             QStringList notes;
                             profileAsWritten(profile, part, &notes);
                             for (const QString& note : notes) {
                                 job.note(note);
                             }
                             job.click(writeButton(job.w(), part));
                         },
                         {}});
        steps.back().writesPart = partName(part);
    }
    if (!restore) {
        steps.push_back(verdict(count));
    }
}

// Gives one CRLF-ended line for each field, its name and its text, in the order of the list below
// and without a heading. The result is encoded in Windows-1251.
QByteArray stateCsv(const MainWindowState& w, QChar separator) {
    QString text;
    for (const EditLine* field :
         {&w.CB, &w.CT, &w.CTL, &w.CTEJ, &w.CTTL, &w.CDT, &w.CTT, &w.CDA, &w.CTA}) {
        text += field->name() + separator + field->text() + QStringLiteral("\r\n");
    }
    return toCp1251(text);
}

// What a read-out that ended outside its range says.
struct ReadoutEndTexts {
    // %1 is the last record read and %2 the first number asked for; %1 occurs twice in the texts.
    QString last;
    // %1 is the first number asked for.
    QString none;
    // %1 and %2 are the ends of the stretch without records, %3 is the number the printer answered
    // with.
    QString gap;
};

const ReadoutEndTexts ReportEndTexts{
    QStringLiteral("poslednji izvestaj uredjaja je broj %1; u fajlu su izvestaji %2 do %1"),
    QStringLiteral("uredjaj nema izvestaja od broja %1; fajl je upisan bez izvestaja"),
    QStringLiteral("uredjaj nema izvestaja od %1 do %2 (sledeci je broj %3)")};
const ReadoutEndTexts TicketEndTexts{
    QStringLiteral("poslednja karta uredjaja je broj %1; u fajlu su karte %2 do %1"),
    QStringLiteral("uredjaj nema karata od broja %1; fajl je upisan bez karata"),
    QStringLiteral("uredjaj nema karata od %1 do %2 (sledeca je broj %3)")};

// The read-out of a range of daily reports or tickets, saved as the window saves it. A read
// that runs past the printer's last record (it answers with a number after 3000) still saves
// what it read, and says where the printer's records end.
void addReadoutSteps(const Command& command, std::vector<Step>& steps) {
    const bool reports = command.name == QStringLiteral("reports");
    // One exchange is expected for each record: 5 to 20 gives 16.
    Step read{
        command.name, command.to - command.from + 1,
        [command, reports](PrinterJob& job) {
            MainWindowState& w = job.w();
            (reports ? w.BNum : w.TNum).setText(QString::number(command.from));
            (reports ? w.BNumDo : w.TNumDo).setText(QString::number(command.to));
            job.click(reports ? w.BtnBlockGet : w.BtnTicketGet);
        },
        [command, reports](PrinterJob& job) {
            MainForm& form = job.form();
            const ReadoutWalk& walk =
                reports ? form.dailyReports.walk() : form.ticketHistory.walk();
            const Grid& grid = reports ? job.w().sgDnevni : job.w().sgKarte;
            // On false the job has already been failed, and returning here leaves the file
            // unwritten.
            if (!readoutEnded(job, reports, command.to)) {
                return;
            }
            // An enabled save button is the sign that the whole range was read; only without it
            // does `ended` matter below.
            const bool complete = (reports ? job.w().BtnBFSave : job.w().BtnTFSave).enabled();
            const int ended = walk.endedOutsideAt();
            // Written directly and not through the save button, which is disabled when the read
            // stopped short.
            replaceFileContents(command.path,
                                readoutGridCsv(grid, reportFieldSeparator(form.platform.regional)));
            if (complete) {
                return;
            }
            // Row 1 belongs to the number `from`, so with `from` 5 and row 3 the last one filled,
            // the last record is 7. If no row has a first cell, `last` stays 0.
            int last = 0;
            for (int row = 1; row <= command.to - command.from + 1; ++row) {
                if (!grid.cell(0, row).isEmpty()) {
                    last = command.from + row - 1;
                }
            }
            // The last record read, and where the printer's numbering goes on.
            const ReadoutEndTexts& texts = reports ? ReportEndTexts : TicketEndTexts;
            // When the read was cut short, readoutEnded has made sure that `ended` lies above
            // `to`. Up to LastNumber it is a record further on: asked for 5 to 20, with 7 read
            // last and 30 answered, the note says that 8 to 20 are missing and 30 is next. Above
            // LastNumber the printer has no more records.
            if (ended <= ReadoutWalk::LastNumber) {
                job.note(
                    texts.gap.arg(last > 0 ? last + 1 : command.from).arg(command.to).arg(ended));
            } else if (last > 0) {
                job.note(texts.last.arg(last).arg(command.from));
            } else {
                job.note(texts.none.arg(command.from));
            }
        }};
    read.writesFile = command.path;
    // A read that stops short is not a failure by itself: `after` decides, by way of readoutEnded.
    read.judgesFailure = true;
    steps.push_back(std::move(read));
}

// The clock as read, and the floor it may not be set at or before.
void showClock(PrinterJob& job) {
    const MainWindowState& w = job.w();
    const auto& floor = job.form().dateTime.ClockFloor;
    job.say(QStringLiteral("sat %1 %2, najranije %3 %4")
                .arg(w.dtpSetDate.date().toString(Qt::ISODate),
                     w.dtpSetTime.time().toString(QStringLiteral("HH:mm:ss")),
                     floor.date.toString(Qt::ISODate),
                     floor.time.toString(QStringLiteral("HH:mm:ss"))));
}

// A set to the computer's clock is written again, with the time by then, while the printer's
// clock may be further off the computer's than this (the printer took the write late), up to
// ClockSetWrites writes in all.
constexpr qint64 NowToleranceMs = 2000;
constexpr int ClockSetWrites = 3;

bool withinTolerance(const DateTimeRecord::Offset& offset) {
    return offset.leastMs >= -NowToleranceMs && offset.mostMs <= NowToleranceMs;
}

// The most the printer's clock may be off the computer's, in whole seconds.
qint64 offSeconds(const DateTimeRecord::Offset& offset) {
    const qint64 ms = std::max(-offset.leastMs, offset.mostMs);
    return (ms + 999) / 1000;
}

// Reads the clock; with --set writes it (read back by the write itself) and reads it again.
void addClockSteps(const Command& command, std::vector<Step>& steps) {
    const QString name = command.name;
    steps.push_back(clickStep(name, &MainWindowState::BtnReadDateTime));
    steps.back().after = showClock;
    if (command.clockSet.isEmpty()) {
        return;
    }
    const bool now = command.clockSet == QStringLiteral("now");
    auto offset = std::make_shared<std::optional<DateTimeRecord::Offset>>();
    for (int write = 1; write <= (now ? ClockSetWrites : 1); ++write) {
        steps.push_back(
            {name, 1,
             [set = command.clockSet, now, offset, write](PrinterJob& job) {
                 if (write > 1 && (!offset->has_value() || withinTolerance(**offset))) {
                     return;
                 }
                 if (write > 1) {
                     job.note(QStringLiteral("sat kase se razlikuje od sata racunara do %1 s "
                                             "(kasa je kasno primila upis); upisuje se ponovo")
                                  .arg(offSeconds(**offset)));
                 }
                 // The computer's clock to the nearest second (the write drops what is below).
                 const QDateTime moment =
                     now ? job.form().platform.now().addMSecs(500)
                         : QDateTime::fromString(set, QStringLiteral("yyyy-MM-ddTHH:mm"));
                 job.w().dtpSetDate.setDate(moment.date());
                 job.w().dtpSetTime.setTime(moment.time());
                 job.click(job.w().BtnWriteDateTime);
             },
             [now, offset](PrinterJob& job) {
                 if (now) {
                     *offset = DateTimeRecord::offsetAfter(job.form().dateTime.lastWrite());
                 }
             }});
        if (write == 1) {
            steps.back().writesPart = QStringLiteral("clock");
        }
    }
    steps.push_back(clickStep(name, &MainWindowState::BtnReadDateTime));
    steps.back().after = [offset](PrinterJob& job) {
        showClock(job);
        if (offset->has_value() && !withinTolerance(**offset)) {
            job.fail(Refused, QStringLiteral("sat kase se razlikuje od sata racunara do %1 s i "
                                             "posle %2 upisa")
                                  .arg(offSeconds(**offset))
                                  .arg(ClockSetWrites));
        }
    };
}

}  // namespace

// Fails the job itself when the end is not acceptable, so the caller only has to stop on false. If
// the save button is disabled, the answered number decides: with `to` 20, an answer of 30 means
// the range has run out of records and passes, while 3 or 20 is refused.
bool readoutEnded(PrinterJob& job, bool reports, int to) {
    const MainForm& form = job.form();
    const int ended =
        (reports ? form.dailyReports.walk() : form.ticketHistory.walk()).endedOutsideAt();
    if (!(reports ? form.w.BtnBFSave : form.w.BtnTFSave).enabled() && ended <= to) {
        job.fail(Refused, QStringLiteral("uredjaj je odgovorio brojem %1 van opsega").arg(ended));
        return false;
    }
    return true;
}

std::vector<Step> commandSteps(const Command& command) {
    std::vector<Step> steps;
    const QString& name = command.name;
    if (name == QStringLiteral("info")) {
        steps.push_back({QStringLiteral("info"), 0, [](PrinterJob&) {},
                         [](PrinterJob& job) {
                             job.say(QStringLiteral("porodica %1, rezim %2")
                                         .arg(QString::number(DeviceFamilyCode, 16)
                                                  .rightJustified(4, QLatin1Char('0'))
                                                  .toUpper(),
                                              job.restricted() ? QStringLiteral("ogranicen")
                                                               : QStringLiteral("normalan")));
                         }});
    } else if (name == QStringLiteral("backup")) {
        for (Part part : Parts) {
            steps.push_back(readStep(part));
        }
        steps.back().after = [path = command.path](PrinterJob& job) {
            const QJsonObject profile = printerProfile(job.form(), AllParts);
            // What a restore cannot give back as the printer holds it is said at once.
            for (const QString& note : restoreNotes(profile)) {
                job.note(note);
            }
            writeProfile(path, profile);
        };
        steps.back().writesFile = command.path;
    } else if (name == QStringLiteral("restore") || name == QStringLiteral("diff")) {
        addProfileSteps(command, steps);
    } else if (name == QStringLiteral("articles-read")) {
        steps.push_back(readStep(Articles));
        steps.push_back(saveStep(command.path, &MainWindowState::btnAFSave));
    } else if (name == QStringLiteral("articles-write")) {
        // The printer's articles are read first, so the rows the file does not name keep what
        // the printer holds; the write reads every article back itself and fails, naming them,
        // unless the printer holds what it was asked.
        steps.push_back(readStep(Articles));
        steps.push_back({QStringLiteral("file"), 0,
                         [path = command.path](PrinterJob& job) {
                             job.dialogs().filePath = path;
                             job.click(job.w().btnAFLoad);
                         },
                         [](PrinterJob& job) {
                             for (const QString& note : holdArticlesNotInFile(job.form())) {
                                 job.note(note);
                             }
                         }});
        steps.push_back(clickStep(partName(Articles), &MainWindowState::BtnAWrite,
                                  exchangesOf(Articles, true)));
        steps.back().writesPart = partName(Articles);
    } else if (name == QStringLiteral("reports") || name == QStringLiteral("tickets")) {
        addReadoutSteps(command, steps);
    } else if (name == QStringLiteral("state")) {
        steps.push_back(clickStep(name, &MainWindowState::BtnGetCurent));
        steps.back().after = [path = command.path](PrinterJob& job) {
            replaceFileContents(
                path, stateCsv(job.w(), reportFieldSeparator(job.form().platform.regional)));
        };
        steps.back().writesFile = command.path;
    } else if (name == QStringLiteral("totals")) {
        steps.push_back({name,
                         1,
                         [n = command.conductor](PrinterJob& job) {
                             job.w().ONum.setText(QString::number(n));
                             job.click(job.w().BtnReadOp);
                         },
                         {}});
        steps.push_back(saveStep(command.path, &MainWindowState::BtnClearOp));
    } else if (name == QStringLiteral("clock")) {
        addClockSteps(command, steps);
    }
    return steps;
}

}  // namespace tarvik::cli
