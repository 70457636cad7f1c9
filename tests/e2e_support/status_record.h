#pragma once

#include <QStringList>
#include <memory>

#include "window/components.h"

namespace tarvik::testing {

// Every non-empty text the status line shows, in order: the line clears itself 0 to 3 s after it
// changes, so a test looks at this record rather than at the line now.
inline std::shared_ptr<QStringList> recordStatus(EditLine& line) {
    auto texts = std::make_shared<QStringList>();
    line.changed.connect([texts, &line] {
        if (!line.text().isEmpty()) {
            texts->append(line.text());
        }
    });
    return texts;
}

}  // namespace tarvik::testing
