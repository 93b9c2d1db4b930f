/*
 * Marks menu captions with keyboard access keys in one pass, in which a set of the keys already
 * taken makes earlier captions win over later ones.
 */
#include "forms/accesskeys.h"

#include <QSet>

namespace {

QChar eligibleKey(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 'a' && u <= 'z')
        return QChar(char16_t(u - 'a' + 'A'));
    if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
        return c;
    return {};
}

} // namespace

QStringList withAccessKeys(const QStringList &captions)
{
    QSet<QChar> taken;
    QStringList result;
    result.reserve(captions.size());
    // "Gold" then "Gallium" gives "&Gold" and "G&allium", since G is taken; a caption with no free
    // character stays unmarked.
    for (const QString &caption : captions) {
        QString marked;
        bool keyGiven = false;
        for (QChar c : caption) {
            if (!keyGiven) {
                const QChar key = eligibleKey(c);
                if (!key.isNull() && !taken.contains(key)) {
                    taken.insert(key);
                    marked += u'&';
                    keyGiven = true;
                }
            }
            marked += c;
            if (c == u'&')
                marked += u'&';
        }
        result << marked;
    }
    return result;
}
