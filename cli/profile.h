#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "window/main_window_state.h"
#include "window/regional.h"

namespace tarvik {
class MainForm;
}

namespace tarvik::cli {

// The records of a printer a profile holds; a set of them is a bit mask.
enum Part : unsigned {
    Company = 1,
    Logo = 2,
    Tax = 4,
    Articles = 8,
    Conductors = 16,
    AllParts = 31,
};

// "company,logo" as a set; nothing when a name is unknown.
std::optional<unsigned> partsFromNames(const QString& names);
QString partName(Part part);

inline const QString ProfileFormat = QStringLiteral("tarvik-ticket-profile");
inline constexpr int ProfileVersion = 1;

// The profile of what the window's state holds for the parts: UTF-8 texts, prices and rates as
// decimal texts with a point, the logo as 128 hex rows of 32 bytes, chunk 0 first.
QJsonObject profileFromState(const MainWindowState& w, const Regional& regional, unsigned parts);
// The profile of what the printer holds for the parts, as the form's last reads brought it: the
// window's state, with the tax record and the conductors taken from the records' own bytes
// (putHeldValues).
QJsonObject printerProfile(const MainForm& form, unsigned parts);
// Checks the profile's parts and puts them into the form as the write is to send them
// (profileAsWritten): into the window's state as a person would type them, and the values the
// controls cannot carry into the record modules (holdForWrite). The empty text on success, else
// what is wrong (the form is then unchanged).
QString profileToState(const QJsonObject& profile, MainForm& form, unsigned parts);
// Every difference of `got` from `want` in the parts, one line each ("articles[12].price:
// "120.50" / "100.00"", the profile's value first). A value of `got` is the profile's when it
// is the profile's value or that value as a restore writes it: a printer restored from the
// profile, and the printer it was backed up from, both have none.
QStringList profileDifferences(const QJsonObject& want, const QJsonObject& got, unsigned parts);

}  // namespace tarvik::cli
