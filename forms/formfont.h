#pragma once

class QFont;

// The forms' small interface font: "MS Sans Serif" at 11 px where installed, else DejaVu Sans at 11 px, named
// rather than left to the desktop's sans serif, so that the forms lay out alike on every desktop.
QFont formFont();
