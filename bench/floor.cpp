// The floor: the same kind of program with no logic. A main window with a five-item menu bar and a scroll
// area of 109 push buttons of 30x30 at fixed positions, and a hidden second window of fifteen labels.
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
    auto *area = new QScrollArea;
    auto *canvas = new QWidget;
    canvas->setMinimumSize(540, 360);
    for (int i = 0; i < 109; ++i) {
        auto *button = new QPushButton(QStringLiteral("Ab"), canvas);
        button->setGeometry(30 * (i % 18), 50 + 30 * (i / 18), 30, 30);
    }
    area->setWidget(canvas);
    main.setCentralWidget(area);
    main.move(192, 114);
    main.resize(547, 411);

    QWidget second;
    second.setWindowTitle(QStringLiteral("Form2"));
    for (int i = 0; i < 15; ++i)
        (new QLabel(QStringLiteral("Label1"), &second))->move(0, 1 + 22 * i);

    main.show();
    return app.exec();
}
