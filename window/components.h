#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>
#include <vector>

#include "window/signal.h"

namespace tarvik {

// The window's controls as plain objects. The core changes them; the Qt shell renders them
// (listening to `changed`) and feeds user input back through the `user...` entry points.
class Control {
  public:
    explicit Control(QString name) : name_(std::move(name)) {}
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control() = default;

    const QString& name() const { return name_; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool on) { update(enabled_, on); }

    bool visible() const { return visible_; }
    void setVisible(bool on) { update(visible_, on); }

    const QString& caption() const { return caption_; }
    void setCaption(const QString& text) { update(caption_, text); }

    Signal<> changed;

  protected:
    template <typename T>
    void update(T& field, const T& value) {
        if (field == value) {
            return;
        }
        field = value;
        changed.notify();
    }

  private:
    QString name_;
    QString caption_;
    bool enabled_ = true;
    bool visible_ = true;
};

class Button : public Control {
  public:
    using Control::Control;
    // Set by the core; run by the shell when the user presses the button.
    std::function<void()> onClick;
    void click() const {
        if (enabled() && visible() && onClick) {
            onClick();
        }
    }
};

class EditLine : public Control {
  public:
    explicit EditLine(QString name, int maxLength = 0, bool readOnly = false)
        : Control(std::move(name)), maxLength_(maxLength), readOnly_(readOnly) {}

    const QString& text() const { return text_; }
    void setText(const QString& text) { update(text_, text); }
    // Text typed by the user (already checked by the shell for length and code page).
    void userEdit(const QString& text) { setText(text); }

    int maxLength() const { return maxLength_; }
    bool readOnly() const { return readOnly_; }

  private:
    QString text_;
    int maxLength_;
    bool readOnly_;
};

class CheckBox : public Control {
  public:
    using Control::Control;
    bool checked() const { return checked_; }
    void setChecked(bool on) {
        if (checked_ != on) {
            checked_ = on;
            changed.notify();
            if (onToggled) {
                onToggled();
            }
        }
    }
    void userToggle(bool on) { setChecked(on); }
    // Runs on every change of the check state, by the user or by the core.
    std::function<void()> onToggled;

  private:
    bool checked_ = false;
};

class ComboBox : public Control {
  public:
    using Control::Control;
    const QStringList& items() const { return items_; }
    void setItems(const QStringList& items) {
        items_ = items;
        changed.notify();
    }
    int index() const { return index_; }
    void setIndex(int index) { update(index_, index); }
    // The chosen or typed text (the port chooser also takes a typed device path).
    const QString& text() const { return text_; }
    void setText(const QString& text) { update(text_, text); }
    void userChoose(const QString& text, int index) {
        setText(text);
        setIndex(index);
    }

  private:
    QStringList items_;
    int index_ = -1;
    QString text_;
};

class DatePicker : public Control {
  public:
    using Control::Control;
    QDate date() const { return date_; }
    void setDate(QDate date) { update(date_, date); }

  private:
    QDate date_;
};

class TimePicker : public Control {
  public:
    using Control::Control;
    QTime time() const { return time_; }
    void setTime(QTime time) { update(time_, time); }

  private:
    QTime time_;
};

class Lamp : public Control {
  public:
    using Control::Control;
    bool lit() const { return lit_; }
    void setLit(bool on) { update(lit_, on); }

  private:
    bool lit_ = false;
};

class ProgressBar : public Control {
  public:
    using Control::Control;
    static constexpr int Max = 16;
    int position() const { return position_; }
    // Setting the position also stands for the repaint the transfers ask for.
    void setPosition(int position) { update(position_, position); }

  private:
    int position_ = 0;
};

class TabControl : public Control {
  public:
    using Control::Control;
    int current() const { return current_; }
    void setCurrent(int index) { update(current_, index); }

  private:
    int current_ = 0;
};

}  // namespace tarvik
