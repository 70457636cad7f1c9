/*
 * Decides which characters may enter a text field. refusedCharacter compares the proposed text
 * with the current one, and the rest builds on it: Cp1251Validator turns its answer into a
 * validator state, and showRefusal words and displays the message. refuseForeignCharacters ties
 * these to a line edit.
 */
#include "app/cp1251_validator.h"

#include <QLineEdit>
#include <QToolTip>
#include <QVariant>

#include "link/cp1251.h"

namespace tarvik::shell {

namespace {

bool isControl(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

bool unfit(const QString& character) {
    const QChar first = character.front();
    if (isControl(first)) {
        return true;
    }
    // ASCII passes without a look at the code page. A surrogate pair starts above 0x80, so it goes
    // to fitsCp1251 whole.
    return first.unicode() >= 0x80 && !fitsCp1251(character);
}

}  // namespace

std::optional<QString> refusedCharacter(const QString& candidate, const QString& current) {
    qsizetype length = 1;
    for (qsizetype i = 0; i < candidate.size(); i += length) {
        // A lone surrogate is taken as a single unit, and the bound keeps i + 1 inside the text.
        const bool pair = candidate[i].isHighSurrogate() && i + 1 < candidate.size() &&
                          candidate[i + 1].isLowSurrogate();
        length = pair ? 2 : 1;
        const QString character = candidate.mid(i, length);
        // With one unfit character in the current text, a candidate still holding one passes,
        // while pasting a second gives 2 > 1 and is refused.
        if (unfit(character) && candidate.count(character) > current.count(character)) {
            return character;
        }
    }
    return std::nullopt;
}

Cp1251Validator::Cp1251Validator(QObject* parent, std::function<QString()> current,
                                 std::function<void(const QString&)> onRefused)
    : QValidator(parent), current_(std::move(current)), onRefused_(std::move(onRefused)) {}

QValidator::State Cp1251Validator::validate(QString& input, int& /*pos*/) const {
    const std::optional<QString> refused = refusedCharacter(input, current_());
    if (!refused) {
        return Acceptable;
    }
    if (onRefused_) {
        onRefused_(*refused);
    }
    // Invalid, unlike Intermediate, makes the line edit drop the change.
    return Invalid;
}

QString refusalText(const QString& character) {
    if (character.size() == 1 && isControl(character.front())) {
        // A tab (code 9) is shown as 0x09.
        return QStringLiteral("Kontrolni znak (kod 0x%1) ne moze da se unese.")
            .arg(
                QString::number(character.front().unicode(), 16).toUpper().rightJustified(2, u'0'));
    }
    return QStringLiteral("Znak \u201E%1\u201D ne postoji u kodnoj strani Windows-1251.")
        .arg(character);
}

void showRefusal(QWidget* field, const QString& character) {
    const QString text = refusalText(character);
    // Kept on the field as well, for assistive tools and tests.
    field->setProperty("refusal", text);
    QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), text, field, QRect(), 4000);
}

void refuseForeignCharacters(QLineEdit* edit, std::function<QString()> current) {
    // QLineEdit does not own its validator; as its child it is deleted with it.
    edit->setValidator(new Cp1251Validator(edit, std::move(current),
                                           [edit](const QString& c) { showRefusal(edit, c); }));
}

}  // namespace tarvik::shell
