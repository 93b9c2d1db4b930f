#pragma once

// The catalogue's texts as the suites compare them.

#include "catalogue/elementtable.h"

#include <QString>

#include <string_view>

inline QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

inline QString lineOf(int number, int line)
{
    return toQString(ElementTable[number].Lines[line]);
}
