// The peer of the window's start-up: a bare Qt window with one 3000-row table holding the
// article grid's default rows, from the start of the process to its first paint.
#include <QApplication>
#include <QHeaderView>
#include <QTableWidget>

#include "bench/first_paint.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QTableWidget table(3000, 6);
    table.setHorizontalHeaderLabels({QStringLiteral("Broj"), QStringLiteral("Naziv artikla"),
                                     QStringLiteral("Cena"), QStringLiteral("Stopa"),
                                     QStringLiteral("Prodato"), QStringLiteral("Iznos")});
    table.verticalHeader()->hide();
    const QString zeroPrice = QStringLiteral("0,00");
    const QString letter(QChar(0x0410));
    const QString zero = QStringLiteral("0");
    for (int r = 0; r < 3000; ++r) {
        table.setItem(r, 0, new QTableWidgetItem(QString::number(r + 1)));
        table.setItem(r, 1, new QTableWidgetItem(QString()));
        table.setItem(r, 2, new QTableWidgetItem(zeroPrice));
        table.setItem(r, 3, new QTableWidgetItem(letter));
        table.setItem(r, 4, new QTableWidgetItem(zero));
        table.setItem(r, 5, new QTableWidgetItem(zero));
    }
    table.resize(800, 594);
    const tarvik::bench::FirstPaintWatch watch(table, tarvik::bench::exitWhenDone());
    table.show();
    return app.exec();
}
