#pragma once

#include <QString>

#include "records/record_context.h"

namespace tarvik {

// Ends a write once its read-back is compared with what was sent: the success text when the
// printer holds it all (`notHeld` empty), otherwise the box that says what it does not hold.
void endVerifiedWrite(RecordContext& c, const QString& notHeld);

}  // namespace tarvik
