#pragma once

// Puts the forms' style in front of the application's: the same look, with the menu bar's extension button
// (shown only when the bar is too narrow for its items) given its icon when it is first drawn rather than as
// each menu bar is made. Called once, before the first form.
void useFormStyle();
