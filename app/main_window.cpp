/*
 * Builds the program's window from fixed coordinates and ties its widgets to the form's state
 * objects, so the form works on state and never touches a widget. The constructor makes the top
 * strip, the sheets and the bottom strip in that order, and each helper that makes a control also
 * binds it and notes its place in the tab order. State changes reach the widgets through
 * callbacks, some put off by the shared DeferredRenders, and the user's input goes back into the
 * state. Showing, activating and closing the window drive the form's start-up and closing steps.
 */
#include "app/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <memory>

#include "app/bindings.h"
#include "app/deferred_renders.h"
#include "app/enter_key.h"
#include "app/focus_return.h"
#include "app/full_text_tip.h"
#include "app/grid_view.h"
#include "app/lamp.h"
#include "app/port_chooser.h"
#include "app/readable_colour.h"
#include "app/window_placement.h"
#include "platform/port_list.h"
#include "records/held_dates.h"

namespace tarvik {

using namespace shell;

namespace {

// The bands of the window, in the design's coordinates: the sheets begin below the top strip
// and end above the bottom strip.
constexpr int SheetsTop = 84;
// The sheets end at 84 + 415 = 499, which is where the bottom strip begins; buildBottomStrip
// subtracts that sum from its design coordinates.
constexpr int SheetsHeight = 415;
// The status line ends this far left of the progress bar, and never gets narrower than this.
constexpr int StatusGap = 8;
// The minimum wins over the gap: with the status line at x 8, a progress bar left of x 136 no
// longer narrows it.
constexpr int StatusMinWidth = 120;

// Point size 8 follows the screen's font scaling, while the geometry around it is in pixels, so a
// longer text or a larger size must be checked against the widths given in the build methods.
QFont arialFont(bool bold) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    font.setBold(bold);
    // Whole-pixel glyph advances, as the layout's widths were measured with.
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// Text in a fixed colour (blue, red) on a background from the palette, kept readable when the
// palette is a dark one.
void useTextColour(QWidget* widget, QPalette::ColorRole background, const QColor& colour) {
    // The background role is looked up before Base is overwritten, because edit lines and grids
    // paint their field with Base. The text colour is then chosen against that same background.
    // Both are taken when the call is made, so a second call with another role replaces the first,
    // as the status line does.
    QPalette palette = widget->palette();
    const QColor base = palette.color(background);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, readableOn(colour, base));
    widget->setPalette(palette);
}

// Grids, edit lines and pickers: blue Arial on the info (tool tip) background.
void useInfoLook(QWidget* widget, bool bold = false) {
    // The palette is set for this widget only, so a control that needs another look can call
    // arialFont and useTextColour again afterwards.
    widget->setFont(arialFont(bold));
    useTextColour(widget, QPalette::ToolTipBase, Qt::blue);
}

// The printer glyph of the print button.
QIcon printerIcon() {
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    // The half-pixel offsets put the one-pixel pen on whole pixels, which keeps the straight edges
    // sharp under antialiasing. Order matters from here on: the outgoing paper is painted after
    // the body and covers its lower edge.
    p.drawRect(QRectF(5.5, 1.5, 9, 6));  // paper in
    p.setBrush(QColor(150, 150, 150));
    p.drawRoundedRect(QRectF(1.5, 7.5, 17, 7), 1.5, 1.5);  // body
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5.5, 12.5, 9, 6));  // paper out
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(QPointF(7, 15), QPointF(13, 15));
    p.setBrush(Qt::green);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(14.5, 9, 2, 2));
    return QIcon(pixmap);
}

// The position is relative to the parent, so the controls placed inside a box count from the box's
// own corner. The parent owns the box.
QGroupBox* groupBox(QWidget* parent, const QString& name, const QString& title, int x, int y, int w,
                    int h) {
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    box->setGeometry(x, y, w, h);
    return box;
}

// Turns a box caption into a name fit for a screen reader. The second trim is needed because
// removing a colon can uncover a blank: " Artikli :" becomes "Artikli :", then "Artikli ", then
// "Artikli". An empty caption stays empty.
QString plainCaption(const QString& caption) {
    QString text = caption.trimmed();
    while (text.endsWith(u':')) {
        text.chop(1);
    }
    return text.trimmed();
}

}  // namespace

// The order of the steps matters. The port chooser must exist before fillPortChooser, the pages
// must be added before bindPage addresses them by index, and the status line and progress bar must
// exist before a resize event is handled. The tab order is the order in which the controls are
// made. The form is held by reference and has to outlive the window.
MainWindow::MainWindow(MainForm& form, const QString& preselectedPort, QWidget* parent)
    : QWidget(parent), form_(form), w_(form.w), renders_(new DeferredRenders(form, this)) {
    // The port list is asked for before the widgets are built and collected with get() only when
    // the chooser is filled, near the end of the constructor.
    auto systemPorts = availablePortsAside();
    setObjectName(QStringLiteral("Form1"));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    font.setHintingPreference(QFont::PreferFullHinting);
    setFont(font);
    setFixedSize(Width, Height);
    // Three bands: the top strip with the port and the lamps, the sheets, and the bottom strip
    // with the status line, the progress bar and the cancel button. On a screen too small for
    // the window (a large scale factor) the window shrinks to the screen and only the sheets
    // scroll; the strips stay in view.
    top_ = new QWidget(this);
    top_->setObjectName(QStringLiteral("topStrip"));
    top_->setFixedHeight(SheetsTop);
    sheets_ = new QScrollArea(this);
    sheets_->setObjectName(QStringLiteral("sheetScroller"));
    sheets_->setFrameShape(QFrame::NoFrame);
    // The scroller takes no focus itself, so tabbing goes from the top strip straight to the tabs
    // and their controls.
    sheets_->setFocusPolicy(Qt::NoFocus);
    auto* sheetSurface = new QWidget;
    sheetSurface->setObjectName(QStringLiteral("sheetSurface"));
    // The surface keeps its design size whatever the window's size. That is what makes the
    // scroller offer scroll bars on a small screen instead of squeezing the sheets.
    sheetSurface->setFixedSize(Width, SheetsHeight);
    sheets_->setWidget(sheetSurface);
    bottom_ = new QWidget(this);
    bottom_->setObjectName(QStringLiteral("bottomStrip"));
    // The two strips have fixed heights and the scroller has the only stretch in the layout below,
    // so height lost by the window is taken from the sheets alone.
    bottom_->setFixedHeight(Height - SheetsTop - SheetsHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top_);
    layout->addWidget(sheets_, 1);
    layout->addWidget(bottom_);
    {
        // These change callbacks take no Qt context object that would disconnect them, and the
        // state belongs to the form, which may live longer than the window. The guarded pointer
        // turns a late change into a no-op.
        const QPointer<MainWindow> self(this);
        w_.Form1.changed.connect([self] {
            if (self) {
                self->setWindowTitle(self->w_.Form1.caption());
            }
        });
        setWindowTitle(w_.Form1.caption());
    }

    buildTopStrip();
    page_ = new QTabWidget(sheetSurface);
    page_->setObjectName(QStringLiteral("page"));
    page_->setGeometry(8, 0, 784, SheetsHeight);
    page_->setAccessibleName(QStringLiteral("Kartice"));
    // Registered after the top strip and before the sheets' controls, so the Tab key reaches the
    // tab bar between them.
    focusable(page_);
    auto* company = new QWidget;
    company->setObjectName(w_.TabCompany.name());
    auto* taxes = new QWidget;
    taxes->setObjectName(w_.tabTaxGroups.name());
    auto* readOuts = new QWidget;
    readOuts->setObjectName(w_.tabOperators.name());
    page_->addTab(company, w_.TabCompany.caption());
    page_->addTab(taxes, w_.tabTaxGroups.caption());
    page_->addTab(readOuts, w_.tabOperators.caption());
    buildCompanySheet(company);
    buildTaxSheet(taxes);
    buildReadOutSheet(readOuts);
    bindPage();
    addSheetKeys();
    buildBottomStrip();
    fillPortChooser(preselectedPort, systemPorts.get());

    // Links neighbours pairwise, which gives one chain through the window. It has to run after
    // every control has been built and given its parent, since Qt links only widgets of the same
    // window. A control that was not passed to focusable gets no place in this chain.
    for (size_t i = 1; i < focusOrder_.size(); ++i) {
        setTabOrder(focusOrder_[i - 1], focusOrder_[i]);
    }

    placeOnScreen();
}

// Finds a control by the name of its state object, at any depth. The window is compared first
// because findChild looks at descendants only. An unknown name gives null.
QWidget* MainWindow::control(const QString& name) const {
    if (name == objectName()) {
        return const_cast<MainWindow*>(this);
    }
    return findChild<QWidget*>(name);
}

// The order of these calls is the tab order, so moving a control's creation in a build method also
// moves its place under the Tab key. A call made after the constructor's linking loop has no
// effect.
void MainWindow::focusable(QWidget* widget) {
    focusOrder_.push_back(widget);
}

// The widget takes the state's name, so control() can find it by that name. The state is bound by
// reference and must live as long as the button uses it.
QPushButton* MainWindow::button(QWidget* parent, Button& state, int x, int y, int w, int h) {
    auto* b = new QPushButton(parent);
    b->setObjectName(state.name());
    b->setGeometry(x, y, w, h);
    b->setAutoDefault(false);
    clickOnEnter(b);
    bindButton(b, state);
    focusable(b);
    return b;
}

// The look is applied here for every edit line; a caller that wants another font or colour must
// set it on the returned widget, after this call. The accessible name is needed because the text
// beside the field is a separate label.
QLineEdit* MainWindow::edit(QWidget* parent, EditLine& state, int x, int y, int w, int h,
                            const QString& accessibleName) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(state.name());
    e->setGeometry(x, y, w, h);
    e->setAccessibleName(accessibleName);
    tipFullTextWhenCut(e);
    useInfoLook(e);
    bindEditLine(e, state);
    focusable(e);
    return e;
}

// The buddy ties the text to its control for assistive tools, so the control has to be created
// before its label. The captions used here hold no ampersand, so they add no keyboard shortcut.
QLabel* MainWindow::label(QWidget* parent, const QString& name, const QString& text, int x, int y,
                          int w, int h, QWidget* buddy) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(x, y, w, h);
    l->setBuddy(buddy);
    return l;
}

// The view is registered for the tab order here, so the overload that takes a caption owner must
// not register it again.
GridView* MainWindow::grid(QWidget* parent, Grid& state, int x, int y, int w, int h,
                           const QString& accessibleName) {
    auto* view = new GridView(state, parent);
    view->setGeometry(x, y, w, h);
    view->setAccessibleName(accessibleName);
    useInfoLook(view);
    focusable(view);
    return view;
}

GridView* MainWindow::grid(QWidget* parent, Grid& state, int x, int y, int w, int h,
                           Control& captionOwner) {
    GridView* view = grid(parent, state, x, y, w, h, plainCaption(captionOwner.caption()));
    // The caption is set by the start-up steps, after the window is built.
    const QPointer<GridView> target(view);
    // The owner is captured by reference, so it must be a part of the form's state and not a
    // temporary. The view is guarded separately, as it goes away with the window while the
    // connection may remain.
    captionOwner.changed.connect([target, &captionOwner] {
        if (target) {
            target->setAccessibleName(plainCaption(captionOwner.caption()));
        }
    });
    return view;
}

void MainWindow::buildTopStrip() {
    auto* ports = new PortChooser(top_);
    ports->setObjectName(w_.CBComPort.name());
    ports->setEditable(true);
    // A typed port name is used as it stands but never added to the list; refreshPorts alone
    // decides what the list holds.
    ports->setInsertPolicy(QComboBox::NoInsert);
    ports->setGeometry(10, 30, 170, 24);
    ports->setFont(arialFont(true));
    useTextColour(ports, QPalette::Base, Qt::blue);
    ports->setAccessibleName(QStringLiteral("Komunikacioni port"));
    // The typed name is read in the chooser's own line, which takes the chooser's name.
    ports->lineEdit()->setAccessibleName(QStringLiteral("Komunikacioni port"));
    bindComboBox(ports, w_.CBComPort);
    // The ports are listed again each time the chooser opens, so a device plugged in later appears
    // without a restart. The callback needs portChooser_, which is set before the user can open
    // the list. Capturing the window is fine because the chooser is its child.
    ports->onOpening = [this] { refreshPorts(availablePorts()); };
    portChooser_ = ports;
    focusable(ports);
    label(top_, QStringLiteral("Label3"), QStringLiteral("Komunikacioni port"), 10, 10, 170, 18,
          ports);

    QPushButton* com = button(top_, w_.BtnCom, 190, 22, 130, 40);
    com->setIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));
    com->setIconSize(QSize(24, 24));

    auto* rec = new LampWidget(QColor(0, 200, 0), top_);
    rec->setObjectName(w_.LedRec.name());
    rec->setGeometry(336, 19, 16, 16);
    rec->setAccessibleName(QStringLiteral("Primanje podataka"));
    // The lamps and the progress bar share one DeferredRenders with the page, unlike the buttons
    // and edit lines, which are bound without it.
    bindLamp(rec, w_.LedRec, *renders_);
    label(top_, QStringLiteral("Label1"), QStringLiteral("Primanje podataka"), 358, 17, 120, 20,
          rec);
    auto* trans = new LampWidget(QColor(230, 0, 0), top_);
    trans->setObjectName(w_.LedTrans.name());
    trans->setGeometry(336, 47, 16, 16);
    trans->setAccessibleName(QStringLiteral("Slanje podataka"));
    bindLamp(trans, w_.LedTrans, *renders_);
    label(top_, QStringLiteral("Label2"), QStringLiteral("Slanje podataka"), 358, 45, 120, 20,
          trans);

    button(top_, w_.BtnServiceMode, 490, 22, 190, 40);

    auto* close = new QToolButton(top_);
    close->setObjectName(w_.BtnClose.name());
    close->setGeometry(700, 8, 92, 68);
    close->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    close->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    close->setIconSize(QSize(32, 32));
    close->setFocusPolicy(Qt::StrongFocus);
    clickOnEnter(close);
    bindButton(close, w_.BtnClose);
    // The distance is read from the current position, so this comes after setGeometry. False keeps
    // the button from moving left of its design place when the window is narrower.
    anchorRight(close, false);
    // The state is asked again at the click, so a button disabled in the state does not close the
    // window even if the widget still shows the older look. Closing goes through closeEvent like
    // the window's own close button.
    connect(close, &QToolButton::clicked, this, [this] {
        if (w_.BtnClose.enabled()) {
            this->close();
        }
    });
    focusable(close);
}

// Positions inside each box count from that box. The logo box and the clock box share the row
// below the company box: 4 + 470 = 474 leaves 6 pixels before the clock box at 480.
void MainWindow::buildCompanySheet(QWidget* sheet) {
    QGroupBox* company = groupBox(sheet, w_.GBCompany.name(), {}, 4, 2, 768, 206);
    bindGroupBox(company, w_.GBCompany);
    grid(company, w_.names, 8, 20, 640, 178, w_.GBCompany);
    button(company, w_.btnCompanyRead, 656, 40, 104, 30);
    button(company, w_.btnCompanyWrite, 656, 80, 104, 30);

    QGroupBox* logo = groupBox(sheet, w_.GBLogo.name(), {}, 4, 212, 470, 172);
    bindGroupBox(logo, w_.GBLogo);
    auto* picture = new QLabel(logo);
    picture->setObjectName(w_.imgGraphLogo.name());
    picture->setGeometry(10, 24, Picture::Width, Picture::Height);
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture->setAccessibleName(QStringLiteral("Logo"));
    bindPicture(picture, w_.imgGraphLogo);
    auto* print = new QCheckBox(logo);
    print->setObjectName(w_.chbLogo.name());
    print->setGeometry(280, 24, 180, 22);
    bindCheckBox(print, w_.chbLogo);
    focusable(print);
    button(logo, w_.BtnLogoOpen, 280, 54, 130, 28);
    button(logo, w_.BtnLogoRead, 280, 88, 130, 28);
    button(logo, w_.BtnLogoWrite, 280, 122, 130, 28);

    QGroupBox* clock = groupBox(sheet, w_.GBTimeDate.name(), {}, 480, 212, 292, 172);
    bindGroupBox(clock, w_.GBTimeDate);
    auto* date = new QDateEdit(clock);
    date->setObjectName(w_.dtpSetDate.name());
    // The limits are in place before the picker is bound, so the first date shown through the
    // binding is already subject to them.
    date->setDateRange(firstHeldDate(), lastHeldDate());
    date->setGeometry(70, 28, 130, 24);
    date->setCalendarPopup(true);
    date->setAccessibleName(QStringLiteral("Datum"));
    useInfoLook(date, true);
    bindDatePicker(date, w_.dtpSetDate);
    focusable(date);
    label(clock, QStringLiteral("Label4"), QStringLiteral("Datum"), 12, 30, 56, 20, date);
    auto* time = new QTimeEdit(clock);
    time->setObjectName(w_.dtpSetTime.name());
    time->setGeometry(70, 62, 130, 24);
    time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    time->setAccessibleName(QStringLiteral("Vreme"));
    useInfoLook(time, true);
    bindTimePicker(time, w_.dtpSetTime);
    focusable(time);
    label(clock, QStringLiteral("Label5"), QStringLiteral("Vreme"), 12, 64, 56, 20, time);
    button(clock, w_.BtnReadDateTime, 12, 110, 128, 30);
    button(clock, w_.BtnWriteDateTime, 150, 110, 128, 30);
}

void MainWindow::buildTaxSheet(QWidget* sheet) {
    QGroupBox* taxes = groupBox(sheet, w_.GBTaxGroups.name(), {}, 4, 2, 150, 384);
    bindGroupBox(taxes, w_.GBTaxGroups);
    grid(taxes, w_.sgTaxGroups, 8, 20, 104, 204, w_.GBTaxGroups);
    auto* print = new QCheckBox(QStringLiteral("Stampa"), taxes);
    print->setObjectName(w_.cbPrint.name());
    print->setGeometry(8, 230, 66, 22);
    bindCheckBox(print, w_.cbPrint);
    focusable(print);
    edit(taxes, w_.tax_text, 76, 230, 66, 22, QStringLiteral("Tekst stampe"));
    auto* ej = new QCheckBox(QStringLiteral("KK"), taxes);
    ej->setObjectName(w_.EJ.name());
    ej->setGeometry(8, 256, 66, 22);
    bindCheckBox(ej, w_.EJ);
    focusable(ej);
    auto* date = new QDateEdit(taxes);
    date->setObjectName(w_.dtpTaxGroups.name());
    date->setDateRange(firstHeldDate(), lastHeldDate());
    date->setGeometry(46, 282, 96, 22);
    date->setCalendarPopup(true);
    date->setAccessibleName(QStringLiteral("Datum"));
    useInfoLook(date, true);
    bindDatePicker(date, w_.dtpTaxGroups);
    focusable(date);
    label(taxes, QStringLiteral("Label15"), QStringLiteral("Datum"), 8, 283, 38, 20, date);
    auto* time = new QTimeEdit(taxes);
    time->setObjectName(w_.dtpTGTime.name());
    time->setGeometry(46, 308, 96, 22);
    // Hours and minutes only, unlike the clock on the company sheet, so the user cannot enter
    // seconds here.
    time->setDisplayFormat(QStringLiteral("HH:mm"));
    time->setAccessibleName(QStringLiteral("Vreme"));
    useInfoLook(time, true);
    bindTimePicker(time, w_.dtpTGTime);
    focusable(time);
    label(taxes, QStringLiteral("Label16"), QStringLiteral("Vreme"), 8, 309, 38, 20, time);
    button(taxes, w_.btnTGRead, 8, 330, 134, 24);
    button(taxes, w_.btnTGWrite, 8, 356, 134, 24);

    QGroupBox* articles = groupBox(sheet, w_.gbArticles.name(), {}, 158, 2, 396, 384);
    bindGroupBox(articles, w_.gbArticles);
    QLineEdit* name =
        edit(articles, w_.edtArticleName, 8, 20, 204, 22, QStringLiteral("Naziv artikla"));
    name->setPlaceholderText(QStringLiteral("Naziv artikla"));
    QLineEdit* price = edit(articles, w_.edtAPrice, 216, 20, 76, 22, QStringLiteral("Cena"));
    price->setPlaceholderText(QStringLiteral("Cena"));
    auto* stand = new QComboBox(articles);
    stand->setObjectName(w_.cbAStand.name());
    stand->setGeometry(296, 20, 44, 22);
    stand->setAccessibleName(QStringLiteral("Stajaliste"));
    useInfoLook(stand);
    bindComboBox(stand, w_.cbAStand);
    focusable(stand);
    auto* letter = new QComboBox(articles);
    letter->setObjectName(w_.cbATG.name());
    letter->setGeometry(340, 20, 48, 22);
    letter->setAccessibleName(QStringLiteral("Stopa"));
    useInfoLook(letter, true);
    bindComboBox(letter, w_.cbATG);
    focusable(letter);
    // Beside the letter, where the hidden stand list would be: a list box is named by its label.
    label(articles, QStringLiteral("lblATG"), QStringLiteral("Stopa"), 300, 21, 38, 20, letter);
    grid(articles, w_.sgArticles, 8, 48, 380, 276, w_.gbArticles);
    button(articles, w_.BtnACor, 8, 330, 90, 24);
    button(articles, w_.btnAFSave, 102, 330, 140, 24);
    button(articles, w_.btnAFLoad, 246, 330, 142, 24);
    QPushButton* printList = button(articles, w_.BitStampa, 8, 356, 90, 24);
    printList->setIcon(printerIcon());
    printList->setIconSize(QSize(20, 20));
    printList->setAccessibleName(QStringLiteral("Stampa artikala"));
    printList->setToolTip(QStringLiteral("Stampa artikala"));
    button(articles, w_.btnARead, 102, 356, 140, 24);
    button(articles, w_.BtnAWrite, 246, 356, 142, 24);

    QGroupBox* operators = groupBox(sheet, w_.gbOperators.name(), {}, 558, 2, 218, 384);
    bindGroupBox(operators, w_.gbOperators);
    std::vector<QLineEdit*> names;
    std::vector<QLineEdit*> passwords;
    // One row for each operator, 32 pixels apart, the last one being the administrator's. For i =
    // 0 the caption is "1.", y is 40 and the label is Label6; for i = 1 they are "2.", 72 and
    // Label7. The password array must be at least as long as the name array. Making the name
    // before the password lets Tab run along the row.
    for (size_t i = 0; i < w_.edtOp.size(); ++i) {
        const QString rowCaption =
            i + 1 < w_.edtOp.size() ? QString::number(i + 1) + u'.' : QStringLiteral("Admin");
        const int y = 40 + static_cast<int>(i) * 32;
        QLineEdit* opName =
            edit(operators, w_.edtOp[i], 44, y, 104, 22, QStringLiteral("Ime ") + rowCaption);
        QLineEdit* opPass = edit(operators, w_.edtOpass[i], 152, y, 58, 22,
                                 QStringLiteral("Lozinka ") + rowCaption);
        label(operators, QStringLiteral("Label%1").arg(6 + i), rowCaption, 8, y + 1, 34, 20,
              opName);
        names.push_back(opName);
        passwords.push_back(opPass);
    }
    // The column headings come after the loop because their buddies are the first row's fields.
    // front() needs at least one row.
    label(operators, QStringLiteral("lblOpName"), QStringLiteral("Ime"), 44, 20, 104, 18,
          names.front());
    label(operators, QStringLiteral("lblOpPassword"), QStringLiteral("Lozinka"), 152, 20, 58, 18,
          passwords.front());
    button(operators, w_.btnORead, 8, 340, 98, 28);
    button(operators, w_.btnOWrite, 112, 340, 98, 28);
}

// The repeated boxes are described by small tables whose entries refer to the state objects, so
// one loop lays out and binds each kind. The tables are local, but the references point into the
// form's state, which is what the bindings keep using.
void MainWindow::buildReadOutSheet(QWidget* sheet) {
    struct Range {
        const char* box;
        const char* title;
        Grid& grid;
        const char* fromLabel;
        EditLine& from;
        const char* toLabel;
        EditLine& to;
        Button& read;
        Button& save;
        int y;
    };
    const Range ranges[] = {
        {"gbBlockGet", "Dnevni izvestaji", w_.sgDnevni, "Label17", w_.BNum, "Label18", w_.BNumDo,
         w_.BtnBlockGet, w_.BtnBFSave, 2},
        {"gbTicketGet", "Istorija prodatih karata ", w_.sgKarte, "Label23", w_.TNum, "Label19",
         w_.TNumDo, w_.BtnTicketGet, w_.BtnTFSave, 196},
    };
    for (const Range& range : ranges) {
        // The box shows the title as written, while the grid's accessible name is trimmed:
        // "Istorija prodatih karata " loses its last blank there.
        const QString title = QString::fromUtf8(range.title);
        QGroupBox* box =
            groupBox(sheet, QString::fromLatin1(range.box), title, 4, range.y, 400, 190);
        grid(box, range.grid, 8, 20, 384, 128, title.trimmed());
        QLineEdit* from = edit(box, range.from, 56, 156, 56, 22, QStringLiteral("Broj od"));
        label(box, QString::fromLatin1(range.fromLabel), QStringLiteral("Broj od"), 8, 157, 46, 20,
              from);
        QLineEdit* to = edit(box, range.to, 138, 156, 56, 22, QStringLiteral("do"));
        label(box, QString::fromLatin1(range.toLabel), QStringLiteral("do"), 118, 157, 18, 20, to);
        button(box, range.read, 202, 154, 92, 26);
        button(box, range.save, 300, 154, 92, 26);
    }

    QGroupBox* conductor = groupBox(sheet, QStringLiteral("gbReadOperator"),
                                    QStringLiteral("Kondukteri"), 408, 2, 368, 112);
    QLineEdit* number = edit(conductor, w_.ONum, 72, 22, 60, 22, QStringLiteral("Broj"));
    label(conductor, QStringLiteral("Label37"), QStringLiteral("Broj"), 8, 23, 62, 20, number);
    button(conductor, w_.BtnReadOp, 200, 22, 160, 28);
    QLineEdit* qty = edit(conductor, w_.OQTY, 72, 50, 110, 22, QStringLiteral("Kolicina"));
    label(conductor, QStringLiteral("Label38"), QStringLiteral("Kolicina"), 8, 51, 62, 20, qty);
    button(conductor, w_.BtnClearOp, 200, 56, 160, 28);
    QLineEdit* total = edit(conductor, w_.OTTL, 72, 78, 110, 22, QStringLiteral("Uk.iznos"));
    label(conductor, QStringLiteral("Label39"), QStringLiteral("Uk.iznos"), 8, 79, 62, 20, total);

    QGroupBox* current =
        groupBox(sheet, QStringLiteral("gbGetCurent"),
                 QStringLiteral("Trenutno stanje dnevnog izvestaja"), 408, 118, 368, 268);
    struct Field {
        const char* label;
        const char* text;
        EditLine& edit;
    };
    const Field fields[] = {
        {"Label31", "Broj DI", w_.CB},
        {"Label32", "Br.karte u periodu", w_.CT},
        {"Label33", "Br.karte od pocetka", w_.CTL},
        {"Label34", "Broj poslenje karte", w_.CTEJ},
        {"Label22", "Ukupan iznos", w_.CTTL},
    };
    // Each field moves the next one down by 32: the rows stand at 26, 58, 90, 122 and 154, which
    // leaves room for the read button at 222.
    int y = 26;
    for (const Field& field : fields) {
        const QString text = QString::fromUtf8(field.text);
        QLineEdit* e = edit(current, field.edit, 126, y, 92, 22, text);
        label(current, QString::fromLatin1(field.label), text, 8, y + 1, 116, 20, e);
        y += 32;
    }

    struct Stamp {
        const char* box;
        const char* title;
        const char* dateLabel;
        EditLine& date;
        const char* timeLabel;
        EditLine& time;
        int y;
    };
    const Stamp stamps[] = {
        {"GroupBox1", "Nuliranje prometa", "Label35", w_.CDT, "Label36", w_.CTT, 18},
        {"GroupBox2", "Nuliranje artikala", "Label20", w_.CDA, "Label21", w_.CTA, 120},
    };
    for (const Stamp& stamp : stamps) {
        const QString title = QString::fromUtf8(stamp.title);
        QGroupBox* box =
            groupBox(current, QString::fromLatin1(stamp.box), title, 226, stamp.y, 134, 92);
        // Both boxes have a field called Datum and one called Vreme, so the box title is added to
        // the spoken name: "Datum (Nuliranje prometa)".
        QLineEdit* date =
            edit(box, stamp.date, 48, 24, 78, 22, QStringLiteral("Datum (") + title + u')');
        label(box, QString::fromLatin1(stamp.dateLabel), QStringLiteral("Datum"), 8, 25, 40, 20,
              date);
        QLineEdit* time =
            edit(box, stamp.time, 48, 56, 78, 22, QStringLiteral("Vreme (") + title + u')');
        label(box, QString::fromLatin1(stamp.timeLabel), QStringLiteral("Vreme"), 8, 57, 40, 20,
              time);
    }
    button(current, w_.BtnGetCurent, 8, 222, 210, 30);
}

void MainWindow::buildBottomStrip() {
    // Placed in the window's coordinates of the design, less the bands above.
    const int top = SheetsTop + SheetsHeight;
    // The line is made like any other edit line, so it has the full-text tip and a place in the
    // tab order even though it is read only. In the strip's own coordinates it stands at 542 - 499
    // = 43.
    QLineEdit* status =
        edit(bottom_, w_.edtStatus, 8, 542 - top, 560, 26, QStringLiteral("Status"));
    // Written by the program only.
    status->setReadOnly(true);
    // Font and colour are set after edit(), which has just applied the blue look and would
    // otherwise overwrite them.
    status->setFont(arialFont(true));
    useTextColour(status, QPalette::Button, Qt::red);

    QPushButton* cancel = button(bottom_, w_.BtnOtkaz, 712, 512 - top, 80, 24);

    auto* bar = new QProgressBar(bottom_);
    bar->setObjectName(w_.PBar.name());
    bar->setGeometry(576, 544 - top, 216, 22);
    bar->setTextVisible(false);
    bar->setAccessibleName(QStringLiteral("Napredak"));
    bindProgressBar(bar, w_.PBar, *renders_);
    // These may move left, so they stay in view in a window narrower than the design. The position
    // must be final before the call.
    anchorRight(cancel, true);
    anchorRight(bar, true);
    statusLine_ = status;
    progressBar_ = bar;
}

// Stores the distance from the design's right edge to the control's left edge, not the gap on its
// right. For the progress bar at x 576 that is Width - 576, and resizeEvent subtracts it from the
// actual width.
void MainWindow::anchorRight(QWidget* widget, bool mayMoveLeft) {
    rightAnchored_.push_back({widget, Width - widget->x(), mayMoveLeft});
}

void MainWindow::fillPortChooser(const QString& preselectedPort,
                                 const std::vector<PortEntry>& ports) {
    // Kept for later refreshes, so the preselected port stays first each time the list is opened.
    preselectedPort_ = preselectedPort;
    refreshPorts(ports);
    if (!w_.CBComPort.items().isEmpty()) {
        // The first entry is chosen, which is the preselected port when one was given. With no
        // port at all the choice is left empty.
        w_.CBComPort.userChoose(w_.CBComPort.items().front(), 0);
    }
}

// Names and descriptions are filled side by side, so an index means the same port in both. The
// first mention of a name wins: a preselected /dev/ttyUSB0 that the system also lists appears
// once, at the front.
void MainWindow::refreshPorts(const std::vector<PortEntry>& ports) {
    QStringList names;
    QStringList descriptions;
    if (!preselectedPort_.isEmpty()) {
        names << preselectedPort_;
        descriptions << QString();
    }
    for (const PortEntry& port : ports) {
        if (!names.contains(port.name)) {
            names << port.name;
            descriptions << port.description;
        }
    }
    // An unchanged list is left alone, so opening the chooser does not reset it. The chosen text
    // is read before setItems, which may disturb it. A typed name that is not in the list gets
    // index -1.
    if (names != w_.CBComPort.items()) {
        const QString chosen = w_.CBComPort.text();
        w_.CBComPort.setItems(names);
        // The chosen or typed name stays, wherever it now stands in the list.
        w_.CBComPort.userChoose(chosen, static_cast<int>(names.indexOf(chosen)));
    }
    // Done even when the names are the same, since a description may differ. Both sizes are
    // checked because the rows come from the binding and the descriptions from here.
    for (int i = 0; i < portChooser_->count() && i < descriptions.size(); ++i) {
        portChooser_->setItemData(i, descriptions[i], PortChooser::DescriptionRole);
        portChooser_->setItemData(i, descriptions[i], Qt::ToolTipRole);
    }
}

void MainWindow::addSheetKeys() {
    // From anywhere in the window, as from inside the sheets: Ctrl+Tab and Ctrl+PgDown go to
    // the next sheet, Ctrl+Shift+Tab and Ctrl+PgUp to the one before; not while the sheets
    // wait for a reply.
    const struct {
        QKeySequence keys;
        int step;
    } keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
    };
    // Qt reports Shift+Tab as Key_Backtab, so that is the key in the backward entry.
    for (const auto& key : keys) {
        auto* shortcut = new QShortcut(key.keys, this);
        const int step = key.step;
        connect(shortcut, &QShortcut::activated, this, [this, step] {
            if (page_->isEnabled() && page_->count() > 0) {
                // Adding the count keeps the sum from going negative, so the sheets go round: with
                // three, one step back from 0 gives (0 - 1 + 3) % 3 = 2, and one step on from 2
                // gives 6 % 3 = 0.
                page_->setCurrentIndex((page_->currentIndex() + step + page_->count()) %
                                       page_->count());
            }
        });
    }
}

void MainWindow::bindPage() {
    const QPointer<QTabWidget> tabs(page_);
    MainWindowState* w = &w_;
    // Shared by the immediate and the deferred callback, so the focus noted on disabling is still
    // there when the page is enabled later.
    auto focus = std::make_shared<FocusReturn>();
    // Enabling waits until the event at hand is done: a reply whose handler sends the next
    // request of a chain enables and disables the page again within one event, and
    // re-enabling hundreds of widgets for nothing would slow a 6000-exchange read. The button
    // that started a transfer gets the focus back at its end.
    const std::function<void()> enableLater = renders_->deferred([tabs, w, focus] {
        // The state is read again at this point: if the page was disabled once more before the
        // deferred call ran, it must stay disabled.
        if (tabs && w->page.enabled()) {
            tabs->setEnabled(true);
            focus->afterEnabling();
        }
    });
    auto render = [tabs, w, enableLater, focus] {
        if (!tabs) {
            return;
        }
        // Disabling takes effect at once, so no click can reach a page that waits for a reply.
        if (!w->page.enabled()) {
            // Asked of the widget, so a repeated change in the disabled state does not note the
            // focus a second time. A disabled widget loses the focus, which is why the calls stand
            // on both sides of setEnabled.
            if (tabs->isEnabled()) {
                focus->beforeDisabling(*tabs);
                tabs->setEnabled(false);
                focus->afterDisabling();
            }
        } else if (!tabs->isEnabled()) {
            enableLater();
        }
        if (tabs->currentIndex() != w->page.current()) {
            // Keeps a change made by the program from coming back through currentChanged into the
            // state. Only the tab widget's own signals are blocked; its tab bar still switches the
            // sheet.
            const QSignalBlocker block(tabs);
            tabs->setCurrentIndex(w->page.current());
        }
    };
    w_.page.changed.connect(render);
    render();
    // The sheets' captions, apart: the page changes twice an exchange, they hardly ever.
    Control* sheets[] = {&w_.TabCompany, &w_.tabTaxGroups, &w_.tabOperators};
    // The index stands for the tab, so this array must keep the order of the addTab calls in the
    // constructor.
    for (int i = 0; i < 3; ++i) {
        const Control* sheet = sheets[i];
        auto renderCaption = [tabs, sheet, i] {
            if (tabs && tabs->tabText(i) != sheet->caption()) {
                tabs->setTabText(i, sheet->caption());
                // Read without the blank the caption begins with.
                tabs->tabBar()->setAccessibleTabName(i, sheet->caption().trimmed());
            }
        };
        sheets[i]->changed.connect(renderCaption);
        renderCaption();
    }
    // The user's way in: the new index goes to the state, and if that announces a change, render
    // finds the index already equal and stops there.
    connect(page_, &QTabWidget::currentChanged, this,
            [w](int index) { w->page.setCurrent(index); });
}

bool MainWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        // The window is placed a second time, once, because the frame's size was not known in the
        // constructor. Later activations leave the window where the user has moved it.
        if (!placedFramed_) {
            placedFramed_ = true;
            placeOnScreen();
        }
        // The form runs its start-up steps on the first activation only.
        form_.FormActivate();
    }
    return QWidget::event(event);
}

void MainWindow::placeOnScreen() {
    // Without any screen the window keeps the design size set by the constructor.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    // The frame is known once the window manager has framed the window (by its first
    // activation); before that it counts as none.
    const QMargins frame(geometry().left() - frameGeometry().left(),
                         geometry().top() - frameGeometry().top(),
                         frameGeometry().right() - geometry().right(),
                         frameGeometry().bottom() - geometry().bottom());
    QRect placed = placeWithin(QSize(Width, Height), frame, screen->availableGeometry());
    if (placed.height() < Height) {
        // The sheets scroll up and down: they keep their whole width beside the scroll bar.
        const int bar = sheets_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, sheets_);
        // A window cut in height gets a vertical scroll bar, which would cover part of the sheets.
        // The place is therefore worked out again with a width larger by the bar, still within the
        // screen.
        placed = placeWithin(QSize(Width + bar, Height), frame, screen->availableGeometry());
    }
    setFixedSize(placed.size());
    // The rectangle is that of the window's contents, but move() places the frame, so the left and
    // top frame widths are taken off. With a 4-pixel left border, contents at x 100 need a move to
    // x 96.
    move(placed.topLeft() - QPoint(frame.left(), frame.top()));
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A window wider than the design (beside the sheets' scroll bar) keeps the close button,
    // the progress bar and the cancel button at its right edge; a narrower one keeps the
    // bottom strip's right-hand controls in view and the top strip as it is.
    for (const Anchor& anchor : rightAnchored_) {
        // In a window 16 pixels wider than the design the progress bar goes from 576 to 592. In
        // one 40 pixels narrower it goes to 536, while the close button stays at 700.
        const int x = width() - anchor.fromRight;
        anchor.widget->move(anchor.mayMoveLeft ? x : std::max(x, Width - anchor.fromRight),
                            anchor.widget->y());
    }
    // Uses the bar's new position, so it follows the loop. At the design width this gives 576 - 8
    // - 8 = 560, the width the line was built with; at 40 pixels less it gives 520.
    const int statusRight = progressBar_->x() - StatusGap;
    statusLine_->resize(std::max(StatusMinWidth, statusRight - statusLine_->x()),
                        statusLine_->height());
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Some platforms (offscreen, a bare X server) never activate the window.
    form_.FormActivate();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The form finishes its work before the window is gone. It cannot refuse: the event is
    // accepted whatever happens in that call, so closing from the button, the frame or a signal
    // ends the same way.
    form_.FormCloseQuery();
    event->accept();
}

}  // namespace tarvik
