#pragma once

#include <QString>
#include <cstdint>

namespace tarvik {

// A short name of a command code for traces ("read-article", "write-logo-chunk-3").
QString commandName(uint8_t code);

}  // namespace tarvik
