#pragma once

namespace tarvik {

// Whether the line repeats every request back before the printer's reply (a local echo), learnt
// from the exchanges rather than assumed. A printer may answer with a frame equal to its request
// (an ack that carries the record it stored), so a frame equal to the request in flight is the
// echo only on a line known to echo, and only once for each time the request went out.
//
// An echoing line repeats every request before its reply, so the first exchange whose answer
// differs from its request tells: a copy of the request came before that answer, or none did.
// Until then a frame equal to the request is the answer only if nothing follows it within the
// request's own wire time and a margin (the engine waits for that).
class LineEcho {
  public:
    enum class Line { Unknown, Echoes, Silent };
    enum class Verdict {
        Drop,    // the line's echo of the request
        Answer,  // the printer's answer
        Wait,    // not known yet: the answer only if nothing follows it
    };

    Line line() const { return line_; }

    // A new request goes out for the first time.
    void newRequest() {
        owed_ = 0;
        sawEqual_ = false;
    }
    // The request in flight went out (first send or re-send): an echoing line owes its echo.
    void sent() { ++owed_; }
    // A frame equal to the request in flight has come.
    Verdict equalFrame() {
        sawEqual_ = true;
        switch (line_) {
            case Line::Echoes:
                if (owed_ > 0) {
                    --owed_;
                    return Verdict::Drop;
                }
                return Verdict::Answer;
            case Line::Silent:
                return Verdict::Answer;
            case Line::Unknown:
                break;
        }
        return Verdict::Wait;
    }
    // The request in flight was answered by a frame that differs from it.
    void answeredByOtherFrame() { line_ = sawEqual_ ? Line::Echoes : Line::Silent; }
    // Another connection: another line, perhaps with another echo.
    void forget() {
        line_ = Line::Unknown;
        newRequest();
    }

    // How long a frame equal to the request waits for a second frame on a line not known yet:
    // the request's wire time at 57600 baud (10 bits a byte) and a margin for the printer to
    // begin its reply.
    static int waitMs(int requestBytes) { return (requestBytes * 10 * 1000 + 57599) / 57600 + 100; }

  private:
    Line line_ = Line::Unknown;
    int owed_ = 0;
    bool sawEqual_ = false;
};

}  // namespace tarvik
