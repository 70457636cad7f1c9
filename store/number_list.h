#pragma once

#include <QString>
#include <vector>

namespace tarvik {

// Numbers in rising order with their runs shortened: 5-7, 12.
QString numberList(std::vector<int> numbers);

}  // namespace tarvik
