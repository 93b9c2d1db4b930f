#pragma once

// The elements' numbers, symbols and names as tests/catalogue/elements.txt writes them, apart from the
// catalogue; a suite that reads it carries the file as the resource :/elements.txt.

#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QString>

struct WrittenElement
{
    int number = 0;
    QString symbol;
    QString name; // empty where the table gives none
    int like = 0; // the entry written out in full whose other lines this one has
};

inline QList<WrittenElement> writtenElements()
{
    QFile file(QStringLiteral(":/elements.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QList<WrittenElement> elements;
    const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QStringList fields = line.split(blanks, Qt::SkipEmptyParts);
        if (fields.isEmpty() || fields.first().startsWith(u'#'))
            continue;
        if (fields.size() != 4)
            return {}; // a malformed row fails the suites that count the rows
        elements.append({fields[0].toInt(), fields[1], fields[2] == u'-' ? QString() : fields[2], fields[3].toInt()});
    }
    return elements;
}
