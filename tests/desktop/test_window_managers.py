"""What a user sees of the two windows on the desktop WINDOW_MANAGER names (a window manager with the panel
its users see, PANEL=session): frames, the taskbar, minimising and restoring, closing. Where the window
manager cannot do a thing for any client, the test shows it with a plain xterm and checks what the program
does instead."""
import os
import signal
import sys
import time

from harness import desktops
from harness.ewmh import StateRequests
from harness.expected_lines import lines
from harness.launcher import FORM1_OUTER, FORM2_OUTER, ProgramTest, tearDownModule, unittest, wait_for  # noqa: F401
from harness.luck import luck

SKIPPED = 77  # CTest's SKIP_RETURN_CODE
GRID_EXTENT = (540, 360)
LAST_SLOT_BOTTOM = 326 + 13


def note(text):
    print(f"[{sys.argv[0].rsplit('/', 1)[-1]}] {text}", file=sys.stderr)


class DesktopCases(ProgramTest):
    # -- a plain X client, to show what the manager does to any window ------------------------------
    def xterm(self):
        d = self.desktop
        process = d.launch("xterm", "-geometry", "60x20+300+200", "-T", "plain", "-e", "sleep", "600")
        self.addCleanup(lambda: process.poll() is None and (process.kill(), process.wait(5)))

        def find():
            windows = d.client_windows() if d.ewmh else []
            return next((w for w in windows if '"plain"' in d.prop(w, "WM_NAME") and d.is_viewable(w)), None)

        return wait_for(find, what="the xterm")

    def plain_window_loses_actions_when_skipped(self):
        """A window of a plain client, mapped once without and once with the skip flag: the second is
        offered less (minimising)."""
        d = self.desktop
        offered = []
        for skip in (False, True):
            connection, window = d.plain_window(f"plain {skip}", skip)
            self.addCleanup(connection.close)
            offered.append(wait_for(lambda: d.allowed_actions(window), what="the plain window's allowed actions"))
        lost = offered[0] - offered[1]
        self.assertTrue(lost, f"{d.session.name} offers a skipped plain window as much: {offered}")
        note(f"{d.session.name}: a plain window mapped with the skip flag loses {sorted(lost)}")

    def plain_window_listed_when_skipped(self):
        """Where the manager does not keep windows out of the taskbar: a plain window mapped with the skip flag
        loses it, and the panel lists it."""
        d = self.desktop
        connection, window = d.plain_window("plain skipped", True)
        self.addCleanup(connection.close)
        wait_for(lambda: window in d.client_windows(), what="the plain window listed")
        wait_for(lambda: "_NET_WM_STATE_SKIP_TASKBAR" not in d.net_wm_state(window), 5,
                 what=f"{d.session.name} keeping the plain window's skip flag: it is not to be on the list")
        note(f"{d.session.name}: no skip flag among what it supports, and a plain window's is dropped: Form2 is "
             "listed while shown")

    def unmapped_within(self, window, seconds):
        """Whether the window is unmapped within the time, as its own X events tell (a withdrawal and mapping
        anew is too quick to poll for)."""
        from Xlib import X
        connection = self.desktop.xlib_display()
        try:
            connection.create_resource_object("window", window).change_attributes(event_mask=X.StructureNotifyMask)
            connection.sync()
            deadline = time.monotonic() + seconds
            while time.monotonic() < deadline:
                while connection.pending_events():
                    if connection.next_event().type == X.UnmapNotify:
                        return True
                time.sleep(0.02)
            return False
        finally:
            connection.close()

    def plain_window_unmaximised_by_a_second_add(self):
        """A plain window asked twice to be maximised, as the EWMH request to add the state: not maximised."""
        d = self.desktop
        connection, window = d.plain_window("plain maximised twice")
        self.addCleanup(connection.close)
        wait_for(lambda: window in d.client_windows(), what="the plain window listed")
        maximised = lambda: "_NET_WM_STATE_MAXIMIZED_VERT" in d.net_wm_state(window)  # noqa: E731
        d.run_text(["wmctrl", "-i", "-r", hex(window), "-b", "add,maximized_vert,maximized_horz"])
        wait_for(maximised, what="the plain window maximised")
        d.run_text(["wmctrl", "-i", "-r", hex(window), "-b", "add,maximized_vert,maximized_horz"])
        wait_for(lambda: not maximised(), 5, what=f"{d.wm.name} keeping the plain window maximised: take it off the list")
        note(f"{d.session.name}: a second request to add the maximised state un-maximises a plain window")

    def xterm_after_close(self):
        """An xterm maximised, unmapped, mapped again and (if maximised again) un-maximised:
        (maximised on request at all, back at its size and place)."""
        d = self.desktop
        window = self.xterm()
        normal = d.outer_geometry(window)
        maximised = lambda: "_NET_WM_STATE_MAXIMIZED_VERT" in d.net_wm_state(window)  # noqa: E731
        d.run_text(["wmctrl", "-i", "-r", hex(window), "-b", "add,maximized_vert,maximized_horz"])
        try:
            wait_for(maximised, 5)
        except AssertionError:
            note(f"{d.session.name}: a plain xterm is not maximised on request either")
            return False, False
        d.xdotool("windowunmap", str(window))
        wait_for(lambda: window not in d.client_windows(), what="the xterm withdrawn")
        d.xdotool("windowmap", str(window))
        wait_for(lambda: d.is_viewable(window) and window in d.client_windows(), what="the xterm mapped again")
        try:
            wait_for(maximised, 2)
            d.run_text(["wmctrl", "-i", "-r", hex(window), "-b", "remove,maximized_vert,maximized_horz"])
        except AssertionError:
            pass  # mapped again as a normal window
        try:
            wait_for(lambda: d.outer_geometry(window) == normal and not maximised(), 5)
            return True, True
        except AssertionError:
            note(f"{d.session.name}: a plain xterm comes back at {d.outer_geometry(window)} (was {normal})")
            return True, False

    # -- the program's windows -----------------------------------------------------------------------
    def expected_outer(self, window, stored, client_needed):
        """The stored outer frame; where the window manager's frame leaves too little for the controls,
        the client area just holding them, at the stored position."""
        left, right, top, bottom = self.desktop.drawn_frame(window)
        x, y, width, height = stored
        return (x, y, max(width, client_needed[0] + left + right), max(height, client_needed[1] + top + bottom))

    def form1_needs(self):
        menu_bar = self.a11y.find_all(self.a11y.window("Form1"), "menu bar")[0]
        return GRID_EXTENT[0], GRID_EXTENT[1] + self.a11y.extents(menu_bar)[3]

    def form2_needs(self):
        labels = self.a11y.find_all(self.a11y.window("Form2"), "label")
        return max(self.a11y.extents(label)[2] for label in labels), LAST_SLOT_BOTTOM

    def show_form2(self, symbol="H", number=1):
        """Form2 shown with the element's lines, once the window manager has settled what it offers it."""
        d = self.desktop
        self.click_element(symbol)
        self.wait_form2_shows(lines(number))
        form2 = self.form2()
        if d.ewmh:  # every action Form1 is offered, once the program has taken its own entry where it must
            wait_for(lambda: d.allowed_actions(self.form1) <= d.allowed_actions(form2) and self.settled(form2),
                     what=lambda: f"Form2 offered {d.allowed_actions(self.form1)}, not {d.allowed_actions(form2)}")
        return form2

    def settled(self, form2):
        """The program has decided on Form2's taskbar entry: the same for a second."""
        d = self.desktop
        entries = self.taskbar()
        try:
            wait_for(lambda: self.taskbar() != entries or not d.is_viewable(form2), 1, interval=0.1)
            return False
        except AssertionError:
            return True

    def shown_entries(self, form2):
        """The taskbar while both windows are shown: one entry, or Form2's own as well where the manager
        takes minimising away from a window without one."""
        return [self.form1, form2] if "_NET_WM_STATE_SKIP_TASKBAR" not in self.desktop.net_wm_state(form2) \
            else [self.form1]

    def assert_frames(self, form2):
        d = self.desktop
        expected1 = self.expected_outer(self.form1, FORM1_OUTER, self.form1_needs())
        expected2 = self.expected_outer(form2, FORM2_OUTER, self.form2_needs())
        # A window manager that answers late, or not at all, has the size corrected once its frame is known.
        wait_for(lambda: d.outer_geometry(self.form1) == expected1, 10,
                 what=lambda: f"Form1 at {expected1}, not {d.outer_geometry(self.form1)}")
        wait_for(lambda: d.outer_geometry(form2) == expected2, 10,
                 what=lambda: f"Form2 at {expected2}, not {d.outer_geometry(form2)}")
        note(f"{d.session.name}: frame {d.drawn_frame(self.form1)}, outer {d.outer_geometry(self.form1)} and "
             f"{d.outer_geometry(form2)}")
        for title in ("Form1", "Form2"):  # the content fits its window: no scroll bar at first show
            self.assertEqual(self.a11y.showing(title, "scroll bar"), [], title)

    def assert_reachable(self, form2):
        """Where the manager chooses place and size: every control inside its window, or a scroll bar."""
        d = self.desktop
        for title, window, role in (("Form1", self.form1, "push button"), ("Form2", form2, "label")):
            x, y, w, h = d.client_geometry(window)
            outside = [n.name for n in self.a11y.find_all(self.a11y.window(title), role)
                       if not (x <= self.a11y.extents(n)[0] and self.a11y.extents(n)[0] + self.a11y.extents(n)[2] <= x + w
                               and y <= self.a11y.extents(n)[1] and self.a11y.extents(n)[1] + self.a11y.extents(n)[3] <= y + h)]
            if outside:
                self.assertTrue(self.a11y.showing(title, "scroll bar"), f"{title}: {outside} out of reach")
        note(f"{d.session.name}: tiled at {d.client_geometry(self.form1)} and {d.client_geometry(form2)}")

    def assert_restored_at(self, form2, before):
        """Where a minimised Form2 comes back: where it was, but for openbox's placing it at times anew."""
        d = self.desktop
        if desktops.Quirk.PLACES_ICONIC_MAPS_ANEW in d.session.quirks:
            self.assertEqual(d.outer_geometry(form2)[2:], before[2:])
            if d.outer_geometry(form2) != before:
                note(f"{d.wm.name}: restored at {d.outer_geometry(form2)}, its own placement (was {before})")
        else:
            wait_for(lambda: d.outer_geometry(form2) == before, 10,
                     what=lambda: f"Form2 back at {before}, not {d.outer_geometry(form2)}")

    def taskbar_report(self, form2):
        d = self.desktop
        return (f"entries {[hex(w) for w in self.taskbar()]}, Form2 {hex(form2)} {d.net_wm_state(form2)} "
                f"viewable {d.is_viewable(form2)}, listed {form2 in d.client_windows()}")

    def taskbar(self):
        return self.desktop.taskbar_entries(self.process.pid)

    def longest_unlisted(self, window, steady=0.5):
        """Seconds the window is off the manager's list at a stretch, until it has been listed for the steady
        time: a minimised Form2 is withdrawn and mapped again, for the panel to list it."""
        d = self.desktop
        longest, left, listed_since = 0.0, None, None

        def listed_steadily():
            nonlocal longest, left, listed_since
            now = time.monotonic()
            if window in (d._root_values("_NET_CLIENT_LIST") or []):
                if left is not None:
                    longest, left = max(longest, now - left), None
                listed_since = listed_since or now
                return now - listed_since >= steady
            left, listed_since = left or now, None
            return False

        wait_for(listed_steadily, interval=0.005, what=f"{hex(window)} listed again")
        return longest

    # -- what a user does ------------------------------------------------------------------------------
    def minimise(self, window):
        self.desktop.xdotool("windowminimize", str(window))

    def minimise_form2(self, form2):
        """Minimised, and listed by the panel once the program has listed it again (withdrawn and mapped anew)."""
        d = self.desktop
        if not d.ewmh:
            self.minimise(form2)
            wait_for(lambda: not d.is_viewable(form2), what="Form2 minimised")
            return
        with StateRequests(d, form2) as requests:
            self.minimise(form2)
            wait_for(lambda: not d.is_viewable(form2), what="Form2 minimised")
            unlisted = self.longest_unlisted(form2)  # at once, not after a bound for a manager that never lets go
            self.assertLess(unlisted, 0.8, f"Form2 off the panel's list for {unlisted:.2f}s once minimised")
            wait_for(lambda: self.taskbar() == [self.form1, form2],
                     what=lambda: f"Form2 in the taskbar while minimised: {self.taskbar_report(form2)}")
        # The entry, once given, stays while the window is minimised: a panel that sees it taken away and
        # given back may not list an iconic window again (tint2 under Window Maker, which calls a window it
        # maps iconified normal for a moment).
        skips = [action for action, state in requests.requests() if state == "_NET_WM_STATE_SKIP_TASKBAR"]
        given = skips.index(0) if 0 in skips else len(skips)
        self.assertNotIn(1, skips[given:], f"Form2's entry taken away again while minimised: {requests.requests()}")

    def restore_from_panel(self, window):
        """A click on the window's entry in tint2; the request a panel sends where a click is not reliable
        (the desktops' own panels) or gets nowhere; a map, as an icon manager does, without EWMH."""
        d = self.desktop
        if not d.ewmh:
            d.xdotool("windowmap", str(window))
        elif d.panel and d.panel.name == "tint2" and desktops.Quirk.PANEL_GETS_NO_CLICKS not in d.session.quirks:
            entries = wait_for(lambda: window in self.taskbar() and self.taskbar(), what="the window's taskbar entry")
            d.click_panel_entry(entries.index(window))
            try:
                wait_for(lambda: d.is_viewable(window), 10)
            except AssertionError:  # the panel dropped the click (a loaded machine): sent again as a pager would
                luck(f"{d.session.name}: the click on {d.title(window)}'s entry was not acted on (WM_STATE "
                             f"{d.wm_state(window)}, {sorted(d.net_wm_state(window))}, active "
                             f"{d.title(d.active_window()) if d.active_window() else None}); the pager's request sent")
                d.activate_as_panel(window)
        else:
            d.activate_as_panel(window)

    iconify_shown_impossible = False  # once per desktop: the xterm's case

    def can_iconify(self):
        """False, shown with an xterm, where the manager iconifies no client on request."""
        d = self.desktop
        if d.window_manager and desktops.Quirk.NO_ICONIFY_REQUESTS not in d.session.quirks:
            return True
        if d.window_manager and not DesktopCases.iconify_shown_impossible:
            window = self.xterm()
            self.minimise(window)
            with self.assertRaises(AssertionError, msg=f"{d.wm.name} iconified the xterm: take it off the list"):
                wait_for(lambda: not d.is_viewable(window), 5)
            DesktopCases.iconify_shown_impossible = True
        note(f"{d.session.name}: no client is iconified on request (an xterm neither); the program goes on")
        return False

    iconic_map_shown_taking_focus = False  # once per desktop: the xterm's case

    def iconic_map_takes_focus(self):
        """True, shown with an xterm, where the manager takes the keyboard away as a window is mapped iconified."""
        d = self.desktop
        if desktops.Quirk.ICONIC_MAP_TAKES_FOCUS not in d.session.quirks:
            return False
        if not DesktopCases.iconic_map_shown_taking_focus:
            xterm = self.xterm()
            x, y, w, h = d.client_geometry(xterm)
            d.xdotool("mousemove", str(x + w // 2), str(y + h // 2), "click", "1")
            wait_for(lambda: d.keyboard_focus() == xterm, what="the clicked xterm given the keyboard")
            connection, window = d.plain_window("iconic", iconic=True)
            try:
                wait_for(lambda: window in d.client_windows(), what="the iconified plain window listed")
                wait_for(lambda: d.keyboard_focus() != xterm, 5,
                         what=f"{d.wm.name} leaving the xterm the keyboard: take it off the list")
            finally:
                connection.close()
            d.close(xterm)  # neither is to stand in the panel's list or over Form1
            wait_for(lambda: not {xterm, window} & set(d.client_windows()), what="the xterm and the plain window gone")
            DesktopCases.iconic_map_shown_taking_focus = True
        note(f"{d.session.name}: a window mapped iconified takes the keyboard from the one that has it "
             "(an xterm's too); a click gives it back")
        return True

    # -- the cases -------------------------------------------------------------------------------------
    def test_frames_taskbar_and_lines(self):
        d = self.desktop
        self.start()
        self.assertEqual([w for w in d.client_windows() if d.pid(w) == self.process.pid] if d.ewmh
                         else [self.form1], [self.form1])
        form2 = self.show_form2("He", 2)
        if d.session.tiling:
            self.assert_reachable(form2)
        else:
            self.assert_frames(form2)
        if d.ewmh:
            entries = self.shown_entries(form2)
            self.assertEqual(self.taskbar(), entries)
            if len(entries) == 2 and not d.supports("_NET_WM_STATE_SKIP_TASKBAR"):
                self.plain_window_listed_when_skipped()
            elif len(entries) == 2:  # only where the manager leaves no other way to keep minimising
                self.plain_window_loses_actions_when_skipped()
        self.assertIsNone(self.process.poll())

    def test_form2_has_every_action_from_its_first_mapping(self):
        """Where the manager takes minimising away from a window kept out of the taskbar, the program knows
        it before it first maps Form2: no showing without a minimise button, no blink."""
        d = self.desktop
        self.start()
        form2, readings, unmapped = self.first_showing(watched_for=2)
        self.wait_form2_shows(lines(1))
        self.assertEqual(self.showing_faults(readings, unmapped), [], f"Form2 at its first showing on {d.session.name}")
        if d.ewmh:
            note(f"{d.session.name}: Form2 offered {sorted(readings[-1][1])} from its mapping ({len(readings)} "
                 f"readings), taskbar {[hex(w) for w in self.taskbar()]}")

    def test_an_element_click_brings_form2_to_the_front(self):
        """Also where activating a window does not raise it (icewm, no window manager)."""
        d = self.desktop
        if d.session.tiling:
            self.skipTest(f"{d.session.name}: tiles the windows side by side, neither is in front")
        self.start()
        form2 = self.show_form2()
        if d.ewmh:
            self.activate(self.form1)
        else:
            d.xdotool("windowraise", hex(self.form1))
            d.xdotool("windowfocus", hex(self.form1))
        wait_for(lambda: d.stacking_index(self.form1) > d.stacking_index(form2), what="Form1 in front")
        self.key("Right", "space")
        wait_for(lambda: d.stacking_index(form2) > d.stacking_index(self.form1), what="Form2 in front")
        self.wait_form2_shows(lines(2))

    def test_minimising(self):
        d = self.desktop
        self.start()
        form2 = self.show_form2()
        if not self.can_iconify():
            x, y, w, h = d.client_geometry(self.form1)  # the strip of Form1 below Form2, for the keys to go to Form1
            d.xdotool("mousemove", str(x + w // 2), str(y + h - 10), "click", "1")
            self.key("Right", "space")
            self.wait_form2_shows(lines(2))
            self.assertTrue(d.is_viewable(self.form1) and d.is_viewable(form2))
            self.skipTest(f"{d.session.name}: no client is iconified on request (an xterm neither); "
                          "checked only that the program goes on")
        shown = self.shown_entries(form2) if d.ewmh else None

        # Minimising Form1 takes Form2 along; restoring it brings Form2 back.
        self.minimise(self.form1)
        wait_for(lambda: not d.is_viewable(self.form1) and not d.is_viewable(form2), what="both gone")
        self.restore_from_panel(self.form1)
        wait_for(lambda: d.is_viewable(self.form1) and d.is_viewable(form2), what="Form2 back with Form1")

        # A minimised Form2 is listed by the panel, and the panel brings it back where it was.
        before = d.outer_geometry(form2)
        self.minimise_form2(form2)
        self.click_in_form1("Right", "space")  # the click leaves it minimised, and writes its lines
        self.assertFalse(d.is_viewable(form2))
        self.restore_from_panel(form2)
        wait_for(lambda: d.is_viewable(form2), what="Form2 restored from the panel")
        if d.ewmh and not d.supports("_NET_WM_STATE_SKIP_TASKBAR"):  # no entry to ask for: nothing to map anew for
            self.assertFalse(self.unmapped_within(form2, 1.5), "Form2 withdrawn and mapped anew once restored")
        self.wait_form2_shows(lines(2))
        self.assert_restored_at(form2, before)
        if d.ewmh:
            wait_for(lambda: self.taskbar() == shown,
                     what=lambda: f"Form2's entry as before once restored: {self.taskbar_report(form2)}")

        # The program minimised and restored once more: Form2 comes back with it, not iconic.
        self.minimise(self.form1)
        wait_for(lambda: not d.is_viewable(self.form1) and not d.is_viewable(form2), what="both gone again")
        self.restore_from_panel(self.form1)
        wait_for(lambda: d.is_viewable(self.form1) and d.is_viewable(form2)
                 and (not d.ewmh or "_NET_WM_STATE_HIDDEN" not in d.net_wm_state(form2)),
                 what=lambda: f"Form2 back with Form1 again: Form1 viewable {d.is_viewable(self.form1)}, Form2 "
                      f"{d.is_viewable(form2)} {d.net_wm_state(form2)} WM_STATE {d.wm_state(form2)}")

    def click_in_form1(self, *keys):
        """Clicks Form1 below its buttons, as a user brings it to the front, and presses the keys in it."""
        d = self.desktop
        x, y, w, h = d.client_geometry(self.form1)
        d.xdotool("mousemove", str(x + w // 2), str(y + h - 8), "click", "1")
        if d.ewmh:
            wait_for(lambda: d.active_window() == self.form1, what="Form1 active after a click")
        if keys:
            self.key(*keys)
        wait_for(lambda: self.a11y.focused_button() == "He",
                 what=lambda: f"He focused, not {self.a11y.focused_button()} (active {hex(d.active_window() or 0)}, "
                              f"Form1 {hex(self.form1)}, keyboard on {hex(d.keyboard_focus() or 0)})")

    def test_a_click_on_form1_keeps_the_keyboard_while_form2_settles(self):
        """Form2, mapped anew for its taskbar entry where the manager reads the hint only then (xfwm4), does
        not take the keyboard back from a Form1 that the user clicked right after the element."""
        d = self.desktop
        self.start()
        if not d.ewmh:
            self.skipTest(f"{d.session.name}: no active window to read")
        self.click_element("He")
        self.wait_form2_shows(lines(2))
        self.click_in_form1()  # within a few tenths of a second, before the program has settled the entry
        clicked = time.monotonic()
        while time.monotonic() < clicked + 2:  # the entry is settled within 0.8 s of the mapping
            active = d.active_window()
            if active != self.form1:
                self.fail(f"{hex(active or 0)} active {time.monotonic() - clicked:.2f}s after Form1 was clicked "
                          f"(Form1 {hex(self.form1)})")
            time.sleep(0.02)
        self.assertEqual(self.a11y.focused_button(), "He")

    def test_restoring_the_program_activates_the_window_that_was_active(self):
        d = self.desktop
        self.start()
        form2 = self.show_form2("He", 2)  # the click leaves the focus on He
        if not d.ewmh or not self.can_iconify():
            self.skipTest(f"{d.session.name}: no minimising through EWMH requests; not tried")
        # The last case is what jwm, fluxbox and fvwm do as they iconify Form1 (xfwm4 at times): the
        # activation handed to Form2 just before; made here on every desktop, with a loaded manager's lag.
        for window, title, handed_to in ((self.form1, "Form1", None), (form2, "Form2", None),
                                         (self.form1, "Form1", form2)):
            with self.subTest(active=title, **({"handed_off_to": "Form2"} if handed_to else {})):
                # A user's pauses: after the windows come back (the program answers a manager's focusing a
                # window it has just mapped within 0.1 s), and between activating a window and minimising
                # the program (it counts another form's activation once it has stood 0.3 s; a hand-off
                # stands less).
                time.sleep(0.6)
                self.activate(window)
                wait_for(lambda: self.a11y.active(title),
                         what=lambda: f"{title} active in the program: the manager says {hex(d.active_window() or 0)} "
                                      f"is, the keyboard is on {hex(d.keyboard_focus() or 0)} (Form1 {hex(self.form1)} "
                                      f"{sorted(d.net_wm_state(self.form1))}, Form2 {hex(form2)} "
                                      f"{sorted(d.net_wm_state(form2))})")
                time.sleep(0.6)
                if handed_to:
                    self.desktop.hand_off(handed_to, self.form1, lag=0.05)
                else:
                    self.minimise(self.form1)
                wait_for(lambda: not d.is_viewable(self.form1) and not d.is_viewable(form2), what="both gone")
                self.restore_from_panel(self.form1)
                wait_for(lambda: d.is_viewable(self.form1) and d.is_viewable(form2), what="both back")
                self.assert_none_demands_attention((self.form1, form2), 3)
                wait_for(lambda: d.active_window() == window,
                         what=lambda: f"{title} active again, not {hex(d.active_window() or 0)} "
                                      f"(Form1 {hex(self.form1)}, Form2 {hex(form2)})")
                if window == self.form1:  # its focus where it was, and the keyboard working in it
                    wait_for(lambda: self.a11y.focused_button() == "He", what="He focused again")
                    self.key("Tab")
                    wait_for(lambda: self.a11y.focused_button() == "Li", what="Tab going on to Li")
                    self.key("shift+Tab")
                    wait_for(lambda: self.a11y.focused_button() == "He", what="back on He")

    def assert_none_demands_attention(self, windows, seconds):
        """For the whole time no window demands attention (a manager marks a window whose activation it
        refused, and keeps the mark until the window is used)."""
        d = self.desktop
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            marked = [w for w in windows if "_NET_WM_STATE_DEMANDS_ATTENTION" in d.net_wm_state(w)]
            if marked:
                self.fail(f"{', '.join(d.title(w) or hex(w) for w in marked)} demanding attention: user time "
                          f"{[d.user_time(w) for w in marked]}, active {hex(d.active_window() or 0)}")
            time.sleep(0.02)

    def start_with_form2(self):
        """Form2 shown; the test is skipped where there is no window manager to close, maximise or minimise it."""
        self.start()
        form2 = self.show_form2()
        if not self.desktop.window_manager:
            self.skipTest("no window manager: no close box, no maximise or minimise")
        return form2

    def test_closing_a_minimised_form2(self):
        d = self.desktop
        form2 = self.start_with_form2()
        if not d.ewmh or not self.can_iconify():
            self.skipTest(f"{d.session.name}: no minimising through EWMH requests; minimise, close, click not tried")
        # Minimised, closed, shown again: still minimised, in the taskbar, with the new lines, and
        # restored where it was.
        shown = self.shown_entries(form2)
        before = d.outer_geometry(form2)
        self.minimise_form2(form2)
        d.close(form2)
        wait_for(lambda: form2 not in d.client_windows(), what="Form2 closed while minimised")
        takes_focus = self.iconic_map_takes_focus()
        if takes_focus:  # Form2 shown again minimised takes the keyboard from Form1
            self.click_in_form1("Right")
            self.key("space")
        else:
            self.click_in_form1("Right", "space")
        wait_for(lambda: self.taskbar() == [self.form1, form2],
                 what=lambda: f"Form2 back, minimised, in the taskbar: {self.taskbar_report(form2)}")
        if takes_focus:
            self.click_in_form1()
        self.assertFalse(d.is_viewable(form2))
        self.restore_from_panel(form2)
        wait_for(lambda: d.is_viewable(form2), what="Form2 restored from the panel")
        self.wait_form2_shows(lines(2))
        self.assert_restored_at(form2, before)
        wait_for(lambda: self.taskbar() == shown,
                 what=lambda: f"Form2's entry as before once restored: {self.taskbar_report(form2)}")

    def test_closing_a_maximised_form2(self):
        d = self.desktop
        form2 = self.start_with_form2()
        if not d.ewmh or d.session.tiling:
            self.skipTest(f"{d.session.name}: no maximise through EWMH requests; not tried")
        # Maximised, closed, shown again: maximised, and un-maximising gives back its size and place, also
        # where a plain client mapped again at its maximised size does not get them back.
        if desktops.Quirk.STATE_ADD_TOGGLES in d.session.quirks:
            self.plain_window_unmaximised_by_a_second_add()
            self.skipTest(f"{d.session.name}: a request to add the maximised state toggles it, a plain window's "
                          "too, and Qt sends it twice; not tried")
        can_maximise, xterm_keeps_place = self.xterm_after_close()
        if not can_maximise:
            self.skipTest(f"{d.session.name}: an xterm is not maximised again after a close either; not tried")
        normal = d.outer_geometry(form2)
        d.run_text(["wmctrl", "-i", "-r", hex(form2), "-b", "add,maximized_vert,maximized_horz"])
        wait_for(lambda: {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"} <= d.net_wm_state(form2),
                 what="Form2 maximised")
        d.close(form2)
        wait_for(lambda: not d.is_viewable(form2), what="Form2 closed")
        self.assertIsNone(self.process.poll())
        self.activate(self.form1)
        self.click_element("Li")
        self.wait_form2_shows(lines(3))
        closed, form2 = form2, self.form2()
        self.assertEqual(form2, closed)  # the same native window: closing only hid it
        wait_for(lambda: "_NET_WM_STATE_MAXIMIZED_VERT" in d.net_wm_state(form2), what="Form2 maximised again")
        d.run_text(["wmctrl", "-i", "-r", hex(form2), "-b", "remove,maximized_vert,maximized_horz"])
        wait_for(lambda: "_NET_WM_STATE_MAXIMIZED_VERT" not in d.net_wm_state(form2), what="Form2 un-maximised")
        wait_for(lambda: d.outer_geometry(form2) == normal, 10,
                 what=lambda: f"Form2 back at {normal}, not {d.outer_geometry(form2)}")
        if not xterm_keeps_place:
            note(f"{d.session.name}: Form2 un-maximised after a close back at {normal}, unlike the xterm")

    def test_unpainted_form2_shows_its_background(self):
        """Mapped while the program cannot paint: the detail window shows its background, not what was on
        the screen there (Form1's buttons)."""
        d = self.desktop
        self.start()
        form2 = self.show_form2()
        d.close(form2)
        wait_for(lambda: not d.is_viewable(form2), what="Form2 closed")
        x, y, w, h = d.client_geometry(self.form1)
        background = d.pixels(self.form1, w - 3, h - 3, 1, 1)  # below the grid, right of the last column
        self.process.send_signal(signal.SIGSTOP)
        try:
            d.xdotool("windowmap", str(form2))
            wait_for(lambda: d.is_viewable(form2), what="Form2 mapped")
            fx, fy, fw, fh = d.client_geometry(form2)
            shown = wait_for(lambda: d.pixels(form2, 0, 0, fw, fh), what="Form2's pixels")
            self.assertEqual(shown, background, f"Form2 unpainted shows {len(shown)} colours")
        finally:
            self.process.send_signal(signal.SIGCONT)

    def test_closing_form1_ends_the_program(self):
        """Also while Form2 is shown."""
        self.start()
        self.show_form2("Fe", 26)
        if self.desktop.window_manager:
            self.desktop.close(self.form1)
        else:
            note("no window manager: no close box; the program is ended by SIGTERM")
            self.process.terminate()
        self.assertEqual(self.exit_status(), 0)


if __name__ == "__main__":
    if not desktops.selected(os.environ.get("WINDOW_MANAGER", "openbox")):
        print("an opt-in desktop: DESKTOPS=all runs it", file=sys.stderr)
        sys.exit(SKIPPED)
    unittest.main(verbosity=2)
