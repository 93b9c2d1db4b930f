#include "forms/form.h"
#include "forms/formsapplication.h"
#include "tests/support/forms.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <stdexcept>

namespace {

// A handler that throws, made only here: nothing in the program throws from an event handler.
class ThrowingButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    void mousePressEvent(QMouseEvent *) override { throw std::runtime_error("o elemento falhou"); }
};

} // namespace

// Its own executable: Qt's libraries are built without unwind cleanup, so the throw leaks the event's
// frames inside Qt, which the sanitizer build is told to accept for this test alone.
class ErrorBoxTest : public QObject
{
    Q_OBJECT

private slots:
    void escapedExceptionIsShownAndTheLoopGoesOn();
};

void ErrorBoxTest::escapedExceptionIsShownAndTheLoopGoesOn()
{
    PlainForm *main = nullptr;
    app()->CreateForm(main);
    auto *throwing = new ThrowingButton(QStringLiteral("x"), main->client());
    auto *plain = new QPushButton(QStringLiteral("y"), main->client());
    plain->move(50, 0);
    int plainClicks = 0;
    connect(plain, &QPushButton::clicked, [&] { ++plainClicks; });

    QString boxTitle, boxText;
    QTimer::singleShot(0, main, [&] {
        // The box runs its own loop; read and dismiss it from inside.
        QTimer::singleShot(50, main, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                boxTitle = box->windowTitle();
                boxText = box->text();
                box->accept();
            }
        });
        QTest::mouseClick(throwing, Qt::LeftButton);
        QTest::mouseClick(plain, Qt::LeftButton);
        main->close();
    });
    QCOMPARE(runBounded(), std::optional(0));
    QCOMPARE(boxTitle, app()->title());
    QCOMPARE(boxText, QStringLiteral("o elemento falhou"));
    QCOMPARE(plainClicks, 1);
}

int main(int argc, char **argv)
{
    FormsApplication::prepareProcess(TestIdentity);
    FormsApplication application(TestIdentity);
    ErrorBoxTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "errorbox_test.moc"
