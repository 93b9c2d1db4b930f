#pragma once

// A pointer click for the tools that drive an X display (storm, paintwatch).

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdint>

// Presses and releases a pointer button at a point of the screen, through XTest.
inline void fakeClick(xcb_connection_t *connection, xcb_window_t root, int x, int y, uint8_t button = 1)
{
    xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(x), int16_t(y), 0);
    xcb_test_fake_input(connection, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(connection);
}
