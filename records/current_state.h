#pragma once

#include "records/record_context.h"

namespace tarvik {

// The state of the current daily report (code 0xC1, chained to the administrator's totals),
// one conductor's totals (0x91), the unsolicited totals-cleared reply (0x96), and the save of
// the totals to a file. `StateTotalsPending` decides where a 0x91 reply goes.
class CurrentState {
  public:
    static constexpr int AdministratorNumber = 9;
    // A state read has asked for the administrator's totals, whose amount is its grand total.
    bool StateTotalsPending = false;

    explicit CurrentState(RecordContext& context);

    void BtnGetCurentClick();
    void BtnReadOpClick();
    void BtnClearOpClick();

  private:
    void onStateReply();
    void onTotalsReply();
    void onTotalsClearedReply();
    void sendTotalsRequest(int number);

    RecordContext& c_;
};

}  // namespace tarvik
