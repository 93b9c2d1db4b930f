#include "forms/formfont.h"

#include <QFont>
#include <QStringList>

QFont formFont()
{
    // The fallback is named: left to the desktop's sans serif, the slots and the grid would take that
    // family's metrics.
    QFont font;
    font.setFamilies(QStringList{QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}
