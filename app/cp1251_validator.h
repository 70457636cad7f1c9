#pragma once

#include <QString>
#include <QValidator>
#include <functional>
#include <optional>

class QLineEdit;
class QWidget;

namespace tarvik::shell {

// The first character of `candidate` that a person may not put into a text field: a control
// character (below 0x20, or DEL 0x7F), which would break the line of a file or of the printer, or
// a character that Windows-1251 has no byte for. A character beyond the 16-bit range is returned
// whole, both halves of its pair. A character that the field's current text already holds as
// often (text read from the printer) is not counted, so that such a text can still be edited.
std::optional<QString> refusedCharacter(const QString& candidate, const QString& current);

// Refuses typed or pasted text that holds a refused character; the refusal is reported with the
// character, so the field can say what was wrong. `current` gives the field's text before the
// change.
class Cp1251Validator : public QValidator {
  public:
    Cp1251Validator(QObject* parent, std::function<QString()> current,
                    std::function<void(const QString&)> onRefused);
    State validate(QString& input, int& pos) const override;

  private:
    std::function<QString()> current_;
    std::function<void(const QString&)> onRefused_;
};

// The message shown for a refused character.
QString refusalText(const QString& character);
// Shows the refusal next to the field, in its tool tip.
void showRefusal(QWidget* field, const QString& character);
// Puts the validator on a line edit and shows refusals beside it.
void refuseForeignCharacters(QLineEdit* edit, std::function<QString()> current);

}  // namespace tarvik::shell
