#pragma once

#include <QJsonObject>
#include <QStringList>

namespace tarvik::cli {

// The profile as a printer holds it once the parts (a set of `Part`s) are restored into it:
// every value as the write sends it. A value the printer then holds otherwise than the profile
// says adds a line to `notes` ("company[3].text: upis salje prvih 32 od 33 znaka"); a price or
// rate only takes its one form ("22.5" is "22.50"), held bytes that make a value are that value,
// and a line that is not printed goes empty, without a note. The profile must have passed
// checkProfile.
QJsonObject profileAsWritten(const QJsonObject& profile, unsigned parts,
                             QStringList* notes = nullptr);

// The values of a backup's profile that a restore cannot give back as the printer holds them,
// one line each: the notes of profileAsWritten.
QStringList restoreNotes(const QJsonObject& profile);

}  // namespace tarvik::cli
