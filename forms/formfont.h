#pragma once

class QFont;

// The forms' small interface font: "MS Sans Serif" at 11 px where installed, else the desktop's sans serif at 11 px.
QFont formFont();
