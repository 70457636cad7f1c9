#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <set>

namespace tarvik {

// The article numbers whose read answers may still come, and the choice of the barrier's number
// among the others: the barrier is an article read whose answer names its number, so it must
// name none that an older answer can name. A number still owed is never chosen, however many
// barriers went unanswered.
class OwedArticles {
  public:
    static constexpr int Numbers = 3000;

    // Remembers the number of an article read request whose answer may still come.
    void remember(const QByteArray& request);
    // The barrier's answer has come: the printer owes nothing older.
    void clear() { owed_.clear(); }
    bool contains(uint16_t number) const { return owed_.contains(number); }
    const std::set<uint16_t>& numbers() const { return owed_; }
    // The next number no answer still owed can name, and not the one `parked` (the request that
    // waits behind the barrier) asks for; none when every number is owed.
    std::optional<uint16_t> chooseFor(const QByteArray& parked);

  private:
    std::set<uint16_t> owed_;
    uint16_t next_ = Numbers;
};

// The article number an article read request names, or -1 for any other request.
int articleReadNumber(const QByteArray& frame);

}  // namespace tarvik
