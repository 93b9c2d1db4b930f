#pragma once

// What makes an application itself. The forms layer carries any application; the program says which.
struct ApplicationIdentity
{
    const char *programName;         // argv[0] as Qt sees it, and the title where the program file is unknown
    const char *iconResource;        // the window icon, a Qt resource path
    const char *noDisplayMessage;    // printed after "<title>: " when no display can be opened
    const char *noWaylandMessage;    // the same, when Qt lacks the plugin a Wayland session needs
    const char *unknownErrorMessage; // the error box's text for an exception that carries no message
    const char *language;            // of the interface, for Qt's own strings: "pt_BR"
};
