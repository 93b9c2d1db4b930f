#include "catalogue/elementtable.h"

#include "catalogue/elementdata.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

// Every line is composed once, at compile time, into one constant buffer; the table holds views into it.
namespace {

using namespace ElementData;

constexpr int NamedElements = static_cast<int>(Names.size());

// Lines 10, 11, 12, 13 and 15 start with a blank in entries 8 to 101 and 103 to 109.
constexpr bool hasLeadingBlank(int number, int line)
{
    const bool blankedLine = (line >= 10 && line <= 13) || line == 15;
    const bool blankedEntry = (number >= 8 && number <= 101) || (number >= 103 && number <= 109);
    return blankedLine && blankedEntry;
}

template <class Out>
constexpr void composeLine(Out &out, int number, int line)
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
            out.putDecimal(number);
        return;
    }
    if (hasLeadingBlank(number, line))
        out.put(" ");
    out.put(number == 2 && line == 8 ? HeliumLine8 : EmptyForms[index(line)]);
}

struct SizeCounter
{
    std::size_t size = 0;
    constexpr void put(std::string_view text) { size += text.size(); }
    constexpr void putDecimal(int value)
    {
        do {
            ++size;
            value /= 10;
        } while (value != 0);
    }
};

template <std::size_t Size>
struct TextWriter
{
    std::array<char, Size> &bytes;
    std::size_t size = 0;
    constexpr void put(std::string_view text)
    {
        for (char c : text)
            bytes[size++] = c;
    }
    constexpr void putDecimal(int value)
    {
        char digits[8]{};
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count > 0)
            bytes[size++] = digits[--count];
    }
};

constexpr int LineCount = ElementCatalogue::Count * DetailLines::Count;

constexpr std::size_t ComposedSize = [] {
    SizeCounter counter;
    for (int number = 1; number <= ElementCatalogue::Count; ++number)
        for (int line = 1; line <= DetailLines::Count; ++line)
            composeLine(counter, number, line);
    return counter.size;
}();

struct ComposedLines
{
    std::array<char, ComposedSize> bytes{};
    std::array<std::uint32_t, LineCount + 1> starts{}; // line i spans starts[i] to starts[i + 1]
};

constexpr ComposedLines Composed = [] {
    ComposedLines composed;
    TextWriter<ComposedSize> writer{composed.bytes};
    int i = 0;
    for (int number = 1; number <= ElementCatalogue::Count; ++number)
        for (int line = 1; line <= DetailLines::Count; ++line) {
            composed.starts[static_cast<std::size_t>(i++)] = static_cast<std::uint32_t>(writer.size);
            composeLine(writer, number, line);
        }
    composed.starts[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(writer.size);
    return composed;
}();

constexpr std::string_view composedLine(int number, int line)
{
    const auto i = static_cast<std::size_t>(number - 1) * DetailLines::Count + static_cast<std::size_t>(line - 1);
    return {Composed.bytes.data() + Composed.starts[i], Composed.starts[i + 1] - Composed.starts[i]};
}

template <std::size_t... LineIndex>
constexpr DetailLines linesOf(int number, std::index_sequence<LineIndex...>)
{
    return DetailLines({composedLine(number, static_cast<int>(LineIndex) + 1)...});
}

template <std::size_t... EntryIndex>
constexpr ElementCatalogue buildCatalogue(std::index_sequence<EntryIndex...>)
{
    return ElementCatalogue({ElementEntry{
        static_cast<int>(EntryIndex) + 1,
        Symbols[EntryIndex],
        linesOf(static_cast<int>(EntryIndex) + 1, std::make_index_sequence<DetailLines::Count>{}),
    }...});
}

} // namespace

constinit const ElementCatalogue ElementTable =
    buildCatalogue(std::make_index_sequence<ElementCatalogue::Count>{});

void DetailLines::throwLineOutOfRange(int line)
{
    throw std::out_of_range("detail line " + std::to_string(line) + " is outside 1.."
                            + std::to_string(Count));
}

void ElementCatalogue::throwNumberOutOfRange(int number)
{
    throw std::out_of_range("element number " + std::to_string(number) + " is outside 1.."
                            + std::to_string(Count));
}
