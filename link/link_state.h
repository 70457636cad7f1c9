// The state of the line to the printer, in one place: what the transaction engine is doing and
// the one request it has in flight. Read this first; only the engine changes it.
//
// The printer answers every request it receives, in the order received. So once a request has
// gone out more than once (re-sent), was given up or cancelled, was answered by the printer asking
// for the same record again (the line may have copied the answer before), or the port was opened
// again,
// answers to it may still be on their way, and any of them could pass for the answer to a later
// request. The engine then puts a barrier before the next request: a harmless read (an article
// read of a number nobody has asked for since) whose answer names that number. Every frame
// before the barrier's answer is discarded; once it has come, the printer owes nothing older.
//
//              send                      answer (sent once)
//   Idle ─────────────────▶ Awaiting ─────────────────────────▶ Idle
//                               │  answer after re-sends, give-up, cancel, port closed,
//                               │  a send the port refused
//                               ▼
//   Uncertain ◀─────────────────┘        port opened again: Uncertain
//       │ send (in service mode)
//       ▼
//   Draining ── barrier answered ──▶ Awaiting (the parked request goes out)
//       ├────── barrier refused ───▶ Idle (in step; the parked transfer ends refused)
//       └────── barrier given up, or its send refused ──▶ Uncertain (nothing else is sent)
//
// Outside service mode the printer answers only the enter request, so that one goes out without
// a barrier and the line stays uncertain until a barrier has been answered. The leave request
// never waits behind a barrier either: a printer switched off and on has left service mode and
// answers no barrier. A barrier number still owed is never sent again; when every one is owed,
// nothing is sent.
//
// Nothing held when a request goes out can be its answer: those bytes are dropped (but for the
// unsolicited 0x96), and every frame leaves the held bytes before its handler runs.
#pragma once

#include <QByteArray>
#include <cstdint>

#include "link/reply_match.h"

namespace tarvik {

enum class LinkState {
    Idle,       // nothing in flight, and the printer owes no answer
    Awaiting,   // a request is in flight
    Uncertain,  // nothing in flight, but answers to earlier requests may still come
    Draining,   // the barrier is in flight; the request behind it waits its turn
};

// A request as it went out, with what answers it and how often it was sent.
struct OutstandingRequest {
    QByteArray frame;  // the bytes as sent; a re-send repeats exactly these
    ReplyMatch match;  // which complete frame answers it
    int sends = 0;     // first send and re-sends
    // It went out while older answers could still come (no barrier could be sent before it).
    bool afterUncertainty = false;

    uint8_t code() const { return frame.size() > 1 ? static_cast<uint8_t>(frame[1]) : 0; }
    bool isEmpty() const { return frame.isEmpty(); }
};

}  // namespace tarvik
