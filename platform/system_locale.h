#pragma once

#include <QLocale>
#include <QString>

namespace tarvik {

// The locale names the environment gives the categories the programs use, each as the C
// library takes it: LC_ALL, else the category's own variable, else LANG ("sr_RS.UTF-8@latin").
struct LocaleNames {
    QString numeric;
    QString time;
    QString messages;
};
LocaleNames environmentLocaleNames();

// The system locale with the script its name's modifier gives ("@latin", "@cyrillic"), which
// Qt's reading of the name drops: glibc's sr_RS.UTF-8@latin is Serbian in Latin script, not the
// Cyrillic that Qt takes for Serbian. Only a setting that names one locale for numbers, dates
// and messages is mapped; a mixed one keeps the system locale as Qt composes it, so that
// numbers and dates still follow each category's own setting.
QLocale withNamedScript(const QLocale& system, const LocaleNames& names);

// The user's locale, as both programs take it: the mapping above over QLocale::system().
QLocale systemLocale();

// Serbian Cyrillic text in Serbian Latin script, letter by letter (other characters stay): for
// texts the system has only in Cyrillic, such as the names of file types.
QString serbianLatin(const QString& text);

}  // namespace tarvik
