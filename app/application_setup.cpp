#include "app/application_setup.h"

#include <QApplication>
#include <QFont>
#include <QLocale>
#include <QTranslator>

#include "platform/system_locale.h"

namespace tarvik {

void installQtTranslations(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral(":/i18n/qt_sr_Latn.qm"))) {
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

void prepareApplication(QApplication& app) {
    // Dates, numbers and Qt's own widgets (the calendar) in the user's locale and script.
    QLocale::setDefault(systemLocale());
    const QString sans = QString::fromLatin1(MetricCompatibleSans);
    QFont::insertSubstitution(QStringLiteral("Arial"), sans);
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), sans);
    installQtTranslations(app);
}

}  // namespace tarvik
