#include "forms/formsapplication.h"

#include "forms/form.h"
#include "forms/formstyle.h"
#include "startup/accessibilitybusprobe.h"
#include "startup/iconresource.h"
#include "startup/inputmethodprobe.h"
#include "startup/platformchoice.h"
#include "startup/resourcelimits.h"
#include "startup/screendrawing.h"
#include "startup/sessionbusprobe.h"
#include "startup/standarddescriptors.h"
#include "startup/startupmessages.h"
#include "startup/terminationsignals.h"
#include "startup/toolkittranslation.h"
#include "windowsystem/windowsystem.h"

#include <QEvent>
#include <QFile>
#include <QIcon>
#include <QMessageBox>
#include <QWindow>

#include <algorithm>
#include <csignal>
#include <exception>
#include <memory>
#include <string>
#include <utility>

namespace {

// Qt reads its own options (-platform, -style, -stylesheet, -session, ...) from argv; it gets none.
int argumentCount = 1;

char **argumentsNaming(const char *program)
{
    static std::string name;
    static char *arguments[] = {nullptr, nullptr};
    name = program;
    arguments[0] = name.data();
    return arguments;
}

QIcon windowIconFrom(const char *resource)
{
    QFile file(QString::fromUtf8(resource));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QImage image = readIcon4Bit(file.readAll());
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

} // namespace

void FormsApplication::prepareProcess(const ApplicationIdentity &identity)
{
    openClosedStandardDescriptors();
    requireResourceLimits(identity);
    TerminationSignals::catchEarly(identity.cannotCatchSignalsMessage);
    std::signal(SIGPIPE, SIG_IGN); // stderr into a closed pipe: the write fails, the program goes on
    preferPlatformForPositions();
    skipSilentSessionBus(identity);
    skipSilentInputMethod(identity);
    StartupMessages::hold(identity);
}

FormsApplication::FormsApplication(const ApplicationIdentity &identity)
    : QApplication(argumentCount, argumentsNaming(identity.programName)), identity_(identity),
      title_(programFileTitle(identity)), terminationSignals_(new TerminationSignals(this))
{
    StartupMessages::release();
    screenDrawable_ = requireDrawableScreen(identity_);
    WindowManager::requestFrameExtents(); // answered while the forms are built
    skipFrozenAccessibilityBus(identity_,
                               WindowManager::accessibilityBusAddress()); // before the first widget starts the bridge
    setQuitOnLastWindowClosed(false);                                     // only closing the main form ends the program
    useFormStyle();
    setWindowIcon(windowIconFrom(identity_.iconResource));
    installToolkitTranslation(identity_.language);
    connect(terminationSignals_, &TerminationSignals::received, this, &FormsApplication::Terminate);
    // Some window managers hand the activation to another form as they minimise the main form, before
    // they take the main form away (at once, or later on a loaded machine): no user's choice stands so
    // briefly.
    activationStanding_.setSingleShot(true);
    activationStanding_.setInterval(300);
    connect(&activationStanding_, &QTimer::timeout, this, &FormsApplication::countActivation);
    restoreSettling_.setSingleShot(true);
    restoreSettling_.setInterval(100); // seen within 5 ms; sooner than a user's click
}

void FormsApplication::countActivation()
{
    if (activating_ && mainForm_ && activating_->isActiveWindow() && !mainForm_->isMinimized()
        && WindowManager::isOnScreen(mainForm_))
        activeForm_ = activating_;
    activating_ = nullptr;
}

FormsApplication::~FormsApplication()
{
    destroyForms();
}

// The last made goes first; its reference names no form from the moment it starts to go.
void FormsApplication::destroyForms()
{
    mainForm_ = nullptr;
    hiddenWithMainForm_.clear();
    while (!forms_.empty()) {
        clearReferences_.back()();
        clearReferences_.pop_back();
        delete forms_.back();
        forms_.pop_back();
    }
}

void FormsApplication::adopt(Form *form, std::function<void()> clearReference)
{
    forms_.push_back(form);
    clearReferences_.push_back(std::move(clearReference));
    form->installEventFilter(this);
    if (mainForm_) {
        form->setTaskbarEntryOwner(mainForm_);
        return;
    }
    mainForm_ = form;
    form->setWindowIconText(title_); // the taskbar entry is the application's
    form->winId();
    form->windowHandle()->installEventFilter(this); // for its first exposure
}

// The native windows of the forms not yet shown, made once the main form is first painted: a form's first
// Show then only maps its window. Unmapped, nothing of them is seen.
void FormsApplication::makeNativeWindows()
{
    for (Form *form : forms_)
        form->winId();
}

int FormsApplication::Run()
{
    if (!screenDrawable_)
        return 1;
    terminationSignals_->install();
    if (mainForm_)
        mainForm_->show();
    const int status = exec();
    for (Form *form : forms_)
        form->hide();
    destroyForms();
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
        showError(QString::fromUtf8(identity_.unknownErrorMessage));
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
    if (mainForm_ && watched == mainForm_->windowHandle()) {
        // Posted, so that it runs once the exposure has been painted.
        if (event->type() == QEvent::Expose && !nativeWindowsMade_) {
            nativeWindowsMade_ = true;
            QMetaObject::invokeMethod(this, &FormsApplication::makeNativeWindows, Qt::QueuedConnection);
        }
        return QApplication::eventFilter(watched, event);
    }
    if (event->type() == QEvent::WindowActivate) {
        // A manager may focus a form the program has just mapped again, right after the activation asked
        // for as the program came back (seen on a loaded machine): asked once more.
        if (restoreSettling_.isActive() && restoredActive_ && watched != restoredActive_ && watched != mainForm_) {
            restoreSettling_.stop();
            Form *form = restoredActive_;
            QMetaObject::invokeMethod(
                form,
                [form] {
                    if (form->isVisible())
                        form->Show();
                },
                Qt::QueuedConnection);
        }
        if (watched == mainForm_) {
            activeForm_ = mainForm_;
        } else {
            activating_ = static_cast<Form *>(watched);
            activationStanding_.start();
        }
    }
    if (watched == mainForm_) {
        if (event->type() == QEvent::Close) {
            event->ignore(); // the main form is not hidden: the program ends
            Terminate();
            return true;
        }
        if (event->type() == QEvent::WindowStateChange)
            followMainFormState();
    } else if (event->type() == QEvent::Close && event->spontaneous()) {
        // The user's close (through the window manager) only hides: Qt would destroy the native window of
        // a form whose close it accepts, and the window manager would forget where a maximised form goes
        // back to.
        event->ignore();
        static_cast<QWidget *>(watched)->hide();
        return true;
    }
    return QApplication::eventFilter(watched, event);
}

// Minimising the main form minimises the application: the other forms go and come back with it, and the
// form that was active is active again, its focus where it was, once the others are mapped. They are mapped
// as any window shown now, with the restore's time as their user time: one mapped with 0, not to be
// activated, overlapping the active window, is marked by most managers as demanding attention until it is
// used (docs/window-managers.md).
void FormsApplication::followMainFormState()
{
    if (mainForm_->isMinimized()) {
        activationStanding_.stop();
        activating_ = nullptr;
        restoreSettling_.stop();
        if (hiddenWithMainForm_.empty())
            activeWhenMinimised_ = activeForm_;
        for (Form *form : forms_)
            if (form != mainForm_ && form->isVisible()) {
                hiddenWithMainForm_.push_back(form);
                form->hide();
            }
        return;
    }
    const QPointer<Form> active = activeWhenMinimised_ ? activeWhenMinimised_.data() : mainForm_;
    activeWhenMinimised_ = nullptr;
    const std::vector<Form *> restored = std::exchange(hiddenWithMainForm_, {});
    auto pending = std::make_shared<std::size_t>(0);
    const auto activateWhenAllMapped = [this, active, pending] {
        if (*pending > 0 && --*pending == 0 && active)
            activateRestored(active);
    };
    for (Form *form : restored)
        if (form != active) {
            ++*pending;
            WindowManager::whenMapped(form, [form, activateWhenAllMapped] {
                QMetaObject::invokeMethod(form, activateWhenAllMapped, Qt::QueuedConnection);
            });
            form->show();
        }
    if (active && (active == mainForm_ || std::find(restored.begin(), restored.end(), active) != restored.end()))
        activateRestored(active);
}

void FormsApplication::activateRestored(Form *form)
{
    form->Show();
    restoredActive_ = form;
    restoreSettling_.start();
}
