#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace tarvik {
class MainForm;
}

namespace tarvik::cli {

// The records' fields as the printer holds them, decoded from the bytes the form's last reads
// brought, not from the window's controls (which keep their start-up time for a tax date with
// day 0xFF, and show no letter for a tax index past the nine): a field whose bytes make no value
// that the write gives back byte for byte is kept as its bytes, { "bytes": "ff0107" }. Replaces
// the fields of the parts in `parts` that were read: the tax record, the logo's flag, the
// company lines that have a text (their text and attributes), the articles' names and tax
// letters, the conductors.
void putHeldValues(QJsonObject& profile, const MainForm& form, unsigned parts);

// The one form of the profile's held values for comparing: held bytes that make a value are that
// value ({ "bytes": "010107" } is "2007-01-01"), other held bytes are written in lower case.
// The profile must have passed checkProfile.
void canonicalHeldValues(QJsonObject& profile, unsigned parts);

// For a restore: the fields the window's controls cannot carry as the profile holds them (held
// bytes, a password of 1 to 3 digits) go to the record modules, which send them byte for byte;
// every record's fields held before are dropped. `profile` is as written (profileAsWritten,
// where what the printer refuses to be written, a rate above 99.99 %, a logo flag other than
// 0xCC and 0x33 or a tax index past the nine letters, already has the value the write sends).
void holdForWrite(const QJsonObject& profile, MainForm& form, unsigned parts);
// The text a control gets for the value: empty for a value holdForWrite sends.
QString controlText(const QJsonValue& value);
QString passwordControlText(const QJsonValue& password);

}  // namespace tarvik::cli
