#pragma once

#include "windowsystem/windowsystem.h"

// The two kinds, for WindowSystem::create().
std::unique_ptr<WindowSystem> makePortableWindowSystem(QObject *parent);
// Nothing where Qt does not speak xcb.
std::unique_ptr<WindowSystem> makeX11WindowSystem(QObject *parent);
