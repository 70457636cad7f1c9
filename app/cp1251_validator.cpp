#include "app/cp1251_validator.h"

#include <QLineEdit>
#include <QToolTip>
#include <QVariant>

#include "link/cp1251.h"

namespace tarvik::shell {

Cp1251Validator::Cp1251Validator(QObject* parent, std::function<void(QChar)> onRefused)
    : QValidator(parent), onRefused_(std::move(onRefused)) {}

QValidator::State Cp1251Validator::validate(QString& input, int& /*pos*/) const {
    const std::optional<QChar> foreign = firstOutsideCp1251(input);
    if (!foreign) {
        return Acceptable;
    }
    if (onRefused_) {
        onRefused_(*foreign);
    }
    return Invalid;
}

QString refusalText(QChar character) {
    return QStringLiteral("Znak \u201E%1\u201D ne postoji u kodnoj strani Windows-1251.")
        .arg(character);
}

void showRefusal(QWidget* field, QChar character) {
    const QString text = refusalText(character);
    // Kept on the field as well, for assistive tools and tests.
    field->setProperty("refusal", text);
    QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), text, field, QRect(), 4000);
}

void refuseForeignCharacters(QLineEdit* edit) {
    edit->setValidator(new Cp1251Validator(edit, [edit](QChar c) { showRefusal(edit, c); }));
}

}  // namespace tarvik::shell
