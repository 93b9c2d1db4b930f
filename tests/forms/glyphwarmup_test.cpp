#include "forms/captionlabel.h"
#include "forms/glyphwarmup.h"

#include <QTest>

#include <algorithm>
#include <vector>

// The characters the warm-up draws beyond the lines it lays out: each character of the texts that no line
// holds, once, in the order first met, spaced, blanks left out; one beyond the basic plane whole.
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
        std::vector<char32_t> characters; // as the catalogue gives them: each once, in the order first met
        for (const QString &text : texts)
            for (const char32_t c : text.toUcs4())
                if (std::find(characters.begin(), characters.end(), c) == characters.end())
                    characters.push_back(c);

        QString expected;
        const QList<uint> inLine = line.toUcs4(); // Qt 6.4 gives code points as uint
        for (const char32_t c : characters)
            if (!inLine.contains(uint(c)) && !QChar::isSpace(c))
                expected += QString::fromUcs4(&c, 1) + QLatin1Char(' ');
        QCOMPARE(GlyphWarmUp::charactersBeyond(lines, characters), expected);
    }
};

QTEST_MAIN(GlyphWarmUpTest)
#include "glyphwarmup_test.moc"
