// Loaded into the window program by Qt's own option "-plugin tarvikwindowdriver" (with
// QT_PLUGIN_PATH naming the folder above generic/): presses "Otvori port" and then "Ulaz u
// servisni rezim" as a user would, and once the printer has let the window into service mode
// writes the line "u servisnom rezimu" to the standard output. Tests that end the program from
// outside start it this way.
#include <QAbstractButton>
#include <QApplication>
#include <QGenericPlugin>
#include <QTimer>
#include <cstdio>

namespace {

QAbstractButton* findButton(const char* name) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* button = window->findChild<QAbstractButton*>(QString::fromLatin1(name))) {
            return button;
        }
    }
    return nullptr;
}

bool usable(const QAbstractButton* button) {
    return button != nullptr && button->isEnabled() && button->isVisible();
}

class WindowDriver : public QObject {
  public:
    WindowDriver() {
        connect(&tick_, &QTimer::timeout, this, [this] { step(); });
        tick_.start(50);
    }

  private:
    void step() {
        QAbstractButton* port = findButton("BtnCom");
        QAbstractButton* service = findButton("BtnServiceMode");
        if (stage_ == 0 && usable(port)) {
            port->click();
            stage_ = 1;
        } else if (stage_ == 1 && usable(service)) {
            service->click();
            stage_ = 2;
        } else if (stage_ == 2 && service != nullptr &&
                   service->text() == QStringLiteral("Izlaz iz servisnog rezima")) {
            std::fputs("u servisnom rezimu\n", stdout);
            std::fflush(stdout);
            tick_.stop();
        }
    }

    QTimer tick_;
    int stage_ = 0;
};

}  // namespace

class WindowDriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "window_driver.json")

  public:
    QObject* create(const QString&, const QString&) override { return new WindowDriver; }
};

#include "window_driver.moc"
