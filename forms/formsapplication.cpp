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
#include <chrono>
#include <csignal>
#include <exception>
#include <memory>
#include <string>
#include <utility>

namespace {

// Qt reads its own options (-platform, -style, -stylesheet, -session, ...) from argv; it gets none.
int argumentCount = 1;

RestorePolicy::FormId idOf(const QObject *form)
{
    return reinterpret_cast<RestorePolicy::FormId>(form);
}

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
      title_(programFileTitle(identity)), terminationSignals_(new TerminationSignals(this)),
      restoreTimers_(this, [this](RestorePolicy::Timer timer) {
          if (restorePolicy_)
              carryOut(restorePolicy_->timerExpired(policyNow(), timer));
      })
{
    StartupMessages::release();
    screenDrawable_ = requireDrawableScreen(identity_);
    windowSystem_ = WindowSystem::create(this);
    windowSystem_->requestFrameExtents(); // answered while the forms are built
    skipFrozenAccessibilityBus(identity_,
                               windowSystem_->accessibilityBusAddress()); // before the first widget starts the bridge
    setQuitOnLastWindowClosed(false);                                     // only closing the main form ends the program
    useFormStyle();
    setWindowIcon(windowIconFrom(identity_.iconResource));
    installToolkitTranslation(identity_.language);
    connect(terminationSignals_, &TerminationSignals::received, this, &FormsApplication::Terminate);
}

FormsApplication::~FormsApplication()
{
    destroyForms();
}

WindowSystem &FormsApplication::windowSystem()
{
    return WindowSystem::of(QCoreApplication::instance());
}

// The last made goes first; its reference names no form from the moment it starts to go.
void FormsApplication::destroyForms()
{
    mainForm_ = nullptr;
    restorePolicy_.reset();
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
    restorePolicy_.emplace(idOf(form));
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
    if (event->type() == QEvent::WindowActivate && restorePolicy_)
        carryOut(restorePolicy_->activated(policyNow(), idOf(watched)));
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
// form that was active is active again, its focus where it was, once the others are mapped as any window
// shown now (docs/window-managers.md).
void FormsApplication::followMainFormState()
{
    if (!mainForm_->isMinimized()) {
        carryOut(restorePolicy_->mainFormRestored(policyNow()));
        return;
    }
    std::vector<RestorePolicy::FormId> shown;
    for (Form *form : forms_)
        if (form->isVisible())
            shown.push_back(idOf(form));
    carryOut(restorePolicy_->mainFormMinimised(policyNow(), shown));
}

Form *FormsApplication::formWith(RestorePolicy::FormId id) const
{
    const auto form = std::find_if(forms_.begin(), forms_.end(), [id](const Form *f) { return idOf(f) == id; });
    return form == forms_.end() ? nullptr : *form;
}

void FormsApplication::carryOut(const RestorePolicy::Requests &requests)
{
    using Kind = RestorePolicy::Request::Kind;
    for (const RestorePolicy::Request &request : requests) {
        Form *form = formWith(request.form);
        switch (request.kind) {
        case Kind::Hide:
            if (form)
                form->hide();
            break;
        case Kind::MapRestored:
            if (!form)
                break;
            windowSystem().whenMapped(form, [this, form, batch = request.batch] {
                QMetaObject::invokeMethod(
                    form,
                    [this, batch] {
                        if (restorePolicy_)
                            carryOut(restorePolicy_->restoredMapped(policyNow(), batch));
                    },
                    Qt::QueuedConnection);
            });
            form->show();
            break;
        case Kind::Activate:
            if (form)
                form->Show();
            break;
        case Kind::ActivateIfShown:
            if (form)
                QMetaObject::invokeMethod(
                    form,
                    [form] {
                        if (form->isVisible())
                            form->Show();
                    },
                    Qt::QueuedConnection);
            break;
        case Kind::CheckActivation:
            carryOut(restorePolicy_->activationChecked(policyNow(), request.form,
                                                       form && mainForm_ && form->isActiveWindow()
                                                           && !mainForm_->isMinimized()
                                                           && windowSystem().isOnScreen(mainForm_)));
            break;
        case Kind::StartTimer:
            restoreTimers_.start(request.timer, request.duration);
            break;
        case Kind::StopTimer:
            restoreTimers_.stop(request.timer);
            break;
        }
    }
}
