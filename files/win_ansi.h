#pragma once

#include <QByteArray>
#include <QString>

namespace tarvik {

// Text as WinAnsiEncoding bytes (the encoding of the standard PDF fonts). Characters it has no
// byte for are written in Latin letters it has: c for č and ć, dj for đ, Cyrillic letters by
// Serbian transliteration (ж ž, љ lj, ч c, ш š, ...), other accented letters without their
// accent; anything else becomes '?'. Control characters become a blank.
QByteArray toWinAnsi(const QString& text);

}  // namespace tarvik
