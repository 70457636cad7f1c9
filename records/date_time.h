#pragma once

#include <QDate>
#include <QTime>

#include <QDateTime>

#include "records/record_context.h"

namespace tarvik {

// The device clock, read into `dtpSetDate` / `dtpSetTime` and set from them (codes 0x60 and
// 0x65). The read also brings the floor: the clock may only be set to a later moment.
class DateTimeRecord {
  public:
    explicit DateTimeRecord(RecordContext& context);

    void BtnReadDateTimeClick();
    void BtnWriteDateTimeClick();

    // The moment at or before which the clock may not be set; the platform's day zero
    // (30 December 1899, midnight) until the first clock reply.
    struct Moment {
        QDate date;
        QTime time;
    };
    Moment ClockFloor{QDate(1899, 12, 30), QTime(0, 0)};

    // How far the clock read back after a write may be off the moment set and run on since
    // (its seconds tick while the replies travel).
    static constexpr int ClockToleranceSeconds = 2;

  private:
    void onReadReply();
    void onWriteReply();
    void verify(const QDateTime& held);

    RecordContext& c_;
    // While a write is read back: the moment sent, when it first went out and when the printer
    // answered it.
    bool verifying_ = false;
    QDateTime sentMoment_;
    QDateTime sentAt_;
    QDateTime ackAt_;
};

}  // namespace tarvik
