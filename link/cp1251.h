#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace tarvik {

// Windows-1251, mapped for all 256 bytes both ways (0x98, unassigned, maps to U+0098), so any
// bytes the printer holds survive a read and a write back unchanged.
QString fromCp1251(const QByteArray& bytes);
QString fromCp1251(char byte);
QByteArray toCp1251(const QString& text);
// Whether every character of the text has a Windows-1251 byte.
bool fitsCp1251(const QString& text);
// The text's first character that has no Windows-1251 byte, if any.
std::optional<QChar> firstOutsideCp1251(const QString& text);

}  // namespace tarvik
