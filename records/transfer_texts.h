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

// Numbers in ascending order as a Serbian list, each run of three or more numbers in a row
// shown as its range: "2, 5 i 8", "2-2499 i 3000".
QString serbianRanges(const QList<int>& ascending);
// The records of a write that the printer does not hold as asked, named by number: "Artikal 9
// nije upisan u kasu.", "Artikli 9, 12 i 300 nisu upisani u kasu." (`one` and `many` are the
// record's name in the singular and the plural).
QString recordsNotWrittenText(const QString& one, const QString& many, const QList<int>& numbers);

// The status line after a read that did not finish: how many records came.
QString readCountText(int read, int total);
// The same for a record that can be written: the write stays closed until a read finishes.
QString unfinishedReadText(int read, int total);
// The status line after an article write stopped at a row it could not send.
QString writeStoppedAtArticleText(int article);

}  // namespace tarvik
