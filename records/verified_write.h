#pragma once

#include <QString>

#include "link/messages.h"
#include "records/record_context.h"

namespace tarvik {

// Ends a write once its read-back is compared with what was asked at the click: `doneText` in
// the status line when the printer holds it all (`notHeld` empty), otherwise the box that says
// what it does not hold.
void endVerifiedWrite(RecordContext& c, const QString& notHeld,
                      const QString& doneText = WriteDoneText);

}  // namespace tarvik
