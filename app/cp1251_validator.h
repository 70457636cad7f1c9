#pragma once

#include <QValidator>
#include <functional>

class QLineEdit;
class QWidget;

namespace tarvik::shell {

// Refuses typed or pasted text holding a character that Windows-1251 has no byte for; the
// refusal is reported with the character, so the field can say what was wrong.
class Cp1251Validator : public QValidator {
  public:
    Cp1251Validator(QObject* parent, std::function<void(QChar)> onRefused);
    State validate(QString& input, int& pos) const override;

  private:
    std::function<void(QChar)> onRefused_;
};

// The message shown for a refused character.
QString refusalText(QChar character);
// Shows the refusal next to the field, in its tool tip.
void showRefusal(QWidget* field, QChar character);
// Puts the validator on a line edit and shows refusals beside it.
void refuseForeignCharacters(QLineEdit* edit);

}  // namespace tarvik::shell
