#include "cli/profile_file.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include "cli/profile.h"
#include "cli/profile_check.h"
#include "cli/profile_values.h"
#include "files/atomic_file.h"
#include "files/regular_file.h"

namespace tarvik::cli {

namespace {

const QString Indent = QStringLiteral("    ");

// The key order of the objects under `member` (the top level under "").
KeyList keysOf(const QString& member) {
    // The lookup uses only the last key, not the whole path. A name not listed gets an empty list,
    // and its keys then come out in sorted order.
    const std::pair<const char*, KeyList> lists[] = {
        {"", TopKeys},    {"company", CompanyKeys},  {"logo", LogoKeys},
        {"tax", TaxKeys}, {"articles", ArticleKeys}, {"conductors", ConductorKeys}};
    for (const auto& [name, keys] : lists) {
        if (member == QLatin1String(name)) {
            return keys;
        }
    }
    return {};
}

// The object's keys in the file's order: the known ones first, any other after them.
QStringList orderedKeys(const QJsonObject& object, KeyList order) {
    QStringList keys;
    for (const char* key : order) {
        if (object.contains(QLatin1String(key))) {
            keys << QLatin1String(key);
        }
    }
    // Keys outside the list are still written, so nothing in the object is lost from the text.
    for (const QString& key : object.keys()) {
        if (!keys.contains(key)) {
            keys << key;
        }
    }
    return keys;
}

QString inlineObject(const QJsonObject& object, KeyList order) {
    QStringList fields;
    for (const QString& key : orderedKeys(object, order)) {
        fields << jsonText(key) + QStringLiteral(": ") + jsonText(object.value(key));
    }
    return QStringLiteral("{ ") + fields.join(QStringLiteral(", ")) + QStringLiteral(" }");
}

void writeValue(QString& out, const QJsonValue& value, const QString& member,
                const QString& indent) {
    const QString inner = indent + Indent;
    if (value.isObject() && !isHeldBytes(value)) {
        const QJsonObject object = value.toObject();
        const QStringList keys = orderedKeys(object, keysOf(member));
        out += QStringLiteral("{\n");
        for (qsizetype i = 0; i < keys.size(); ++i) {
            out += inner + jsonText(keys[i]) + QStringLiteral(": ");
            writeValue(out, object.value(keys[i]), keys[i], inner);
            out += i + 1 < keys.size() ? QStringLiteral(",\n") : QStringLiteral("\n");
        }
        out += indent + QLatin1Char('}');
    } else if (value.isArray() && member == QStringLiteral("rates")) {
        // The nine rates on one line, in the order of the letters.
        QStringList rates;
        for (const QJsonValue& rate : value.toArray()) {
            rates << jsonText(rate);
        }
        out += QStringLiteral("[ ") + rates.join(QStringLiteral(", ")) + QStringLiteral(" ]");
    } else if (value.isArray() && !value.toArray().isEmpty()) {
        // Rows, one a line.
        const QJsonArray rows = value.toArray();
        out += QStringLiteral("[\n");
        for (qsizetype i = 0; i < rows.size(); ++i) {
            out += inner + (rows[i].isObject() ? inlineObject(rows[i].toObject(), keysOf(member))
                                               : jsonText(rows[i]));
            out += i + 1 < rows.size() ? QStringLiteral(",\n") : QStringLiteral("\n");
        }
        out += indent + QLatin1Char(']');
    } else {
        out += jsonText(value);
    }
}

}  // namespace

QString readProfile(const QString& path, QJsonObject& profile, unsigned parts) {
    QByteArray text;
    const QString tooLarge =
        QStringLiteral("profil je veci od %1 MiB").arg(MaxProfileBytes / (1024 * 1024));
    if (const QString why = readRegularFile(path, MaxProfileBytes, tooLarge, text);
        !why.isEmpty()) {
        // Both texts go into one arg() call, so a "%2" inside the path is not taken for a
        // placeholder.
        return QStringLiteral("%1: %2").arg(path, why);
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
    // Catches text that doesn't parse, which leaves an empty document, and also valid JSON whose
    // top level is an array.
    if (!doc.isObject()) {
        return QStringLiteral("%1: nije JSON profil (%2)").arg(path, parseError.errorString());
    }
    // The caller's object is replaced before the check, so it holds the file's content even when
    // an error is returned.
    profile = doc.object();
    // Zero means whatever parts the file has: with company and tax present it becomes 1 | 4 = 5.
    // With none, only the top level is checked.
    if (parts == 0) {
        for (Part part : {Company, Logo, Tax, Articles, Conductors}) {
            if (profile.contains(partName(part))) {
                parts |= part;
            }
        }
    }
    const QString error = checkProfile(profile, parts);
    return error.isEmpty() ? QString() : QStringLiteral("%1: %2").arg(path, error);
}

QByteArray profileText(const QJsonObject& profile) {
    QString out;
    writeValue(out, profile, {}, {});
    return out.toUtf8() + '\n';
}

void writeProfile(const QString& path, const QJsonObject& profile) {
    // A profile can hold the conductors' passwords, so the permissions passed are read and write
    // for the owner alone.
    replaceFileContents(path, profileText(profile),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace tarvik::cli
