#pragma once

// Where each element button sits on the periodic table window's client area, in the shape of the table.
// Header only: the benchmark's floor lays its buttons out from it too.

#include <QRect>

#include <stdexcept>
#include <string>

namespace ElementGrid {

constexpr int Pitch = 30; // the button size: neighbours touch
constexpr int Top = 50;   // the first period's top

constexpr int column(int group)
{
    return Pitch * (group - 1);
}
constexpr int period(int p)
{
    return Top + Pitch * (p - 1);
}

// Consecutive element numbers take consecutive columns from the run's first cell.
struct Run
{
    int first;
    int last;
    int left;
    int top;
};

constexpr Run Runs[] = {
    {1, 1, column(1), period(1)},
    {2, 2, column(18), period(1)},
    {3, 4, column(1), period(2)},
    {5, 10, column(13), period(2)},
    {11, 12, column(1), period(3)},
    {13, 18, column(13), period(3)},
    {19, 36, column(1), period(4)},
    {37, 54, column(1), period(5)},
    {55, 56, column(1), period(6)},
    {71, 86, column(3), period(6)},
    {87, 88, column(1), period(7)},
    {103, 109, column(3), period(7)},
    {57, 70, 70, 300}, // the two rows set apart below the table
    {89, 102, 70, 330},
};

inline QRect cellOf(int number)
{
    for (const Run &run : Runs)
        if (number >= run.first && number <= run.last)
            return {run.left + Pitch * (number - run.first), run.top, Pitch, Pitch};
    throw std::out_of_range("no cell for element " + std::to_string(number));
}

} // namespace ElementGrid
