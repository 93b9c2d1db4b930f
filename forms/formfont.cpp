#include "forms/formfont.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace {

// A family the font database does not hold costs a fontconfig fallback search at its first use (2.5 M
// instructions before the first paint), though the named fallback is there: it is left out then.
QStringList formFamilies()
{
    const QString first = QStringLiteral("MS Sans Serif");
    const QString fallback = QStringLiteral("DejaVu Sans");
    if (QFontDatabase::families().contains(first, Qt::CaseInsensitive))
        return {first, fallback};
    return {fallback};
}

} // namespace

QFont formFont()
{
    // The fallback is named: left to the desktop's sans serif, the slots and the grid would take that
    // family's metrics.
    static const QStringList families = formFamilies();
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}
