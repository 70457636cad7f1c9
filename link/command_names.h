#pragma once

#include <QString>
#include <cstdint>

namespace tarvik {

// A short Serbian name of a command code for traces ("citanje-artikla", "upis-dela-loga-3").
QString commandName(uint8_t code);

}  // namespace tarvik
