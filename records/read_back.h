#pragma once

#include <QByteArray>

#include "link/rx_buffer.h"

namespace tarvik {

// What a read-back compares with a write request's payload: a text field up to its first zero
// byte (what follows the end is no part of the text), and other fields byte for byte. Offsets
// are payload offsets, the same in the request and in the reply; a request too short for a
// field holds nothing there.
bool sameText(const ReceiveBuffer& reply, const QByteArray& asked, int from, int to);
bool sameBytes(const ReceiveBuffer& reply, const QByteArray& asked, int from, int to);

}  // namespace tarvik
