// The floor: the same windows with no logic of their own. A main window with a five-item menu bar and a
// scroll area of 109 push buttons captioned with the element symbols, in the program's grid, and a second
// window of fifteen plain labels that a click shows and fills with the element's lines.
//   bench-floor X Y WIDTH HEIGHT: the main window's outer position and inside size, as the program's own
//   window has them on this desktop (bench.py reads them).
#include "catalogue/elementtable.h"
#include "ui/elementgrid.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: bench-floor X Y WIDTH HEIGHT\n");
        return 2;
    }
    QApplication app(argc, argv);
    QMainWindow main;
    main.setWindowTitle(QStringLiteral("Form1"));
    for (const char *item : {"Arquivo", "Elementos", "Ácidos", "Bases", "Propriedades TP"})
        main.menuBar()->addAction(QString::fromUtf8(item));

    QWidget second;
    second.setWindowTitle(QStringLiteral("Form2"));
    second.move(194, 142);
    second.resize(542, 352);
    std::vector<QLabel *> labels;
    for (int i = 0; i < DetailLines::Count; ++i) {
        labels.push_back(new QLabel(QStringLiteral("Label1"), &second));
        labels.back()->move(0, 1 + 22 * i);
    }

    auto *area = new QScrollArea;
    auto *canvas = new QWidget;
    QRect extent;
    for (const ElementEntry &entry : ElementTable) {
        auto *button = new QPushButton(QString::fromUtf8(entry.Symbol), canvas);
        button->setGeometry(ElementGrid::cellOf(entry.Number));
        extent |= button->geometry();
        QObject::connect(button, &QPushButton::clicked, &second, [&second, &labels, &entry] {
            second.show();
            for (int line = 1; line <= DetailLines::Count; ++line) {
                labels[std::size_t(line - 1)]->setText(QString::fromUtf8(entry.Lines[line]));
                labels[std::size_t(line - 1)]->adjustSize();
            }
        });
    }
    canvas->setMinimumSize(extent.right() + 1, extent.bottom() + 1);
    area->setWidget(canvas);
    main.setCentralWidget(area);
    main.move(std::atoi(argv[1]), std::atoi(argv[2]));
    main.resize(std::atoi(argv[3]), std::atoi(argv[4]));

    main.show();
    return app.exec();
}
