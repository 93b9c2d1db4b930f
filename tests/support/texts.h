#pragma once

// A catalogue line as the suites compare it.

#include "catalogue/elementtable.h"

#include <QString>

inline QString lineOf(int number, int line)
{
    return QString::fromUtf8(ElementTable[number].Lines[line]);
}
