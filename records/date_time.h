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

    // The last write that was read back: the moment set (a wall-clock moment without zone), the
    // computer's clock when the write first went out, when the printer acknowledged it, when
    // the read-back went out and when its answer came, and the clock that answer showed.
    struct WriteTimes {
        QDateTime asked;
        QDateTime sent;
        QDateTime acked;
        QDateTime readSent;
        QDateTime answered;
        QDateTime held;
    };
    // Invalid moments until a write has been read back.
    const WriteTimes& lastWrite() const { return times_; }

    // How far the printer's clock was ahead of the computer's (negative: behind) after a write,
    // in milliseconds, at least and at most.
    struct Offset {
        qint64 leastMs;
        qint64 mostMs;
    };
    static Offset offsetAfter(const WriteTimes& write);

  private:
    void onReadReply();
    void onWriteReply();
    void verify(const QDateTime& held);

    RecordContext& c_;
    // While a write is read back.
    bool verifying_ = false;
    WriteTimes times_;
};

}  // namespace tarvik
