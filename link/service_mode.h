#pragma once

#include "link/transaction_engine.h"

namespace tarvik {

// The port button, service mode (full or restricted), the two refusal replies and the closing
// of the window.
class ServiceMode {
  public:
    explicit ServiceMode(TransactionEngine& engine);

    bool InServiceMode = false;

    void BtnComClick();
    void BtnServiceModeClick();
    void FormCloseQuery();
    // The serial adapter went away while the port was open.
    void portLost(const QString& error);
    void resetForStartup() { InServiceMode = false; }

    // Shown by a read button pressed outside service mode.
    static void reportNotInServiceMode(Dialogs& dialogs);

  private:
    void onEnterReply();
    void onLeaveReply();
    void onTryAgainRefusal();
    void onAmountPendingRefusal();
    int buildServiceRequest();
    bool familyMatches() const;
    void markPortClosed();
    // The window is outside service mode without a leave reply: the port closed, or the
    // printer was switched off and on.
    void markLeft();
    bool onPrinterSilent();
    // Sends the leave request when in service mode, and awaits nothing: the port closes next.
    void leaveUnanswered();

    TransactionEngine& engine_;
    MainWindowState& w_;
};

}  // namespace tarvik
