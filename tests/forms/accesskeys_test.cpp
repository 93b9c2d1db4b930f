/*
 * Table test of withAccessKeys: a row gives a list of captions and the same list with an ampersand
 * before the letter chosen in each, so both what may be chosen and how captions compete are
 * checked.
 */
#include "forms/accesskeys.h"

#include <QTest>

class AccessKeysTest : public QObject
{
    Q_OBJECT

private slots:
    void keys_data()
    {
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("menu bar") << QStringList{"Arquivo", "Elementos", "Ácidos", "Bases", "Propriedades TP"}
                                  << QStringList{"&Arquivo", "&Elementos", "Á&cidos", "&Bases", "&Propriedades TP"};
        QTest::newRow("no eligible character") << QStringList{"Áé ç", "x"} << QStringList{"Áé ç", "&x"};
        // The first two captions use up A and B, so "ab" and "ba" find both letters spent and come
        // back unmarked.
        QTest::newRow("all taken") << QStringList{"Abc", "Abd", "ab", "ba"} << QStringList{"&Abc", "A&bd", "ab", "ba"};
        QTest::newRow("small letters count as capitals")
            << QStringList{"arquivo", "Arquivo"} << QStringList{"&arquivo", "A&rquivo"};
        QTest::newRow("digits") << QStringList{"1a", "1b", "2"} << QStringList{"&1a", "1&b", "&2"};
        QTest::newRow("punctuation skipped") << QStringList{"(x)", "-"} << QStringList{"(&x)", "-"};
        // An ampersand in the text is doubled and the marker added: "&R" becomes "&&" then "&R".
        // In "R&D" the R is already taken, so D gets the mark.
        QTest::newRow("literal ampersand") << QStringList{"&R", "R&D"} << QStringList{"&&&R", "R&&&D"};
        QTest::newRow("empty caption") << QStringList{"", "A"} << QStringList{"", "&A"};
        QTest::newRow("no captions") << QStringList{} << QStringList{};
    }

    void keys()
    {
        QFETCH(QStringList, captions);
        QFETCH(QStringList, expected);
        QCOMPARE(withAccessKeys(captions), expected);
    }
};

QTEST_GUILESS_MAIN(AccessKeysTest)
#include "accesskeys_test.moc"
