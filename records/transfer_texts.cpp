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

QString serbianRanges(const QList<int>& ascending) {
    QStringList items;
    for (qsizetype i = 0; i < ascending.size();) {
        qsizetype last = i;
        while (last + 1 < ascending.size() && ascending[last + 1] == ascending[last] + 1) {
            ++last;
        }
        if (last - i >= 2) {
            items << QStringLiteral("%1-%2").arg(ascending[i]).arg(ascending[last]);
        } else {
            for (qsizetype k = i; k <= last; ++k) {
                items << QString::number(ascending[k]);
            }
        }
        i = last + 1;
    }
    return serbianList(items);
}

QString recordsNotWrittenText(const QString& one, const QString& many, const QList<int>& numbers) {
    if (numbers.size() == 1) {
        return QStringLiteral("%1 %2 nije upisan u kasu.").arg(one).arg(numbers.first());
    }
    return QStringLiteral("%1 %2 nisu upisani u kasu.").arg(many, serbianRanges(numbers));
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
