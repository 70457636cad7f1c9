#include "app/bindings.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <algorithm>
#include <functional>
#include <optional>

#include "app/cp1251_validator.h"
#include "app/deferred_renders.h"
#include "app/lamp.h"
#include "platform/logo_image.h"

namespace tarvik::shell {

namespace {

// Connects a render function to the state's changes and runs it once now; with `renders`, a
// change is rendered when the event at hand is done.
template <typename W, typename S, typename F>
void onChange(W* widget, S& state, F render, DeferredRenders* renders = nullptr) {
    const QPointer<W> target(widget);
    S* source = &state;
    std::function<void()> apply = [target, source, render] {
        if (target) {
            render(target.data(), *source);
        }
    };
    state.changed.connect(renders ? renders->deferred(std::move(apply)) : std::move(apply));
    render(widget, state);
}

void renderCommon(QWidget* widget, const Control& state) {
    widget->setEnabled(state.enabled());
    if (widget->isHidden() == state.visible()) {
        widget->setVisible(state.visible());
    }
}

}  // namespace

void bindControl(QWidget* widget, Control& state) {
    onChange(widget, state, [](QWidget* w, const Control& s) { renderCommon(w, s); });
}

void bindButton(QAbstractButton* button, Button& state) {
    onChange(button, state, [](QAbstractButton* b, const Button& s) {
        renderCommon(b, s);
        if (b->text() != s.caption()) {
            b->setText(s.caption());
        }
    });
    QObject::connect(button, &QAbstractButton::clicked, button, [&state] { state.click(); });
}

void bindEditLine(QLineEdit* edit, EditLine& state) {
    edit->setReadOnly(state.readOnly());
    if (!state.readOnly()) {
        refuseForeignCharacters(edit, [&state] { return state.text(); });
    }
    onChange(edit, state, [](QLineEdit* e, const EditLine& s) {
        renderCommon(e, s);
        // The limit stops typing only: a longer text put in by the program is shown whole.
        const int limit = s.maxLength();
        e->setMaxLength(limit > 0 ? std::max(limit, static_cast<int>(s.text().size())) : 32767);
        if (e->text() != s.text()) {
            const QSignalBlocker block(e);
            e->setText(s.text());
            // Text put in by the program is shown from its start, as a person reads it.
            if (!e->hasFocus()) {
                e->setCursorPosition(0);
            }
        }
    });
    // Every change of the shown text is the user's: typed text has passed the validator, and
    // text put in otherwise (by an assistive tool) gets the same check here. The program's own
    // changes above never come back, their signals are blocked.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, &state](const QString& text) {
        const std::optional<QString> refused =
            state.readOnly() ? std::nullopt : refusedCharacter(text, state.text());
        if (state.readOnly() || refused) {
            const QSignalBlocker block(edit);
            edit->setText(state.text());
            if (refused) {
                showRefusal(edit, *refused);
            }
            return;
        }
        state.userEdit(text);
    });
}

void bindCheckBox(QCheckBox* box, CheckBox& state) {
    onChange(box, state, [](QCheckBox* b, const CheckBox& s) {
        renderCommon(b, s);
        // Boxes whose caption the program never sets keep the one they were built with.
        if (!s.caption().isEmpty() && b->text() != s.caption()) {
            b->setText(s.caption());
        }
        if (b->isChecked() != s.checked()) {
            const QSignalBlocker block(b);
            b->setChecked(s.checked());
        }
    });
    // Every change of the state, clicked or toggled by an assistive tool.
    QObject::connect(box, &QCheckBox::toggled, box, [&state](bool on) { state.userToggle(on); });
}

void bindComboBox(QComboBox* combo, ComboBox& state) {
    onChange(combo, state, [](QComboBox* c, const ComboBox& s) {
        const QSignalBlocker block(c);
        renderCommon(c, s);
        QStringList shown;
        for (int i = 0; i < c->count(); ++i) {
            shown << c->itemText(i);
        }
        if (shown != s.items()) {
            c->clear();
            c->addItems(s.items());
        }
        if (c->currentIndex() != s.index()) {
            c->setCurrentIndex(s.index());
        }
        if (c->isEditable() && c->currentText() != s.text()) {
            c->setEditText(s.text());
        }
    });
    QObject::connect(combo, &QComboBox::activated, combo, [combo, &state](int index) {
        state.userChoose(combo->itemText(index), index);
    });
    if (combo->isEditable()) {
        // A typed name (a device path, say) counts as the choice.
        QObject::connect(combo, &QComboBox::editTextChanged, combo,
                         [combo, &state](const QString& text) {
                             state.userChoose(text, combo->findText(text));
                         });
    }
}

void bindDatePicker(QDateEdit* picker, DatePicker& state) {
    onChange(picker, state, [&state](QDateEdit* p, const DatePicker& s) {
        renderCommon(p, s);
        if (s.date().isValid() && p->date() != s.date()) {
            {
                const QSignalBlocker block(p);
                p->setDate(s.date());
            }
            // A date outside the picker's range is shown as its nearest end, and that is the
            // date the picker then holds.
            if (p->date() != s.date()) {
                state.setDate(p->date());
            }
        }
    });
    QObject::connect(picker, &QDateEdit::dateChanged, picker,
                     [&state](QDate date) { state.setDate(date); });
}

void bindTimePicker(QTimeEdit* picker, TimePicker& state) {
    onChange(picker, state, [](QTimeEdit* p, const TimePicker& s) {
        renderCommon(p, s);
        if (s.time().isValid() && p->time() != s.time()) {
            const QSignalBlocker block(p);
            p->setTime(s.time());
        }
    });
    QObject::connect(picker, &QTimeEdit::timeChanged, picker,
                     [&state](QTime time) { state.setTime(time); });
}

void bindLamp(LampWidget* lamp, Lamp& state, DeferredRenders& renders) {
    // A lamp lit again within the event that put it out (or the other way round) repaints not.
    onChange(
        lamp, state,
        [](LampWidget* l, const Lamp& s) {
            renderCommon(l, s);
            l->setLit(s.lit());
        },
        &renders);
}

void bindProgressBar(QProgressBar* bar, ProgressBar& state, DeferredRenders& renders) {
    bar->setRange(0, ProgressBar::Max);
    // QProgressBar repaints at once on every new value, and each reply of a chain moves the bar
    // to 16 and back: the bar takes the value the state holds when the event at hand is done.
    onChange(
        bar, state,
        [](QProgressBar* b, const ProgressBar& s) {
            renderCommon(b, s);
            b->setValue(std::clamp(s.position(), 0, ProgressBar::Max));
        },
        &renders);
}

void bindPicture(QLabel* label, Picture& state) {
    onChange(label, state, [](QLabel* l, const Picture& s) {
        renderCommon(l, s);
        l->setPixmap(QPixmap::fromImage(logoImage(s.dots())));
    });
}

void bindGroupBox(QGroupBox* box, Control& state) {
    onChange(box, state, [](QGroupBox* b, const Control& s) {
        renderCommon(b, s);
        if (!s.caption().isEmpty() && b->title() != s.caption()) {
            b->setTitle(s.caption());
        }
    });
}

}  // namespace tarvik::shell
