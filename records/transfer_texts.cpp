/*
 * Builds the texts shown around record transfers; the number form of serbianList delegates to the
 * string form, and unfinishedReadText extends readCountText.
 */
#include "records/transfer_texts.h"

namespace tarvik {

QString serbianList(const QStringList& items) {
    if (items.size() <= 1) {
        // value(0) gives an empty string for an empty list, where last() below would need an item.
        return items.value(0);
    }
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" i ") +
           items.last();
}

QString serbianList(const QList<int>& numbers) {
    QStringList items;
    for (const int n : numbers) {
        items << QString::number(n);
    }
    return serbianList(items);
}

QString readCountText(int read, int total) {
    return QStringLiteral("Procitano %1 od %2.").arg(read).arg(total);
}

QString unfinishedReadText(int read, int total) {
    return readCountText(read, total) + QStringLiteral(" Upis je moguc tek posle celog citanja.");
}

QString writeStoppedAtArticleText(int article) {
    return QStringLiteral("Upis je prekinut kod artikla %1.").arg(article);
}

}  // namespace tarvik
