#pragma once

// Exposes every form to assistive technology as a window titled with its caption (Qt would report a plain
// top-level widget as a filler): a form with a taskbar entry of its own as a frame, one that shares the main
// form's entry as a dialog.
void exposeFormsAsWindows();
