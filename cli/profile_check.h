#pragma once

#include <QJsonObject>
#include <QString>

namespace tarvik::cli {

// Checks a profile strictly: its format and version, that it names no key the file does not
// have, and every value of the parts (a set of `Part`s) with its type, its row number in order
// and what the printer can hold. The empty text when all is well, else the first fault with its
// key path ("articles[12].price: neispravna cena").
QString checkProfile(const QJsonObject& profile, unsigned parts);

}  // namespace tarvik::cli
