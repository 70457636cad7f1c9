#pragma once

#include "window/components.h"
#include "window/picture.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTimeEdit;
class QWidget;

namespace tarvik::shell {

class DeferredRenders;
class LampWidget;

// Each binding renders the state object on the widget whenever the state changes, and hands
// the user's input on the widget back to the state. Rendering never reports itself back.
void bindControl(QWidget* widget, Control& state);
void bindButton(QAbstractButton* button, Button& state);
void bindEditLine(QLineEdit* edit, EditLine& state);
void bindCheckBox(QCheckBox* box, CheckBox& state);
void bindComboBox(QComboBox* combo, ComboBox& state);
void bindDatePicker(QDateEdit* picker, DatePicker& state);
void bindTimePicker(QTimeEdit* picker, TimePicker& state);
// Lamps and the progress bar show where the event at hand ends (see DeferredRenders).
void bindLamp(LampWidget* lamp, Lamp& state, DeferredRenders& renders);
void bindProgressBar(QProgressBar* bar, ProgressBar& state, DeferredRenders& renders);
void bindPicture(QLabel* label, Picture& state);
void bindGroupBox(QGroupBox* box, Control& state);

}  // namespace tarvik::shell
