/*
 * Collects render functions and runs them late, each through the wrapper that deferred() returns.
 * During a form event a wrapper only marks its entry; flush() then runs the marked ones.
 */
#include "app/deferred_renders.h"

#include <QAbstractEventDispatcher>
#include <QPointer>

#include "form/main_form.h"

namespace tarvik::shell {

DeferredRenders::DeferredRenders(MainForm& form, QObject* parent) : QObject(parent), form_(form) {
    const QPointer<DeferredRenders> self(this);
    form_.eventDone.connect([self] {
        if (self) {
            self->flush();
        }
    });
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { flush(); });
    }
}

std::function<void()> DeferredRenders::deferred(std::function<void()> render) {
    // The wrapper keeps this reference, which holds because a deque does not move its elements
    // when it grows at the end.
    Entry& entry = entries_.emplace_back();
    entry.render = std::move(render);
    return [self = QPointer<DeferredRenders>(this), &entry] {
        if (self) {
            self->request(entry);
        }
    };
}

void DeferredRenders::request(Entry& entry) {
    if (!form_.inEvent()) {
        entry.due = false;
        entry.render();
        return;
    }
    entry.due = true;
    anyDue_ = true;
}

void DeferredRenders::flush() {
    if (!anyDue_) {
        return;
    }
    // Cleared before rendering, so that a request made by a render during an event is not lost.
    anyDue_ = false;
    for (Entry& entry : entries_) {
        if (entry.due) {
            entry.due = false;
            entry.render();
        }
    }
}

}  // namespace tarvik::shell
