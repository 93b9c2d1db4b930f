#include "formsapplication.h"

#include "desktopwindow.h"
#include "form.h"
#include "iconresource.h"
#include "platformchoice.h"
#include "startupmessages.h"
#include "terminationsignals.h"

#include <QFile>
#include <QIcon>
#include <QMessageBox>
#include <QEvent>

#include <exception>

namespace {

// Qt reads its own options (-platform, -style, -stylesheet, -session, ...) from argv; it gets none.
int argumentCount = 1;
char programName[] = "tabela-periodica";
char *programArguments[] = {programName, nullptr};

StartupMessages *startupMessages = nullptr;

// Runs before QApplication connects to the display: its messages are held until it has.
int &holdingStartupMessages()
{
    preferPlatformForPositions();
    static StartupMessages messages;
    startupMessages = &messages;
    return argumentCount;
}

QIcon mainIcon()
{
    QFile file(QStringLiteral(":/MAINICON.ico"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QImage image = readIcon4Bit(file.readAll());
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

} // namespace

FormsApplication::FormsApplication()
    : QApplication(holdingStartupMessages(), programArguments), title_(programFileTitle()),
      terminationSignals_(new TerminationSignals(this))
{
    startupMessages->release();
    DesktopWindow::requestFrameExtents(); // answered while the forms are built
    setQuitOnLastWindowClosed(false); // only closing the main form ends the program
    setWindowIcon(mainIcon());
    connect(terminationSignals_, &TerminationSignals::received, this, &FormsApplication::Terminate);
}

FormsApplication::~FormsApplication()
{
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it)
        delete *it;
}

void FormsApplication::adopt(Form *form)
{
    forms_.push_back(form);
    form->installEventFilter(this);
    if (mainForm_)
        return;
    mainForm_ = form;
    form->setWindowIconText(title_); // the taskbar entry is the application's
    form->winId();
}

int FormsApplication::Run()
{
    terminationSignals_->install();
    if (mainForm_)
        mainForm_->show();
    const int status = exec();
    for (Form *form : forms_)
        form->hide();
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it)
        delete *it;
    forms_.clear();
    mainForm_ = nullptr;
    return status;
}

void FormsApplication::Terminate()
{
    exit(0);
}

bool FormsApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        showError(QString::fromUtf8(error.what()));
    } catch (...) {
        showError(QStringLiteral("Erro desconhecido."));
    }
    return false;
}

void FormsApplication::showError(const QString &message)
{
    QMessageBox box(QMessageBox::Critical, title_, message, QMessageBox::Ok, activeWindow());
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.exec();
}

bool FormsApplication::event(QEvent *event)
{
    // The session manager's end of session arrives as a quit request.
    if (event->type() == QEvent::Quit) {
        Terminate();
        return true;
    }
    return QApplication::event(event);
}

bool FormsApplication::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mainForm_) {
        if (event->type() == QEvent::Close) {
            event->ignore(); // the main form is not hidden: the program ends
            Terminate();
            return true;
        }
        if (event->type() == QEvent::WindowStateChange)
            followMainFormState();
    } else if (event->type() == QEvent::Hide && mainForm_) {
        // A hidden form hands the activation on to the main form, as the window manager may not.
        auto *form = static_cast<QWidget *>(watched);
        if (form->isActiveWindow() && mainForm_->isVisible() && !mainForm_->isMinimized())
            mainForm_->activateWindow();
    }
    return QApplication::eventFilter(watched, event);
}

// Minimising the main form minimises the application: the other forms go and come back with it.
void FormsApplication::followMainFormState()
{
    if (mainForm_->isMinimized()) {
        for (Form *form : forms_)
            if (form != mainForm_ && form->isVisible()) {
                hiddenWithMainForm_.push_back(form);
                form->hide();
            }
    } else {
        for (Form *form : hiddenWithMainForm_)
            form->show();
        hiddenWithMainForm_.clear();
    }
}
