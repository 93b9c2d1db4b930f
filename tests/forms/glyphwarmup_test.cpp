#include "forms/captionlabel.h"
#include "forms/glyphwarmup.h"

#include <QTest>

#include <string>
#include <vector>

// The characters the warm-up draws beyond the lines it lays out: each character of the texts that no line
// holds, once, in the order first met, spaced, blanks left out; as read back through Qt's own UTF-8 decoder.
class GlyphWarmUpTest : public QObject
{
    Q_OBJECT

private slots:
    void charactersBeyondTheLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("ASCII") << "Massa = 1" << QStringList{"Raio = 2,5", "Massa = 10"};
        QTest::newRow("two-byte") << "Nome =" << QStringList{"Nome = Hidrogênio", "Hélio", "´Sódio"};
        QTest::newRow("three-byte") << "x" << QStringList{"Condutividade (10⁶/cm Ω)", "€ ⁰ ≈"};
        QTest::newRow("beyond the BMP") << "a" << QStringList{"a 𝐇 b", "𝐇"};
        QTest::newRow("all in the line") << "Período = 7" << QStringList{"Período", "= 7"};
        QTest::newRow("blanks only") << "a" << QStringList{"  a ", "\t"};
    }
    void charactersBeyondTheLines()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, texts);
        QWidget window;
        CaptionLabel label(QStringLiteral("Label1"), QStringLiteral("Label1"), QPoint(), &window);
        const std::vector<GlyphWarmUp::Line> lines{{&label, line}};
        std::vector<std::string> utf8;
        for (const QString &text : texts)
            utf8.push_back(text.toStdString());
        const std::vector<std::string_view> views(utf8.begin(), utf8.end());

        QString expected;
        QString met = line;
        for (const QString &text : texts)
            for (QChar c : text)
                if (!met.contains(c)) {
                    met += c;
                    if (!c.isSpace())
                        expected += c + QLatin1Char(' ');
                }
        QCOMPARE(GlyphWarmUp::charactersBeyond(lines, views), expected);
    }
};

QTEST_MAIN(GlyphWarmUpTest)
#include "glyphwarmup_test.moc"
