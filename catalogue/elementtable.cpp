#include "catalogue/elementtable.h"

#include "catalogue/elementtabletexts.h"

#include <cstdint>
#include <stdexcept>
#include <string>

// Every line is composed at compile time into one constant buffer; the table holds views into it.
namespace {

using namespace ElementTableTexts;

constexpr int NamedElements = static_cast<int>(Names.size());

// Lines 10, 11, 12, 13 and 15 start with a blank in entries 8 to 101 and 103 to 109.
constexpr bool hasLeadingBlank(int number, int line)
{
    const bool blankedLine = (line >= 10 && line <= 13) || line == 15;
    const bool blankedEntry = (number >= 8 && number <= 101) || (number >= 103 && number <= 109);
    return blankedLine && blankedEntry;
}

// Writes into a buffer, or only counts while it has none: the same rules size the buffer, then fill it.
struct LineWriter
{
    char *bytes = nullptr;
    std::size_t size = 0;

    constexpr void put(std::string_view text)
    {
        for (char c : text) {
            if (bytes)
                bytes[size] = c;
            ++size;
        }
    }
    constexpr void putNumber(int value)
    {
        // The higher digits go first by recursion: 57 puts 5, then 7.
        if (value >= 10)
            putNumber(value / 10);
        const char digit = static_cast<char>('0' + value % 10);
        put({&digit, 1});
    }
};

constexpr void composeLine(LineWriter &out, int number, int line)
{
    const auto index = [](int oneBased) { return static_cast<std::size_t>(oneBased - 1); };
    if (number == 1) {
        out.put(HydrogenLines[index(line)]);
        return;
    }
    if (number <= NamedElements && line <= 3) {
        out.put(ValuedCaptions[index(line)]);
        if (line == 1)
            out.put(Names[index(number)]);
        else if (line == 2)
            out.put(Symbols[index(number)]);
        else
            out.putNumber(number);
        return;
    }
    if (hasLeadingBlank(number, line))
        out.put(" ");
    out.put(number == 2 && line == 8 ? HeliumLine8 : EmptyForms[index(line)]);
}

constexpr int LineCount = ElementTableType::Count * DetailLines::Count;

constexpr std::size_t lineIndex(int number, int line)
{
    return static_cast<std::size_t>(number - 1) * DetailLines::Count + static_cast<std::size_t>(line - 1);
}

constexpr std::size_t ComposedSize = [] {
    LineWriter counter;
    for (int number = 1; number <= ElementTableType::Count; ++number)
        for (int line = 1; line <= DetailLines::Count; ++line)
            composeLine(counter, number, line);
    return counter.size;
}();

struct ComposedLines
{
    std::array<char, ComposedSize> bytes{};
    std::array<std::uint32_t, LineCount + 1> starts{}; // line i spans starts[i] to starts[i + 1]

    constexpr std::string_view line(int number, int line) const
    {
        const std::size_t i = lineIndex(number, line);
        return {bytes.data() + starts[i], starts[i + 1] - starts[i]};
    }
};

constexpr ComposedLines Composed = [] {
    ComposedLines composed;
    LineWriter writer{composed.bytes.data()};
    for (int number = 1; number <= ElementTableType::Count; ++number)
        for (int line = 1; line <= DetailLines::Count; ++line) {
            composed.starts[lineIndex(number, line)] = static_cast<std::uint32_t>(writer.size);
            composeLine(writer, number, line);
        }
    composed.starts[LineCount] = static_cast<std::uint32_t>(writer.size);
    return composed;
}();

constexpr bool everyLineHasText()
{
    for (int number = 1; number <= ElementTableType::Count; ++number)
        for (int line = 1; line <= DetailLines::Count; ++line)
            if (Composed.line(number, line).empty())
                return false;
    return true;
}
static_assert(everyLineHasText(), "a detail line came out empty: every line shows at least its caption");

// The characters of the lines: those of the pieces they are composed of, the blank and the numbers' digits.
// Read from the pieces, each once, rather than from the 40 KB of lines, which is past what the compilers
// evaluate at compile time (the catalogue's test holds the set against the lines).
constexpr std::size_t MostCharacters = 256;

struct CharacterSet
{
    std::array<char32_t, MostCharacters> characters{};
    std::size_t size = 0;

    constexpr void add(char32_t character)
    {
        for (std::size_t i = 0; i < size; ++i)
            if (characters[i] == character)
                return;
        characters[size++] = character;
    }
    constexpr void addAll(std::string_view utf8) // our own texts: well formed
    {
        for (std::size_t i = 0; i < utf8.size();) {
            const auto lead = static_cast<unsigned char>(utf8[i]);
            const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            char32_t code = length == 1 ? lead : lead & (0x7F >> length);
            for (std::size_t k = 1; k < length; ++k)
                code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
            i += length;
            add(code);
        }
    }
};

constexpr CharacterSet charactersOfPieces()
{
    CharacterSet set;
    const auto addEach = [&set](const auto &pieces) {
        for (std::string_view piece : pieces)
            set.addAll(piece);
    };
    addEach(std::span(Symbols).first(NamedElements)); // only the named ones show their symbol in a line
    addEach(Names);
    addEach(HydrogenLines);
    addEach(EmptyForms);
    addEach(ValuedCaptions);
    set.addAll(HeliumLine8);
    set.addAll(" 0123456789");
    auto &c = set.characters;
    for (std::size_t i = 1; i < set.size; ++i) // in code-point order
        for (std::size_t k = i; k > 0 && c[k - 1] > c[k]; --k)
            std::swap(c[k - 1], c[k]);
    return set;
}

constexpr CharacterSet Characters = charactersOfPieces();

constexpr ElementTableType buildTable()
{
    std::array<ElementEntry, ElementTableType::Count> entries{};
    for (int number = 1; number <= ElementTableType::Count; ++number) {
        std::array<std::string_view, DetailLines::Count> lines{};
        for (int line = 1; line <= DetailLines::Count; ++line)
            lines[static_cast<std::size_t>(line - 1)] = Composed.line(number, line);
        entries[static_cast<std::size_t>(number - 1)]
            = ElementEntry{number, Symbols[static_cast<std::size_t>(number - 1)], DetailLines(lines)};
    }
    return ElementTableType(entries);
}

} // namespace

constinit const ElementTableType ElementTable = buildTable();

std::span<const char32_t> elementTableCharacters()
{
    return {Characters.characters.data(), Characters.size};
}

void DetailLines::throwLineOutOfRange(int line)
{
    throw std::out_of_range("detail line " + std::to_string(line) + " is outside 1.." + std::to_string(Count));
}

void ElementTableType::throwNumberOutOfRange(int number)
{
    throw std::out_of_range("element number " + std::to_string(number) + " is outside 1.." + std::to_string(Count));
}
