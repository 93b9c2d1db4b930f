/*
 * Holds the element table to its expected text, byte encoding, order and range errors. Two sources
 * supply what is expected: the entries written out in a JSON resource, and a list that gives each
 * element's name and symbol and the written-out entry it resembles. The _data functions turn these
 * into rows of number, line and text, and one comparison body serves three of the tests. Other
 * tests walk the table directly for rules that hold across entries. Elements count from 1 to 109
 * and detail lines from 1 to 15.
 */
#include "catalogue/elementtable.h"
#include "tests/support/texts.h"
#include "tests/support/writtenelements.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTest>

#include <stdexcept>

namespace {

// The lines of the entries written out in full, as the catalogue must hold them; the desktop suite reads
// the same file.
QMap<int, QStringList> writtenOutEntries()
{
    QFile file(QStringLiteral(":/expected_lines.json"));
    // An unopened resource gives an empty map, which fullEntries_data() reports as a failure
    // instead of running with no rows.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QMap<int, QStringList> entries;
    const QJsonObject numbers = QJsonDocument::fromJson(file.readAll()).object();
    for (auto entry = numbers.begin(); entry != numbers.end(); ++entry) {
        QStringList lines;
        for (const QJsonValue &line : entry.value().toArray())
            lines << line.toString();
        // The JSON keys are element numbers as text. A key that is no number becomes 0, and a
        // later entry with the same number replaces the earlier one.
        entries.insert(entry.key().toInt(), lines);
    }
    return entries;
}

// Characters of Windows-1252 between 0x80 and 0x9F, by their Unicode code points.
const QString Cp1252Extras = QStringLiteral("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ");

bool inWindows1252(QChar c)
{
    // Control characters are refused, 0x7F and the code points 0x80 to 0x9F among them. What
    // Windows-1252 keeps in that byte range has other code points, such as U+20AC for the euro
    // sign, so those are looked up in the list.
    const char16_t u = c.unicode();
    return (u >= 0x20 && u < 0x7F) || (u >= 0xA0 && u <= 0xFF) || Cp1252Extras.contains(c);
}

} // namespace

class CatalogueTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs each slot once per row of the _data slot of the same name, so the two names
    // must stay paired.
    void fullEntries_data();
    void fullEntries();
    void everyEntry_data();
    void everyEntry();
    void symbols_data();
    void symbols();
    void ruleBoundaries_data();
    void ruleBoundaries();
    void lengths_data();
    void lengths();
    void everyLineIsDisplayable();
    void charactersAreThoseOfTheLines();
    void namedEntriesCarrySymbolAndNumber();
    void onlyHydrogenCarriesValuesPastLineThree();
    void lineFourteenNeverHasALeadingBlank();
    void threeLetterSymbolsAreNamedNowhere();
    void tableIsInElementOrder();
    void outOfRangeNumbersAreReported_data();
    void outOfRangeNumbersAreReported();
};

void CatalogueTest::fullEntries_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("text");
    const QMap<int, QStringList> entries = writtenOutEntries();
    QVERIFY2(!entries.isEmpty(), "expected_lines.json is missing or unreadable");
    for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry) {
        // A failed check leaves the data function at once, so the at() below is not reached with a
        // short list.
        QVERIFY2(entry->size() == 15,
                 qPrintable(QStringLiteral("entry %1 has %2 lines").arg(entry.key()).arg(entry->size())));
        for (int line = 1; line <= 15; ++line)
            QTest::addRow("%d/%d", entry.key(), line) << entry.key() << line << entry->at(line - 1);
    }
}

void CatalogueTest::fullEntries()
{
    QFETCH(int, number);
    QFETCH(int, line);
    QFETCH(QString, text);
    // Compares the whole text, blanks at either end included, since some lines differ from their
    // neighbours' in nothing else.
    QCOMPARE(lineOf(number, line), text);
}

// Every entry: its name, symbol and number from the element table, its other lines those of the entry
// written out in full that it is like.
void CatalogueTest::everyEntry_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("text");
    const QMap<int, QStringList> entries = writtenOutEntries();
    const QList<WrittenElement> elements = writtenElements();
    QCOMPARE(elements.size(), 109);
    for (const WrittenElement &element : elements) {
        // The element's distance from the start of the list is its index, so the first must have
        // number 1 and the last 109. A gap, a duplicate or a swap in the list stops the test here.
        QCOMPARE(element.number, int(&element - elements.data()) + 1);
        QVERIFY2(
            entries.value(element.like).size() == 15,
            qPrintable(QStringLiteral("entry %1 is like %2, not written out").arg(element.number).arg(element.like)));
        // A copy, so that the replacements below leave the shared entry as it is for the next
        // element that refers to it.
        QStringList lines = entries.value(element.like);
        // An element without a name keeps all fifteen lines of the entry it is like, the first
        // three included.
        if (!element.name.isEmpty()) {
            lines[0] = QStringLiteral("Nome do elemento = ") + element.name;
            lines[1] = QStringLiteral("Símbolo Atômico = ") + element.symbol;
            lines[2] = QStringLiteral("Número Atômico = %1").arg(element.number);
        }
        for (int line = 1; line <= 15; ++line)
            QTest::addRow("%d/%d", element.number, line) << element.number << line << lines.at(line - 1);
    }
}

void CatalogueTest::everyEntry()
{
    // fullEntries() fetches from the row being run, so it serves here as long as the columns keep
    // the names number, line and text and their types.
    fullEntries();
}

void CatalogueTest::symbols_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("symbol");
    const QList<WrittenElement> elements = writtenElements();
    QCOMPARE(elements.size(), 109);
    for (const WrittenElement &element : elements)
        QTest::addRow("%d", element.number) << element.number << element.symbol;
}

void CatalogueTest::symbols()
{
    QFETCH(int, number);
    QFETCH(QString, symbol);
    // Covers all 109 symbols, also of entries whose second line shows none, such as 61.
    QCOMPARE(QString::fromUtf8(ElementTable[number].Symbol), symbol);
}

void CatalogueTest::ruleBoundaries_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("text");
    QTest::newRow("7 no blank") << 7 << 10 << "Supercondutividade (K)= ";
    QTest::newRow("8 blank") << 8 << 10 << " Supercondutividade (K)= ";
    QTest::newRow("101 blank") << 101 << 10 << " Supercondutividade (K)= ";
    QTest::newRow("102 no blank") << 102 << 10 << "Supercondutividade (K)= ";
    QTest::newRow("103 blank") << 103 << 10 << " Supercondutividade (K)= ";
    QTest::newRow("101 heat") << 101 << 15 << " Calor de Fusão (kJ_mol) = ";
    QTest::newRow("102 heat") << 102 << 15 << "Calor de Fusão (kJ_mol) = ";
    QTest::newRow("103 heat") << 103 << 15 << " Calor de Fusão (kJ_mol) = ";
    QTest::newRow("109 susceptibility") << 109 << 11 << " Susceptibilidade Magnética (10E-06 cgs) =";
    // Entry 60 is the last with name, symbol and number filled in. At 61 the name and symbol lines
    // end at the equals sign, while the number line keeps a blank after it.
    QTest::newRow("60 name") << 60 << 1 << "Nome do elemento = Neodímio";
    QTest::newRow("61 name") << 61 << 1 << "Nome do elemento =";
    QTest::newRow("60 number") << 60 << 3 << "Número Atômico = 60";
    QTest::newRow("61 number") << 61 << 3 << "Número Atômico = ";
    QTest::newRow("60 symbol") << 60 << 2 << "Símbolo Atômico = Nd";
    QTest::newRow("61 symbol") << 61 << 2 << "Símbolo Atômico =";
    QTest::newRow("2 small volume") << 2 << 8 << "volume Atômico(cm3)s = ";
    QTest::newRow("3 capital volume") << 3 << 8 << "Volume Atômico(cm3)s = ";
    // The accent before the name and the spellings in the next rows are the text the table must
    // hold; correcting them in the table fails the test.
    QTest::newRow("11 accent") << 11 << 1 << "Nome do elemento = ´Sódio";
    QTest::newRow("42 name") << 42 << 1 << "Nome do elemento = Molibidênio";
    QTest::newRow("52 name") << 52 << 1 << "Nome do elemento = Telurio";
    QTest::newRow("57 name") << 57 << 1 << "Nome do elemento = Latânio";
    QTest::newRow("109 period") << 109 << 4 << "Período =";
    QTest::newRow("50 price") << 50 << 9 << "Preço(US$/Kg) =";
}

void CatalogueTest::ruleBoundaries()
{
    fullEntries();
}

void CatalogueTest::lengths_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("length");
    // 63 is also the limit that everyLineIsDisplayable() sets for every line.
    QTest::newRow("longest") << 1 << 12 << 63;
    QTest::newRow("61 name") << 61 << 1 << 18;
    QTest::newRow("61 number") << 61 << 3 << 17;
    // Lengths count UTF-16 units, not UTF-8 bytes: 19 for the label with its blank and 6 for the
    // name with its accent make 25.
    QTest::newRow("sodium") << 11 << 1 << 25;
    QTest::newRow("blanked abundance") << 8 << 12 << 56;
}

void CatalogueTest::lengths()
{
    QFETCH(int, number);
    QFETCH(int, line);
    QFETCH(int, length);
    QCOMPARE(lineOf(number, line).size(), length);
}

void CatalogueTest::everyLineIsDisplayable()
{
    for (const ElementEntry &entry : ElementTable)
        for (int line = 1; line <= 15; ++line) {
            const std::string_view bytes = entry.Lines[line];
            const QString text = QString::fromUtf8(bytes);
            const auto where = qPrintable(QStringLiteral("%1/%2").arg(entry.Number).arg(line));
            // Bytes that are not valid UTF-8 decode to replacement characters, which encode to
            // other bytes, so the round trip differs.
            QVERIFY2(text.toUtf8() == QByteArray(bytes.data(), qsizetype(bytes.size())), where); // valid UTF-8
            QVERIFY2(!text.isEmpty(), where);
            QVERIFY2(text.size() <= 63, where);
            QVERIFY2(std::all_of(text.begin(), text.end(), inWindows1252), where);
            QVERIFY2(!text.contains(u'&'), where);
        }
}

// The characters a viewer prepares for: each of every line, once, in code-point order, as Qt decodes them.
void CatalogueTest::charactersAreThoseOfTheLines()
{
    QList<char32_t> expected;
    for (const ElementEntry &entry : ElementTable)
        for (const std::string_view line : entry.Lines)
            for (const char32_t c : QString::fromUtf8(line).toUcs4())
                if (!expected.contains(c))
                    expected.append(c);
    std::sort(expected.begin(), expected.end());
    const std::span<const char32_t> characters = elementTableCharacters();
    QCOMPARE(QList<char32_t>(characters.begin(), characters.end()), expected);
}

void CatalogueTest::namedEntriesCarrySymbolAndNumber()
{
    // One capital and up to two small letters, which admits H, He and Unq.
    const QRegularExpression symbolShape(QStringLiteral("^[A-Z][a-z]{0,2}$"));
    for (const ElementEntry &entry : ElementTable) {
        const QString symbol = QString::fromUtf8(entry.Symbol);
        QVERIFY2(symbolShape.match(symbol).hasMatch(), qPrintable(symbol));
        // Past 60 only the shape of the symbol is checked, because those entries show no name,
        // symbol or number in their lines.
        if (entry.Number > 60)
            continue;
        QCOMPARE(lineOf(entry.Number, 2), QStringLiteral("Símbolo Atômico = ") + symbol);
        QCOMPARE(lineOf(entry.Number, 3), QStringLiteral("Número Atômico = %1").arg(entry.Number));
        QVERIFY(lineOf(entry.Number, 1).startsWith(QStringLiteral("Nome do elemento = ")));
        // The label with its blank is 19 characters long, so a longer line has at least one
        // character of a name.
        QVERIFY(lineOf(entry.Number, 1).size() > 19);
    }
}

void CatalogueTest::onlyHydrogenCarriesValuesPastLineThree()
{
    // Starts at 2 to leave hydrogen out. For the others a line from 4 on must end at its equals
    // sign, with or without one blank after it, so a value added there fails.
    for (int number = 2; number <= 109; ++number)
        for (int line = 4; line <= 15; ++line) {
            const QString text = lineOf(number, line);
            QVERIFY2(text.endsWith(u'=') || text.endsWith(QStringLiteral("= ")),
                     qPrintable(QStringLiteral("%1/%2: %3").arg(number).arg(line).arg(text)));
        }
}

void CatalogueTest::lineFourteenNeverHasALeadingBlank()
{
    for (const ElementEntry &entry : ElementTable)
        QVERIFY2(QString::fromUtf8(entry.Lines[14]).startsWith(QStringLiteral("Ponto de Ebulição (°C) =")),
                 qPrintable(QString::number(entry.Number)));
}

void CatalogueTest::threeLetterSymbolsAreNamedNowhere()
{
    const QStringList expected = {"Unq", "Unp", "Unh", "Uns", "Uno", "Une"};
    for (int number = 104; number <= 109; ++number) {
        const QString symbol = QString::fromUtf8(ElementTable[number].Symbol);
        // Element 104 is at index 0 of the list and 109 at index 5.
        QCOMPARE(symbol, expected[number - 104]);
        for (std::string_view line : ElementTable[number].Lines)
            QVERIFY(!QString::fromUtf8(line).contains(symbol));
    }
}

void CatalogueTest::tableIsInElementOrder()
{
    QCOMPARE(ElementTable.size(), 109);
    QCOMPARE(std::distance(ElementTable.begin(), ElementTable.end()), 109);
    int expected = 1;
    for (const ElementEntry &entry : ElementTable) {
        QCOMPARE(entry.Number, expected);
        // Compares addresses: indexing must give a reference to the very entry that iteration
        // visits, not a copy, and index 1 must be the first one.
        QCOMPARE(&ElementTable[expected], &entry);
        ++expected;
    }
}

void CatalogueTest::outOfRangeNumbersAreReported_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("message");
    // Each row has just one index out of range, so the message shows which of the two checks
    // threw. The rows take the values next to the limits, 0 and 110 for elements and 0 and 16 for
    // lines, and a negative number.
    QTest::newRow("element 0") << 0 << 1 << "element number 0 is outside 1..109";
    QTest::newRow("element 110") << 110 << 1 << "element number 110 is outside 1..109";
    QTest::newRow("element -5") << -5 << 1 << "element number -5 is outside 1..109";
    QTest::newRow("line 0") << 1 << 0 << "detail line 0 is outside 1..15";
    QTest::newRow("line 16") << 109 << 16 << "detail line 16 is outside 1..15";
}

void CatalogueTest::outOfRangeNumbersAreReported()
{
    QFETCH(int, number);
    QFETCH(int, line);
    QFETCH(QString, message);
    try {
        (void)ElementTable[number].Lines[line];
        // Reached only when both indexes were accepted.
        QFAIL("no exception");
    } catch (const std::out_of_range &error) {
        QCOMPARE(QString::fromUtf8(error.what()), message);
    }
}

QTEST_GUILESS_MAIN(CatalogueTest)
#include "catalogue_test.moc"
