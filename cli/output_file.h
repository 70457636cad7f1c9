#pragma once

#include <QString>

namespace tarvik::cli {

// Why a command could not write its file at the path (a missing or read-only folder, a
// read-only file, a folder or device standing there), found before any printer is asked;
// empty when it can.
QString outputFileProblem(const QString& path);

}  // namespace tarvik::cli
