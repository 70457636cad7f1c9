#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tarvik {

// Shown while a write is read back and compared with what was sent.
inline const QString VerifyingText = QStringLiteral("Provera upisa u toku...");

// Items joined as Serbian lists them: "2", "2 i 5", "2, 5 i 8".
QString serbianList(const QStringList& items);
QString serbianList(const QList<int>& numbers);

// The status line after a read that did not finish: how many records came.
QString readCountText(int read, int total);
// The same for a record that can be written: the write stays closed until a read finishes.
QString unfinishedReadText(int read, int total);
// The status line after an article write stopped at a row it could not send.
QString writeStoppedAtArticleText(int article);

}  // namespace tarvik
