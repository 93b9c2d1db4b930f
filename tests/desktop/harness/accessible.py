"""Reads the program through the accessibility bus (Debian's pyatspi; the environment must name the
desktop's session bus before this module is imported)."""
import pyatspi

from .xserver import wait_for


class Accessible:
    def __init__(self, pid):
        self.pid = pid

    def application(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == self.pid:
                    return app
            except Exception:  # an application going away while we look
                continue
        return None

    def window(self, title):
        app = self.application()
        if app is None:
            return None
        try:
            children = [app.getChildAtIndex(i) for i in range(app.childCount)]
            return next((child for child in children if child is not None and child.name == title), None)
        except Exception:  # the application or a window going away while we look
            return None

    @staticmethod
    def find_all(root, role):
        """The nodes of a role under root. A node that goes away while we look (GLib.GError "does not
        exist", as a panel's task button does when its window changes) is passed over."""
        found = []

        def walk(node, depth):
            if node is None or depth > 8:
                return
            try:
                if node.getRoleName() == role:
                    found.append(node)
                children = [node.getChildAtIndex(i) for i in range(node.childCount)]
            except Exception:  # GLib.GError and the like: the object is gone
                return
            for child in children:
                walk(child, depth + 1)

        walk(root, 0)
        return found

    def buttons(self):
        return wait_for(lambda: self.find_all(self.window("Form1"), "push button") if self.window("Form1") else None,
                        what="the element buttons on the accessibility bus")

    def button(self, symbol):
        for button in self.buttons():
            if button.name == symbol:
                return button
        raise AssertionError(f"no button {symbol!r}")

    def centre_of(self, node):
        x, y, width, height = self.extents(node)
        return x + width // 2, y + height // 2

    def slot_texts(self):
        window = self.window("Form2")
        if window is None:
            return None
        try:
            return [label.name for label in self.find_all(window, "label")]
        except Exception:  # a label going away while we read it: read again
            return None

    def extents(self, node):
        e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return e.x, e.y, e.width, e.height

    def showing(self, window_title, role):
        """The nodes of a role that are on the screen in a window."""
        window = self.window(window_title)
        return [n for n in self.find_all(window, role) if n.getState().contains(pyatspi.STATE_SHOWING)]

    def active(self, title):
        """Whether the program has the window active (the window manager may have said so before)."""
        window = self.window(title)
        try:
            return window is not None and window.getState().contains(pyatspi.STATE_ACTIVE)
        except Exception:  # gone while we look
            return False

    def focused_button(self):
        for button in self.buttons():
            try:
                if button.getState().contains(pyatspi.STATE_FOCUSED):
                    return button.name
            except Exception:  # gone while we look
                continue
        return None
