#include "forms/formaccessibility.h"

#include "forms/form.h"

#include <QAccessibleWidget>

namespace {

// A screen reader reads out the texts of a dialog that opens or comes to the front, which it does not for
// a frame: a secondary form with no control to take the focus would otherwise be heard only by its title.
QAccessibleInterface *formAsWindow(const QString &, QObject *object)
{
    if (auto *form = qobject_cast<Form *>(object))
        return new QAccessibleWidget(form, form->inTaskbar() ? QAccessible::Window : QAccessible::Dialog);
    return nullptr;
}

} // namespace

void exposeFormsAsWindows()
{
    static const bool installed = [] {
        QAccessible::installFactory(formAsWindow);
        return true;
    }();
    (void)installed;
}
