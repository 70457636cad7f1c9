/*
 * Reads article numbers out of request frames, and picks barrier numbers by walking down from 3000
 * to 1 and round again, past owed numbers and the parked request's own.
 */
#include "link/owed_articles.h"

#include "link/frame.h"

namespace tarvik {

int articleReadNumber(const QByteArray& frame) {
    if (frame.size() < 6 || static_cast<uint8_t>(frame[1]) != Code::ReadArticle) {
        return -1;
    }
    return static_cast<uint8_t>(frame[3]) | (static_cast<uint8_t>(frame[4]) << 8);
}

void OwedArticles::remember(const QByteArray& request) {
    const int number = articleReadNumber(request);
    if (number >= 0) {
        owed_.insert(static_cast<uint16_t>(number));
    }
}

std::optional<uint16_t> OwedArticles::chooseFor(const QByteArray& parked) {
    const int asked = articleReadNumber(parked);
    for (int tries = 0; tries < Numbers; ++tries) {
        const uint16_t number = next_;
        // The cursor moves on even when the number is rejected, so successive barriers differ;
        // after 1 comes 3000.
        next_ = number <= 1 ? Numbers : number - 1;
        if (number != asked && !owed_.contains(number)) {
            return number;
        }
    }
    return std::nullopt;
}

}  // namespace tarvik
