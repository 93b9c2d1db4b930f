#pragma once

#include <QStringList>

// Gives each menu caption, in order, the first character that (with a to z raised to capitals) is 0-9 or
// A-Z and not yet taken by an earlier caption, marked with "&" for Qt. A literal "&" is doubled.
QStringList withAccessKeys(const QStringList &captions);
