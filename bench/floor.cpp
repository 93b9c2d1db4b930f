// The floor: the same windows with no logic. A main window with a five-item menu bar and a scroll area
// of 109 push buttons of 30x30 captioned with the element symbols, and a second window of fifteen
// labels that a click shows.
#include "catalogue/elementtable.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow main;
    main.setWindowTitle(QStringLiteral("Form1"));
    for (const char *item : {"Arquivo", "Elementos", "Ácidos", "Bases", "Propriedades TP"})
        main.menuBar()->addAction(QString::fromUtf8(item));

    QWidget second;
    second.setWindowTitle(QStringLiteral("Form2"));
    second.move(194, 142);
    second.resize(542, 352);
    for (int i = 0; i < 15; ++i)
        (new QLabel(QStringLiteral("Label1"), &second))->move(0, 1 + 22 * i);

    auto *area = new QScrollArea;
    auto *canvas = new QWidget;
    canvas->setMinimumSize(540, 360);
    int i = 0;
    for (const ElementEntry &entry : ElementTable) {
        auto *button = new QPushButton(QString::fromUtf8(entry.Symbol), canvas);
        button->setGeometry(30 * (i % 18), 50 + 30 * (i / 18), 30, 30);
        QObject::connect(button, &QPushButton::clicked, &second, &QWidget::show);
        ++i;
    }
    area->setWidget(canvas);
    main.setCentralWidget(area);
    main.move(192, 114);
    main.resize(547, 411);

    main.show();
    return app.exec();
}
