#pragma once

// A desktop launcher or a service manager may start the program with standard input, output or error
// closed. The next descriptor the process opened would take that number, and what the toolkit writes to
// stderr would go into it. Opens each closed one on /dev/null; call before anything opens a descriptor.
void openClosedStandardDescriptors();
