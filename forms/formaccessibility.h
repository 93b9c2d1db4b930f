#pragma once

// Exposes every form to assistive technology as a frame titled with its caption (Qt would report a plain
// top-level widget as a filler).
void exposeFormsAsFrames();
