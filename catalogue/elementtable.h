#pragma once

#include "catalogue/elemententry.h"

#include <array>
#include <span>

// The type of ElementTable: all elements of the periodic table window, looked up by element number 1 to 109.
class ElementTableType
{
public:
    static constexpr int Count = 109;

    constexpr explicit ElementTableType(const std::array<ElementEntry, Count> &entries) : entries_(entries) {}

    // Throws std::out_of_range for an element number outside 1..109.
    constexpr const ElementEntry &operator[](int number) const
    {
        if (number < 1 || number > Count)
            throwNumberOutOfRange(number);
        return entries_[static_cast<std::size_t>(number - 1)];
    }

    static constexpr int size() { return Count; }
    constexpr auto begin() const { return entries_.begin(); }
    constexpr auto end() const { return entries_.end(); }

private:
    [[noreturn]] static void throwNumberOutOfRange(int number);

    std::array<ElementEntry, Count> entries_;
};

// Constant-initialised: complete before main runs, never changed.
extern const ElementTableType ElementTable;

// Every character the entries' lines use (Unicode code points), once each, in code-point order: what a viewer
// must be able to draw. Found at compile time.
std::span<const char32_t> elementTableCharacters();
