/*
 * Splits a database URL into connection parts and refuses what it does not know. parse picks the
 * branch by the prefix; parsePostgresql reads user, host and port from the URL, lets takeQuery
 * override host and port and build the options, then checks the fragment and the database name.
 * Each refusal writes its reason through error, which has to point to a QString, and yields
 * nullopt.
 */
#include "store/database_url.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace tarvik {

namespace {

const QString kSqlitePrefix = QStringLiteral("sqlite:");

QString passwordRefused() {
    return QStringLiteral(
        "Lozinka ne sme biti u adresi baze; upisite je u ~/.pgpass ili u datoteku koju "
        "imenuje PGPASSFILE.");
}

std::optional<DatabaseUrl> refuse(QString* error, const QString& text) {
    *error = text;
    return std::nullopt;
}

std::optional<int> portNumber(const QString& text) {
    bool ok = false;
    const int port = text.toInt(&ok);
    // toInt fails on empty or non-numeric text, so ok is tested along with the range; 0 and 65536
    // are refused.
    if (!ok || port < 1 || port > 65535) {
        return std::nullopt;
    }
    return port;
}

// The query's parameters into the URL's parts; false and the reason for one not allowed.
bool takeQuery(const QUrl& url, DatabaseUrl& parts, QString* error) {
    static const QStringList kSslModes{QStringLiteral("disable"),   QStringLiteral("allow"),
                                       QStringLiteral("prefer"),    QStringLiteral("require"),
                                       QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    static const QRegularExpression kSeconds(QStringLiteral("^[0-9]{1,6}$"));
    QStringList options;
    bool timeoutGiven = false;
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        // Tested first so that it gets its own message instead of the one for unknown parameters.
        if (key == QLatin1String("password")) {
            *error = passwordRefused();
            return false;
        }
        // The query wins over the authority part: host a before the path and host=b in the query
        // leave b.
        if (key == QLatin1String("host")) {
            parts.host = value;
        } else if (key == QLatin1String("port")) {
            const auto port = portNumber(value);
            if (!port) {
                *error = QStringLiteral("Neispravan port u adresi baze: %1").arg(value);
                return false;
            }
            parts.port = *port;
        } else if (key == QLatin1String("sslmode") && kSslModes.contains(value)) {
            // A value outside kSslModes fails this test and falls to the last branch, which names
            // only the key. Admitting listed values alone also keeps a semicolon from starting
            // another option in the joined text.
            options << QStringLiteral("sslmode=") + value;
        } else if (key == QLatin1String("connect_timeout") && kSeconds.match(value).hasMatch()) {
            options << QStringLiteral("connect_timeout=") + value;
            timeoutGiven = true;
        } else {
            *error = QStringLiteral("Nepoznat ili neispravan parametar u adresi baze: %1").arg(key);
            return false;
        }
    }
    // An unreachable server is given up after ten seconds rather than the system's long wait.
    if (!timeoutGiven) {
        options << QStringLiteral("connect_timeout=10");
    }
    options << QStringLiteral("application_name=tarvik-ticket");
    parts.options = options.join(QLatin1Char(';'));
    return true;
}

std::optional<DatabaseUrl> parsePostgresql(const QString& text, QString* error) {
    // Strict mode rejects malformed characters instead of repairing them.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        // QUrl's own reason quotes the URL, which may hold a password.
        return refuse(error, QStringLiteral("Neispravna adresa baze."));
    }
    // "USER:@HOST" holds an empty password: refused as well.
    if (url.userInfo(QUrl::FullyEncoded).contains(QLatin1Char(':'))) {
        // The fully encoded form keeps a colon inside a user name as %3A, so a bare colon here can
        // only be the one that introduces a password.
        return refuse(error, passwordRefused());
    }
    DatabaseUrl parts;
    parts.kind = DatabaseUrl::Kind::Postgresql;
    parts.user = url.userName(QUrl::FullyDecoded);
    parts.host = url.host(QUrl::FullyDecoded);
    parts.port = url.port(-1);
    if (!takeQuery(url, parts, error)) {
        return std::nullopt;
    }
    if (url.hasFragment()) {
        return refuse(error, QStringLiteral("Adresa baze ne sme imati deo posle znaka #."));
    }
    const QString path = url.path(QUrl::FullyDecoded);
    // The leading slash is dropped: /bus gives bus, while an empty path, a lone slash and /a/b are
    // refused below.
    parts.database = path.mid(1);
    if (!path.startsWith(QLatin1Char('/')) || parts.database.isEmpty() ||
        parts.database.contains(QLatin1Char('/'))) {
        return refuse(error, QStringLiteral("U adresi baze nedostaje ime baze: "
                                            "postgresql://[KORISNIK@]RACUNAR[:PORT]/BAZA"));
    }
    return parts;
}

}  // namespace

std::optional<DatabaseUrl> DatabaseUrl::parse(const QString& url, QString* error) {
    if (url.startsWith(kSqlitePrefix)) {
        const QString path = url.mid(kSqlitePrefix.size());
        if (path.isEmpty()) {
            return refuse(error, QStringLiteral("U adresi baze nedostaje putanja: sqlite:PUTANJA"));
        }
        // kind keeps its default, Sqlite, so path is all there is to fill in.
        DatabaseUrl parts;
        parts.path = QFileInfo(path).absoluteFilePath();
        return parts;
    }
    // Both spellings of the scheme lead to the same parser; the match is case-sensitive, as it is
    // for the SQLite prefix.
    if (url.startsWith(QLatin1String("postgresql://")) ||
        url.startsWith(QLatin1String("postgres://"))) {
        return parsePostgresql(url, error);
    }
    return refuse(error, QStringLiteral("Nepoznata vrsta baze; adresa pocinje sa sqlite: ili "
                                        "postgresql://"));
}

}  // namespace tarvik
