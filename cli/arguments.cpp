/*
 * Turns the command line into an Arguments record, or into an ArgumentError whose flag is true for
 * errors built by the usage lambda and false for those built by oneLine. A single scan sorts
 * options from positional words. Checks that need the whole line follow, because an option may
 * stand before or after the command it belongs to. The export and rename commands then leave
 * through their own checkers, while the others go on to ranges, the inventory, the profile and the
 * output files. Printers from --port and from the inventory end up in one list, so the checks on
 * file names and on the set of ports run after the two are merged.
 */
#include "cli/arguments.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <charconv>

#include "cli/fleet_file.h"
#include "cli/output_file.h"
#include "cli/port_names.h"
#include "cli/profile.h"
#include "cli/profile_file.h"
#include "records/daily_reports.h"
#include "records/held_dates.h"
#include "store/database_url.h"

namespace tarvik::cli {

namespace {

// Strict decimal parse: the whole text must be one int. "12" gives 12, while "", "12a", " 12" and
// "+12" give nothing, as does a value too large for int. A minus sign is accepted, so callers
// check the lower bound themselves.
std::optional<int> number(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    int value = 0;
    const auto [end, ec] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
    // from_chars stops at the first character it can't use, so the end pointer must reach the last
    // byte. The size comparison covers toLatin1 dropping a character outside Latin-1, which would
    // otherwise let the digits around it pass as a number.
    if (bytes.isEmpty() || ec != std::errc{} || end != bytes.data() + bytes.size() ||
        text.size() != bytes.size()) {
        return std::nullopt;
    }
    return value;
}

// Commands, the number of their arguments, and whether the last one is an output file.
struct CommandShape {
    const char* name;
    // Positional words after the command name. The count must match exactly, and the later reads
    // of rest[0], rest[1] and rest.last() rely on that.
    int arguments;
    // When true, the last argument is a path pattern: it needs %p if there are several printers,
    // and the path it gives for each printer is tested before parsing succeeds.
    bool writesFile;
};

// export is absent on purpose of the lookup: parseArguments hands it to its own checker before a
// missing shape counts as an unknown command. A new command needs a row here and a line in
// usageText, which is written by hand.
constexpr CommandShape Shapes[] = {
    {"ports", 0, false},          {"info", 0, false},           {"backup", 1, true},
    {"restore", 1, false},        {"diff", 1, false},           {"articles-read", 1, true},
    {"articles-write", 1, false}, {"reports", 3, true},         {"tickets", 3, true},
    {"state", 1, true},           {"totals", 2, true},          {"clock", 0, false},
    {"harvest", 0, false},        {"harvest-status", 0, false}, {"rename", 2, false},
};

// The printers of the inventory that `names` pick (all of them when none), in the inventory's
// order; a name not in it is an error.
std::optional<ArgumentError> pickPrinters(const QString& fleetPath, const QStringList& names,
                                          QList<Printer>& printers) {
    QList<Printer> inventory;
    if (const QString error = readFleet(fleetPath, inventory); !error.isEmpty()) {
        return ArgumentError{error, false};
    }
    // All names are checked before the first printer is added, so an unknown name leaves the
    // caller's list as it was.
    for (const QString& name : names) {
        const auto listed = [&](const Printer& p) { return p.label == name; };
        if (std::none_of(inventory.cbegin(), inventory.cend(), listed)) {
            return ArgumentError{
                QStringLiteral("stampac %1 iz --only nije u inventaru %2").arg(name, fleetPath),
                false};
        }
    }
    // Walking the inventory rather than the names sets the order and ignores repeats: with
    // printers a, b, c and names c, a, c the result is a, c.
    for (const Printer& p : inventory) {
        if (names.isEmpty() || names.contains(p.label)) {
            printers << p;
        }
    }
    return std::nullopt;
}

// export reads the database, not a printer: its options, and that its files can be written.
std::optional<ArgumentError> exportArgumentsProblem(const ExportArguments& given,
                                                    const QStringList& files, bool printers,
                                                    Arguments& out) {
    if (printers || !out.tracePath.isEmpty() || !out.command.clockSet.isEmpty()) {
        return ArgumentError{
            QStringLiteral("export cita bazu: --port, --fleet, --trace i --set ne vaze za njega"),
            true};
    }
    // This call also fills out.exportOptions, which the checks below read, so it has to come
    // first.
    if (const auto problem = exportOptionsProblem(given, files, out.exportOptions)) {
        return ArgumentError{*problem, true};
    }
    const ExportOptions& options = out.exportOptions;
    // The parsed URL is thrown away; only the error text matters here. An empty URL is left alone,
    // since it means that none was given.
    if (QString error;
        !options.databaseUrl.isEmpty() && !DatabaseUrl::parse(options.databaseUrl, &error)) {
        return ArgumentError{error, true};
    }
    // Absolute paths are compared so that a relative and a full spelling of one file match: in the
    // folder /tmp, a.csv and /tmp/a.csv are equal. Without the test for an empty path, two absent
    // files would count as the same one.
    if (!options.path.isEmpty() && QFileInfo(options.path).absoluteFilePath() ==
                                       QFileInfo(options.pdfPath).absoluteFilePath()) {
        return ArgumentError{QStringLiteral("FAJL i --pdf FAJL su isti fajl"), true};
    }
    for (const QString& path : {options.path, options.pdfPath}) {
        if (path.isEmpty()) {
            continue;
        }
        if (const QString problem = outputFileProblem(path); !problem.isEmpty()) {
            return ArgumentError{problem, false};
        }
    }
    return std::nullopt;
}

// rename changes the database alone: its two names, the new one as the inventory would take it.
std::optional<ArgumentError> renameArgumentsProblem(const QStringList& names, bool printers,
                                                    Command& command) {
    if (printers) {
        return ArgumentError{
            QStringLiteral("rename menja samo bazu: --port i --fleet ne vaze za njega"), true};
    }
    // Only the new name has to meet the naming rules; the old one is passed on as typed. Both
    // elements exist because the argument count was checked before this call.
    if (const QString problem = printerNameProblem(names[1]); !problem.isEmpty()) {
        return ArgumentError{QStringLiteral("novo ime: ") + problem, false};
    }
    command.oldName = names[0];
    command.newName = names[1];
    return std::nullopt;
}

// A moment --set names that the printer cannot hold; "now" is the computer's clock.
QString clockSetProblem(const QString& set) {
    if (set.isEmpty()) {
        return {};
    }
    // parseArguments has already refused text that is neither "now" nor a valid moment, so what
    // remains is whether the date is one the printer can hold. The time of day plays no part in
    // that.
    const bool now = set == QStringLiteral("now");
    const QDate date = now ? QDate::currentDate()
                           : QDateTime::fromString(set, QStringLiteral("yyyy-MM-ddTHH:mm")).date();
    if (isHeldDate(date)) {
        return {};
    }
    // For "now" the message quotes the date the computer shows, because the user typed none and
    // the cause is the computer's own clock.
    return now ? QStringLiteral("--set now: racunar pokazuje datum %1, a %2")
                     .arg(date.toString(Qt::ISODate), DateNotHeldText.toLower())
               : QStringLiteral("--set %1: %2").arg(set, DateNotHeldText.toLower());
}

}  // namespace

QString usageText() {
    return QStringLiteral(
        "Upotreba: tarvik-ticket-cli [--port NAZIV]... [--fleet INVENTAR [--only IME,...]] "
        "[--trace FAJL] [--quiet] [--json] KOMANDA [ARGUMENTI]\n"
        "  ports                       spisak serijskih portova\n"
        "  info                        porodica uredjaja i servisni rezim\n"
        "  backup PROFIL               ceo uredjaj u PROFIL\n"
        "  restore PROFIL [--only DEO,...]  upis iz profila, zatim provera citanjem\n"
        "  diff PROFIL                 razlike uredjaja prema profilu\n"
        "  articles-read CSV | articles-write CSV\n"
        "  reports OD DO CSV | tickets OD DO CSV\n"
        "  state CSV | totals N CSV\n"
        "  clock [--set now|YYYY-MM-DDTHH:MM]  sat kase; --set od 2001. do 2099. godine\n"
        "  export --from DATUM --to DATUM [--db URL] [--only IME,...] [--undated]\n"
        "         [--by printer|day|conductor|article] [--json] FAJL | --pdf FAJL\n"
        "                              zbirovi iz baze za period (DATUM: YYYY-MM-DD, oba "
        "ukljucena); --undated dodaje zapise bez ispravnog datuma\n"
        "  harvest [--db URL] [--recheck]  novi izvestaji i karte, stanje i zbirovi "
        "konduktera u bazu\n"
        "  harvest-status [--db URL]   bez porta: poslednja berba po uredjaju, praznine, sukobi\n"
        "  rename STARO NOVO [--db URL]  bez porta: stampac u bazi dobija novo ime, sa svim "
        "sto baza o njemu ima\n"
        "  --help | --version          ova pomoc | verzija programa\n"
        "DEO: company, logo, tax, articles, conductors\n"
        "NAZIV: /dev/ttyUSB0, ttyUSB0 (u /dev), relativna putanja (od radnog foldera) ili "
        "tcp://HOST:PORT\n"
        "INVENTAR: fajl, jedan stampac po redu: IME PORT [NAPOMENA] (PORT kao NAZIV, relativna "
        "putanja od foldera inventara); red koji pocinje sa # je komentar.\n"
        "IME: slova A-Z i a-z, cifre, '.', '_' i '-', do 64 znaka; naziv stampaca u porukama, "
        "izvestaju, --json i za %p. --only IME,... pre komande bira stampace iz inventara.\n"
        "Naziv fajla sa %p dobija ime iz inventara ili osnovno ime porta (pts-N za /dev/pts/N, "
        "HOST-PORT za tcp); sa vise stampaca %p je obavezno, a dva stampaca istog imena ili isti "
        "uredjaj dvaput su greska.\n"
        "--json: jedan JSON zapis po stampacu na standardnom izlazu; za export FAJL je JSON "
        "dokument.\n"
        "URL: sqlite:PUTANJA ili postgresql://KORISNIK@HOST:PORT/BAZA; bez --db sqlite fajl u "
        "korisnikovom folderu podataka. --recheck cita sve od broja 1 (nalazi izmenjene stare).\n"
        "Izlazni status: 0 uspeh, 1 odbijeno ili razlika, 2 upotreba ili fajl, 3 nema odziva "
        "ili greska porta, 130 prekinuto signalom (SIGINT, SIGTERM, SIGHUP).\n");
}

// Replaces each %p in a copy of the pattern: "out-%p.csv" with the label ttyUSB0 gives
// "out-ttyUSB0.csv". A pattern without %p comes back unchanged, so several printers would then
// share one path.
QString pathForPort(const QString& pattern, const QString& label) {
    QString path = pattern;
    return path.replace(QStringLiteral("%p"), label);
}

// Returns nothing on success. The scan writes into out as it goes, so after an error out may be
// partly filled. The order of the checks matters: mistakes visible in the words alone are reported
// before the inventory, the profile or the output paths are looked at.
std::optional<ArgumentError> parseArguments(const QStringList& args, Arguments& out) {
    const auto usage = [](const QString& text) { return ArgumentError{text, true}; };
    const auto oneLine = [](const QString& text) { return ArgumentError{text, false}; };
    // The command and its arguments. During the scan, an empty list also means that the command
    // has not come yet, which decides what --only stands for. The branch for an empty list comes
    // first, and that is what makes rest.front() valid in the later one.
    QStringList rest;
    // Empty means that --fleet was not given, which is why an empty value for it is refused below.
    QString fleetPath;
    // Where the inventory's printers stand among those of --port.
    qsizetype fleetAt = 0;
    QStringList names;
    ExportArguments exportGiven;
    // The options of export alone, and where their values go.
    const std::pair<const char*, QString*> exportValued[] = {{"--from", &exportGiven.from},
                                                             {"--to", &exportGiven.to},
                                                             {"--by", &exportGiven.by},
                                                             {"--pdf", &exportGiven.pdf}};
    // The last export-only option seen. It is kept because the command may still be to come, and
    // it lets the refusal for another command name the option.
    QString exportOption;
    // Tells --db with an empty value from no --db at all; the database text is empty in both
    // cases.
    bool databaseGiven = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        // The reference stays on the option while ++i moves on to its value, so below this point
        // arg is the option and args[i] the value just taken.
        const QString& arg = args[i];
        QString* exportValue = nullptr;
        for (const auto& [name, value] : exportValued) {
            if (arg == QLatin1String(name)) {
                exportValue = value;
            }
        }
        // Every option that takes a value must be listed here: the check that follows is what
        // keeps each args[++i] in the branches below within the list.
        const bool valued = arg == QStringLiteral("--port") || arg == QStringLiteral("--trace") ||
                            arg == QStringLiteral("--only") || arg == QStringLiteral("--set") ||
                            arg == QStringLiteral("--fleet") || arg == QStringLiteral("--db") ||
                            exportValue != nullptr;
        if (valued && i + 1 >= args.size()) {
            return usage(QStringLiteral("%1 trazi vrednost").arg(arg));
        }
        if (exportValue != nullptr) {
            *exportValue = args[++i];
            exportOption = arg;
        } else if (arg == QStringLiteral("--port")) {
            const QString& port = args[++i];
            if (const QString problem = portNameProblem(port); !problem.isEmpty()) {
                return usage(problem);
            }
            out.printers << printerOfPort(port);
        } else if (arg == QStringLiteral("--fleet")) {
            if (!fleetPath.isEmpty()) {
                return usage(QStringLiteral("--fleet se navodi jednom"));
            }
            fleetPath = args[++i];
            // Counts the --port printers seen so far, so those given later end up after the
            // inventory's printers.
            fleetAt = out.printers.size();
            if (fleetPath.isEmpty()) {
                return usage(QStringLiteral("--fleet trazi naziv fajla, a dat je prazan"));
            }
        } else if (arg == QStringLiteral("--only") && rest.isEmpty()) {
            // Before the command, --only picks printers of the inventory; after it, the parts
            // of restore.
            for (const QString& name : args[++i].split(QLatin1Char(','))) {
                // Splitting keeps empty pieces, so "a,,b", a trailing comma and an empty value all
                // end here.
                if (name.isEmpty()) {
                    return usage(QStringLiteral("prazno ime u --only %1").arg(args[i]));
                }
                names << name;
            }
        } else if (arg == QStringLiteral("--trace")) {
            out.tracePath = args[++i];
        } else if (arg == QStringLiteral("--undated")) {
            exportGiven.undated = true;
            exportOption = arg;
        } else if (arg == QStringLiteral("--quiet")) {
            out.quiet = true;
        } else if (arg == QStringLiteral("--json")) {
            out.json = true;
        } else if (arg == QStringLiteral("--help") || arg == QStringLiteral("-h")) {
            // Ends the scan at once: later words are not looked at and no command is required, so
            // the caller has to test this flag before using the command. A mistake earlier on the
            // line is still reported first.
            out.help = true;
            return std::nullopt;
        } else if (arg == QStringLiteral("--version")) {
            out.version = true;
            return std::nullopt;
        } else if (arg == QStringLiteral("--only") && rest.front() == QStringLiteral("export")) {
            // After export, the printers of the database.
            exportGiven.only = args[++i];
        } else if (arg == QStringLiteral("--only")) {
            const auto parts = partsFromNames(args[++i]);
            if (!parts) {
                return usage(QStringLiteral("nepoznat deo u --only %1").arg(args[i]));
            }
            out.command.parts = *parts;
        } else if (arg == QStringLiteral("--set")) {
            out.command.clockSet = args[++i];
        } else if (arg == QStringLiteral("--db")) {
            out.command.database = args[++i];
            databaseGiven = true;
        } else if (arg == QStringLiteral("--recheck")) {
            out.command.recheck = true;
        } else if (arg.startsWith(QStringLiteral("--"))) {
            // This test matches anything that starts with two dashes, so a new option's branch
            // must stand above it.
            return usage(QStringLiteral("nepoznata opcija %1").arg(arg));
        } else {
            // A word with a single dash other than -h lands here too. As a report number, -5 is
            // then turned down by the range check.
            rest << arg;
        }
    }
    if (rest.isEmpty()) {
        return usage(QStringLiteral("nedostaje komanda"));
    }
    Command& c = out.command;
    c.name = rest.takeFirst();
    const CommandShape* shape = nullptr;
    for (const CommandShape& s : Shapes) {
        if (c.name == QLatin1String(s.name)) {
            shape = &s;
        }
    }
    if (c.recheck && c.name != QStringLiteral("harvest")) {
        return usage(QStringLiteral("--recheck vazi samo za harvest"));
    }
    // Has to come before the tests for a missing shape and for export-only options, since export
    // has no row in Shapes and those options are its own. The number of its files is left to its
    // checker.
    if (c.name == QStringLiteral("export")) {
        if (!names.isEmpty()) {
            return usage(QStringLiteral("--only za export ide posle komande"));
        }
        // Copied only now because --json and --db may stand on either side of the command.
        exportGiven.json = out.json;
        exportGiven.database = c.database;
        return exportArgumentsProblem(exportGiven, rest,
                                      !out.printers.isEmpty() || !fleetPath.isEmpty(), out);
    }
    if (shape == nullptr) {
        return usage(QStringLiteral("nepoznata komanda %1").arg(c.name));
    }
    if (!exportOption.isEmpty()) {
        return usage(QStringLiteral("%1 vazi samo za export").arg(exportOption));
    }
    if (rest.size() != shape->arguments) {
        return usage(
            QStringLiteral("komanda %1 trazi %2 argumenta").arg(c.name).arg(shape->arguments));
    }
    if (c.parts != 0 && c.name != QStringLiteral("restore")) {
        return usage(QStringLiteral("--only vazi samo za restore"));
    }
    // The format has no seconds, so 2024-05-01T08:30 passes and 2024-05-01T08:30:15 does not. This
    // must precede clockSetProblem, which takes the text as well formed.
    if (!c.clockSet.isEmpty() &&
        (c.name != QStringLiteral("clock") ||
         (c.clockSet != QStringLiteral("now") &&
          !QDateTime::fromString(c.clockSet, QStringLiteral("yyyy-MM-ddTHH:mm")).isValid()))) {
        return usage(QStringLiteral("--set trazi now ili YYYY-MM-DDTHH:MM"));
    }
    if (const QString problem = clockSetProblem(c.clockSet); !problem.isEmpty()) {
        return usage(problem);
    }
    // Catches parts written too early: in "--only tax restore P" the word tax was taken as a
    // printer name, and the message says where the parts belong.
    if (!names.isEmpty() && fleetPath.isEmpty()) {
        return usage(
            QStringLiteral("--only %1 pre komande bira stampace iz inventara, a --fleet nije dat "
                           "(delovi za restore idu posle PROFIL)")
                .arg(names.join(QLatin1Char(','))));
    }
    const bool harvest = c.name == QStringLiteral("harvest");
    const bool rename = c.name == QStringLiteral("rename");
    if (databaseGiven && !harvest && !rename && c.name != QStringLiteral("harvest-status")) {
        return usage(QStringLiteral("--db vazi samo za harvest, harvest-status, rename i export"));
    }
    if (databaseGiven && c.database.isEmpty()) {
        return usage(QStringLiteral("--db trazi URL baze"));
    }
    // Leaves before the demand for a printer below, because rename refuses printers.
    if (rename) {
        return renameArgumentsProblem(rest, !out.printers.isEmpty() || !fleetPath.isEmpty(), c);
    }
    if (c.name != QStringLiteral("ports") && c.name != QStringLiteral("harvest-status") &&
        out.printers.isEmpty() && fleetPath.isEmpty()) {
        return usage(QStringLiteral("nedostaje --port ili --fleet"));
    }
    if (!rest.isEmpty()) {
        // The last argument is the output file for commands that write one and the profile or CSV
        // to read for the others.
        out.pathPattern = rest.last();
    }
    if (c.name == QStringLiteral("reports") || c.name == QStringLiteral("tickets")) {
        const auto from = number(rest[0]);
        const auto to = number(rest[1]);
        // The three comparisons together keep both ends between 1 and LastNumber. Equal ends ask
        // for a single number, so 5 5 passes and 7 3 does not.
        if (!from || !to || *from < 1 || *to < *from || *to > ReadoutWalk::LastNumber) {
            return usage(
                QStringLiteral("neispravan opseg %1 %2: brojevi od 1 do %3, OD ne veci od DO")
                    .arg(rest[0], rest[1])
                    .arg(ReadoutWalk::LastNumber));
        }
        c.from = *from;
        c.to = *to;
    }
    if (c.name == QStringLiteral("totals")) {
        const auto n = number(rest[0]);
        if (!n || *n < 1 || *n > 9) {
            return usage(QStringLiteral("neispravan broj konduktera %1").arg(rest[0]));
        }
        c.conductor = *n;
    }
    if (!fleetPath.isEmpty()) {
        QList<Printer> picked;
        if (auto error = pickPrinters(fleetPath, names, picked)) {
            return error;
        }
        // Adding k keeps the inventory's order and its place among the ports: "--port a --fleet F
        // --port b" with x and y in F has fleetAt 1 and gives a, x, y, b.
        for (qsizetype k = 0; k < picked.size(); ++k) {
            out.printers.insert(fleetAt + k, picked[k]);
        }
    }
    // Must follow the merge, since one --fleet can bring in several printers. Without %p they
    // would all write to the same file.
    if (shape->writesFile && out.printers.size() > 1 &&
        !out.pathPattern.contains(QStringLiteral("%p"))) {
        return usage(QStringLiteral("sa vise stampaca naziv fajla %1 mora sadrzati %p")
                         .arg(out.pathPattern));
    }
    if (c.name == QStringLiteral("restore") || c.name == QStringLiteral("diff")) {
        // Only the parts that --only names are checked; without it, every part the file holds.
        const QString error = readProfile(out.pathPattern, c.profile, c.parts);
        if (!error.isEmpty()) {
            return oneLine(error);
        }
        unsigned present = 0;
        for (Part part : {Company, Logo, Tax, Articles, Conductors}) {
            if (c.profile.contains(partName(part))) {
                present |= part;
            }
        }
        // Keeps the bits asked for that the file lacks: asking for Company and Tax from a file
        // with Company and Articles leaves Tax, so the command is refused.
        if (c.parts & ~present) {
            return usage(QStringLiteral("profil nema sve delove iz --only"));
        }
        // Without --only, the parts found in the file become the parts to work on. For diff that
        // is the only case, as --only after it was refused above.
        c.parts = c.parts != 0 ? c.parts : present;
    }
    // Runs on the merged list, so a printer named by --port is also compared with those of the
    // inventory.
    if (const QString problem = portSetProblem(out.printers); !problem.isEmpty()) {
        return oneLine(problem);
    }
    if (shape->writesFile) {
        // Each printer's own path is tested, so one bad path stops the command before parsing
        // reports success.
        for (const Printer& printer : out.printers) {
            const QString problem = outputFileProblem(pathForPort(out.pathPattern, printer.label));
            if (!problem.isEmpty()) {
                return oneLine(problem);
            }
        }
    }
    return std::nullopt;
}

}  // namespace tarvik::cli
