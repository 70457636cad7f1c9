#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <optional>
#include <vector>

#include "link/rx_buffer.h"
#include "records/held_fields.h"
#include "window/grid.h"

namespace tarvik {

// What an article write was asked to put in the printer, taken from the grid at the click: the
// write request of every row, built once. The chain sends from it and the read-back is compared
// with it, so the grid may change or the printer lead the write past a row, and still each
// article is judged by what the click asked for.
class AskedArticles {
  public:
    // Builds the requests of rows 1 to 3000 as they stand now, with the fields `held[row]` lays
    // over them. A row whose price cannot be converted keeps the conversion error for the moment
    // it is sent.
    void take(const Grid& sgArticles, QChar decimalSeparator,
              const std::vector<HeldFields>& held = {});

    // The write payload of article n; nothing on bad data. A row whose price text did not
    // convert throws that conversion's PlatformError, as building it at this moment would.
    std::optional<QByteArray> payload(int article) const;

    // Whether the 0x80 reply in `reply` holds article n as asked: the name up to its first zero
    // byte, the tax index and the price. A row that could not be sent is never held.
    bool held(int article, const ReceiveBuffer& reply) const;

  private:
    struct Row {
        std::optional<QByteArray> payload;
        QString error;  // the price's conversion error, if it had one
    };
    std::vector<Row> rows_;
};

}  // namespace tarvik
