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
    // Each printed after "<title>: ".
    const char *noInputMethodMessage;    // the input method the session names does not answer: the run goes without
    const char *undrawableScreenMessage; // Qt cannot draw on the screen; %1 its colour depth in bits
    const char *displayLostMessage;      // the connection to the display broke while the program ran
    const char
        *unknownPlatformMessage;       // QT_QPA_PLATFORM names no plugin of Qt's; %1 the name, %2 the plugins there are
    const char *fewDescriptorsMessage; // %1 the limit on open files, %2 what the program needs
    const char *smallStackMessage;     // %1 the stack's limit in KB, %2 what the program needs
    const char *cannotCatchSignalsMessage; // the termination signals cannot be turned into events
    const char *silentSessionBusMessage;   // %1 the session bus's address, %2 the bound in ms: the run goes without it
    // A part of the accessibility stack did not answer within %2 ms: the run goes without accessibility.
    // %1 is one of the names below, each with its address or service filled in.
    const char *silentAccessibilityMessage;
    const char *accessibilityBusName;      // %1 its address
    const char *accessibilityRegistryName; // %1 its service
    const char *accessibilityLauncherName; // %1 its service
    const char *sessionBusName;
};
