#include "app/application_setup.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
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

QIcon applicationIcon() {
    QIcon builtIn;
    for (const int size : {16, 32, 48, 64, 128}) {
        builtIn.addFile(QStringLiteral(":/icons/rs.tarvik.TicketSetup-%1.png").arg(size),
                        QSize(size, size));
    }
    return QIcon::fromTheme(QStringLiteral("rs.tarvik.TicketSetup"), builtIn);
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
