#pragma once

#include <QString>
#include <QWidget>
#include <vector>

#include "form/main_form.h"
#include "platform/port_list.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;

namespace tarvik {

namespace shell {
class DeferredRenders;
class GridView;
class PortChooser;
}  // namespace shell

// The program's one window. It renders the form's window state (form.w) and hands every click,
// keystroke and choice back to it; it holds no data of its own. Every widget carries its
// control's name as objectName ("btnCompanyRead", "sgArticles", "Label3" ...).
class MainWindow : public QWidget {
  public:
    static constexpr int Width = 800;
    static constexpr int Height = 594;

    // preselectedPort, if given, is put first in the port chooser and chosen.
    explicit MainWindow(MainForm& form, const QString& preselectedPort = QString(),
                        QWidget* parent = nullptr);

    MainForm& form() const { return form_; }
    // The widget of a control by its name; the window itself for "Form1".
    QWidget* control(const QString& name) const;
    // The widgets the Tab key visits, in order.
    const std::vector<QWidget*>& tabOrder() const { return focusOrder_; }

  protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildTopStrip();
    void buildCompanySheet(QWidget* sheet);
    void buildTaxSheet(QWidget* sheet);
    void buildReadOutSheet(QWidget* sheet);
    void buildBottomStrip();
    void fillPortChooser(const QString& preselectedPort, const std::vector<PortEntry>& ports);
    // Puts the system's serial ports into the chooser; the chosen name stays chosen.
    void refreshPorts(const std::vector<PortEntry>& ports);
    void bindPage();
    void addSheetKeys();
    // Centres the window on its screen, wholly inside it.
    void placeOnScreen();

    QPushButton* button(QWidget* parent, Button& state, int x, int y, int w, int h);
    QLineEdit* edit(QWidget* parent, EditLine& state, int x, int y, int w, int h,
                    const QString& accessibleName);
    QLabel* label(QWidget* parent, const QString& name, const QString& text, int x, int y, int w,
                  int h, QWidget* buddy);
    shell::GridView* grid(QWidget* parent, Grid& state, int x, int y, int w, int h,
                          const QString& accessibleName);
    // A grid named after the caption of its group box, whenever that caption changes.
    shell::GridView* grid(QWidget* parent, Grid& state, int x, int y, int w, int h,
                          Control& captionOwner);
    void focusable(QWidget* widget);
    // Keeps the widget as far from the window's right edge as in the design; one that may not
    // move left stays in its place in a window narrower than the design.
    void anchorRight(QWidget* widget, bool mayMoveLeft);

    MainForm& form_;
    MainWindowState& w_;
    // Lamps, the progress bar and the enabling of the tab pages show when an event is done.
    shell::DeferredRenders* renders_;
    struct Anchor {
        QWidget* widget;
        int fromRight;
        bool mayMoveLeft;
    };

    QWidget* top_ = nullptr;
    QScrollArea* sheets_ = nullptr;
    QWidget* bottom_ = nullptr;
    std::vector<Anchor> rightAnchored_;
    QWidget* statusLine_ = nullptr;
    QWidget* progressBar_ = nullptr;
    QTabWidget* page_ = nullptr;
    shell::PortChooser* portChooser_ = nullptr;
    QString preselectedPort_;
    // Whether the window was placed again with its frame, on its first activation.
    bool placedFramed_ = false;
    std::vector<QWidget*> focusOrder_;
};

}  // namespace tarvik
