#include "app/application_setup.h"

#include <QApplication>
#include <QDir>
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
    // Every size built in (app/CMakeLists.txt lists them), each file named by its size.
    QIcon builtIn;
    const QDir icons(QStringLiteral(":/icons"));
    for (const QString& name : icons.entryList({QStringLiteral("rs.tarvik.TicketSetup-*.png")})) {
        const int size = name.section(u'-', -1).section(u'.', 0, 0).toInt();
        builtIn.addFile(icons.filePath(name), QSize(size, size));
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
