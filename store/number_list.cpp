/*
 * Writes a set of numbers as text, joining consecutive ones into ranges.
 */
#include "store/number_list.h"

#include <QStringList>
#include <algorithm>

namespace tarvik {

QString numberList(std::vector<int> numbers) {
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    QStringList runs;
    // From 7, 5, 12, 6, 5 the list is now 5, 6, 7, 12: end runs from 0 to 2 for 5-7, then i is 3
    // for 12.
    for (size_t i = 0; i < numbers.size();) {
        size_t end = i;
        while (end + 1 < numbers.size() && numbers[end + 1] == numbers[end] + 1) {
            ++end;
        }
        runs << (end == i ? QString::number(numbers[i])
                          : QStringLiteral("%1-%2").arg(numbers[i]).arg(numbers[end]));
        i = end + 1;
    }
    return runs.join(QStringLiteral(", "));
}

}  // namespace tarvik
