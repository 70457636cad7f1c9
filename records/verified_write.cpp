#include "records/verified_write.h"

namespace tarvik {

void endVerifiedWrite(RecordContext& c, const QString& notHeld, const QString& doneText) {
    if (notHeld.isEmpty()) {
        c.engine.setStatus(doneText);
        c.engine.endTransfer(TransferOutcome::Succeeded);
        return;
    }
    c.engine.setStatus(QString());
    c.dialogs.messageBox(ErrorCaption, notHeld);
    c.engine.endTransfer(TransferOutcome::Failed);
}

}  // namespace tarvik
