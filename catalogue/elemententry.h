#pragma once

#include <array>
#include <string_view>

// The fifteen detail lines of one element, read by line number 1 to 15.
class DetailLines
{
public:
    static constexpr int Count = 15;

    constexpr DetailLines() = default;
    constexpr explicit DetailLines(const std::array<std::string_view, Count> &texts) : texts_(texts) {}

    // Throws std::out_of_range for a line number outside 1..15.
    constexpr std::string_view operator[](int line) const
    {
        if (line < 1 || line > Count)
            throwLineOutOfRange(line);
        return texts_[static_cast<std::size_t>(line - 1)];
    }

    constexpr auto begin() const { return texts_.begin(); }
    constexpr auto end() const { return texts_.end(); }

private:
    [[noreturn]] static void throwLineOutOfRange(int line);

    std::array<std::string_view, Count> texts_{};
};

// One element of the catalogue; its texts are UTF-8 views into static storage.
struct ElementEntry
{
    int Number = 0;
    std::string_view Symbol;
    DetailLines Lines;
};
