#pragma once

#include "forms/policytimers.h"
#include "startup/applicationidentity.h"
#include "windowpolicy/restorepolicy.h"

#include <QApplication>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Form;
class TerminationSignals;
class WindowSystem;

// The application object: owns the forms, makes the first one created the main form, runs the event loop
// and shows what an event handler throws in an error box captioned with the program's title.
// Qt's command-line options are never seen: the program takes nothing from its command line.
class FormsApplication : public QApplication
{
    Q_OBJECT

public:
    // What must happen before the application object exists: closed standard descriptors opened on
    // /dev/null, a start refused when the resource limits are too low for it, the termination signals
    // caught, the platform to ask for, a silent session bus and a silent input method left out, and Qt's
    // messages held while it connects to the display. Call first thing in main.
    static void prepareProcess(const ApplicationIdentity &identity);

    explicit FormsApplication(const ApplicationIdentity &identity);
    ~FormsApplication() override;

    void Initialize() {}

    // Constructs a form and stores it in reference, which is set to null again before the form is destroyed
    // (so it must outlive the form); the first becomes the main form, its native window made at once (still
    // hidden); the others' are made once the main form is first painted.
    template <class T> void CreateForm(T *&reference)
    {
        reference = nullptr;
        reference = new T;
        reference->applyOuterSize();
        adopt(reference, [&reference] { reference = nullptr; });
    }

    // Shows the main form and runs the event loop; then hides and destroys every form. Returns the exit status:
    // 1 at once, shown nothing, on a screen Qt cannot draw on.
    int Run();
    // Asks the event loop to end.
    void Terminate();

    QString title() const { return title_; }
    Form *mainForm() const { return mainForm_; }

    // The window system the forms ask for what Qt does not give: this application object's, made before the
    // first form; under another application object (a test's), the portable one.
    static WindowSystem &windowSystem();

    bool notify(QObject *receiver, QEvent *event) override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void adopt(Form *form, std::function<void()> clearReference);
    void makeNativeWindows();
    void destroyForms();
    void showError(const QString &message);
    void followMainFormState();
    void carryOut(const RestorePolicy::Requests &requests);
    Form *formWith(RestorePolicy::FormId id) const;

    ApplicationIdentity identity_;
    QString title_;
    TerminationSignals *terminationSignals_;
    std::unique_ptr<WindowSystem> windowSystem_;
    Form *mainForm_ = nullptr;
    std::vector<Form *> forms_;
    std::vector<std::function<void()>> clearReferences_; // one per form, in the same order
    bool screenDrawable_ = true;
    bool nativeWindowsMade_ = false;
    std::optional<RestorePolicy> restorePolicy_; // once there is a main form
    PolicyTimers<RestorePolicy::Timer> restoreTimers_;
};
