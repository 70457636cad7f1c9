/*
 * Works out which locale the programs run under, and respells Serbian Cyrillic text in Latin
 * letters. The locale path reads three names from the environment, strips their code sets, and
 * lets a script modifier replace the script of QLocale::system() when all three names agree.
 * Nothing is cached here, so each call reads the environment again. The respelling is separate and
 * depends only on its argument.
 */
#include "platform/system_locale.h"

#include <optional>

namespace tarvik {

namespace {

// The first non-empty variable wins, so one that is set but empty counts as unset. With LC_ALL
// empty, LC_TIME unset and LANG=sr_RS, LC_TIME gives "sr_RS"; with none set the result is empty.
QString categoryName(const char* category) {
    for (const char* variable : {"LC_ALL", category, "LANG"}) {
        const QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty()) {
            return name;
        }
    }
    return {};
}

// "sr_RS.UTF-8@latin" as "sr_RS@latin": the code set names no locale.
QString withoutCodeSet(const QString& name) {
    const qsizetype dot = name.indexOf(u'.');
    if (dot < 0) {
        return name;
    }
    // Searched from the dot on: in "sr_RS.UTF-8@latin" the dot is at 5 and the @ at 11, so "sr_RS"
    // and "@latin" are joined.
    const qsizetype at = name.indexOf(u'@', dot);
    return name.left(dot) + (at < 0 ? QString() : name.mid(at));
}

std::optional<QLocale::Script> modifierScript(const QString& name) {
    const qsizetype at = name.indexOf(u'@');
    if (at < 0) {
        return std::nullopt;
    }
    const QString modifier = name.mid(at + 1).toLower();
    if (modifier == QLatin1String("latin")) {
        return QLocale::LatinScript;
    }
    if (modifier == QLatin1String("cyrillic")) {
        return QLocale::CyrillicScript;
    }
    return std::nullopt;
}

// Serbian Cyrillic letters, lower case, with their Latin spelling.
struct Letter {
    char16_t cyrillic;
    const char16_t* latin;
};
constexpr Letter SerbianLetters[] = {
    {u'а', u"a"}, {u'б', u"b"},  {u'в', u"v"}, {u'г', u"g"}, {u'д', u"d"},  {u'ђ', u"đ"},
    {u'е', u"e"}, {u'ж', u"ž"},  {u'з', u"z"}, {u'и', u"i"}, {u'ј', u"j"},  {u'к', u"k"},
    {u'л', u"l"}, {u'љ', u"lj"}, {u'м', u"m"}, {u'н', u"n"}, {u'њ', u"nj"}, {u'о', u"o"},
    {u'п', u"p"}, {u'р', u"r"},  {u'с', u"s"}, {u'т', u"t"}, {u'ћ', u"ć"},  {u'у', u"u"},
    {u'ф', u"f"}, {u'х', u"h"},  {u'ц', u"c"}, {u'ч', u"č"}, {u'џ', u"dž"}, {u'ш', u"š"},
};

const char16_t* latinOf(QChar lower) {
    for (const Letter& letter : SerbianLetters) {
        if (lower == QChar(letter.cyrillic)) {
            return letter.latin;
        }
    }
    return nullptr;
}

}  // namespace

LocaleNames environmentLocaleNames() {
    return {categoryName("LC_NUMERIC"), categoryName("LC_TIME"), categoryName("LC_MESSAGES")};
}

QLocale withNamedScript(const QLocale& system, const LocaleNames& names) {
    const QString name = withoutCodeSet(names.time);
    const std::optional<QLocale::Script> script = modifierScript(name);
    // The modifier is part of the comparison while the code set is not: "sr_RS.UTF-8@latin" and
    // "sr_RS@latin" agree, but a plain "sr_RS" beside them does not.
    if (!script || withoutCodeSet(names.numeric) != name ||
        withoutCodeSet(names.messages) != name) {
        return system;
    }
    return QLocale(system.language(), *script, system.territory());
}

QLocale systemLocale() {
    return withNamedScript(QLocale::system(), environmentLocaleNames());
}

QString serbianLatin(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // The table holds lower case only, so a capital is looked up by its small letter and
        // restored below.
        const char16_t* latin = latinOf(c.toLower());
        if (!latin) {
            out += c;
            continue;
        }
        QString spelled = QString::fromUtf16(latin);
        if (c.isUpper()) {
            // A capital digraph is all capitals inside a word in capitals ("ЉУБАВ" LJUBAV),
            // else only its first letter ("Љубав" Ljubav).
            const bool wordInCapitals = i + 1 < text.size() && text[i + 1].isUpper();
            spelled =
                wordInCapitals ? spelled.toUpper() : spelled.left(1).toUpper() + spelled.mid(1);
        }
        out += spelled;
    }
    return out;
}

}  // namespace tarvik
