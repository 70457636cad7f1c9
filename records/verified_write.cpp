/*
 * Ends a checked write in one of two ways, each setting the status before endTransfer reports the
 * outcome.
 */
#include "records/verified_write.h"

#include "link/messages.h"

namespace tarvik {

void endVerifiedWrite(RecordContext& c, const QString& notHeld) {
    if (notHeld.isEmpty()) {
        c.engine.setStatus(WriteDoneText);
        c.engine.endTransfer(TransferOutcome::Succeeded);
        return;
    }
    // Cleared before the box opens, so no progress text stays beside the error.
    c.engine.setStatus(QString());
    c.dialogs.messageBox(ErrorCaption, notHeld);
    c.engine.endTransfer(TransferOutcome::Failed);
}

}  // namespace tarvik
