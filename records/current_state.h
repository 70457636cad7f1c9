#pragma once

#include <optional>

#include "records/readout_records.h"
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

    // The last state read complete with its grand total (the chained administrator's totals);
    // nothing from the start of a state read until its totals arrive.
    const std::optional<StateSnapshot>& snapshot() const { return snapshot_; }
    // The last conductor's totals of a totals read (not of a state read); nothing from the
    // start of a totals read until its reply.
    const std::optional<ConductorTotals>& totals() const { return totals_; }

  private:
    void onStateReply();
    void onTotalsReply();
    void onTotalsClearedReply();
    void sendTotalsRequest(int number);

    RecordContext& c_;
    // The state read under way, waiting for its grand total.
    StateSnapshot reading_;
    std::optional<StateSnapshot> snapshot_;
    std::optional<ConductorTotals> totals_;
};

}  // namespace tarvik
