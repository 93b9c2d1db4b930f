/*
 * Registers, once per process, an accessibility factory that answers for Form objects and returns
 * null for anything else, which leaves those to other factories.
 */
#include "forms/formaccessibility.h"

#include "forms/form.h"

#include <QAccessibleWidget>

namespace {

QAccessibleInterface *formAsFrame(const QString &, QObject *object)
{
    if (auto *form = qobject_cast<Form *>(object))
        return new QAccessibleWidget(form, QAccessible::Window);
    return nullptr;
}

} // namespace

void exposeFormsAsFrames()
{
    static const bool installed = [] {
        QAccessible::installFactory(formAsFrame);
        return true;
    }();
    (void)installed;
}
