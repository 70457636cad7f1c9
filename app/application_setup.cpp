#include "app/application_setup.h"

#include <QApplication>
#include <QFont>
#include <QTranslator>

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
    const QString sans = QString::fromLatin1(MetricCompatibleSans);
    QFont::insertSubstitution(QStringLiteral("Arial"), sans);
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), sans);
    installQtTranslations(app);
}

}  // namespace tarvik
