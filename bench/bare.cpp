// The toolkit's minimum: one empty Qt window.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Form1"));
    window.move(192, 114);
    window.resize(547, 411);
    window.show();
    return app.exec();
}
