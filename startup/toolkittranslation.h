#pragma once

// Qt's own strings (a scroll bar's menu, a message box's buttons) in the application's language, whatever
// the user's locale: the whole interface speaks one language. Where the translation is not installed, Qt's
// English stays.
void installToolkitTranslation(const char *language);
