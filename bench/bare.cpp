// The toolkit's minimum: one empty Qt window.
//   bench-bare X Y WIDTH HEIGHT: its outer position and inside size, those of the program's own window.
#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: bench-bare X Y WIDTH HEIGHT\n");
        return 2;
    }
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Form1"));
    window.move(std::atoi(argv[1]), std::atoi(argv[2]));
    window.resize(std::atoi(argv[3]), std::atoi(argv[4]));
    window.show();
    return app.exec();
}
