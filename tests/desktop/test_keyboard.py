"""The keyboard in the periodic table window, with real key presses: the menu bar's keyboard mode and the keys
that could scroll the client area."""
import Xlib.X

from harness.expected_lines import lines
from harness.launcher import tearDownModule, ProgramTest, unittest, wait_for


class MenuBar(ProgramTest):
    def pixels(self, rect):
        """What the X server shows there."""
        x, y, w, h = rect
        return self.desktop.x().screen().root.get_image(x, y, w, h, Xlib.X.ZPixmap, 0xFFFFFFFF).data

    def menu_items(self):
        items = self.Accessible.find_all(self.a11y.window("Form1"), "menu item")
        self.assertEqual([item.name for item in items], ["Arquivo", "Elementos", "Ácidos", "Bases", "Propriedades TP"])
        return [tuple(round(v * self.scale) for v in self.a11y.extents(item)) for item in items]

    def test_lone_alt_and_f10_show_the_selected_item_and_give_the_keyboard_back(self):
        self.start()
        self.key("Right")
        wait_for(lambda: self.a11y.focused_button() == "He", what="He focused")
        items = self.menu_items()
        unselected = [self.pixels(r) for r in items]

        def drawn_differently():
            return [i for i, r in enumerate(items) if self.pixels(r) != unselected[i]]

        for enter in ("alt", "F10"):
            with self.subTest(key=enter):
                for keys, selected in (([enter], [0]), (["Right"], [1]), (["Left", "Left"], [4]),
                                       (["Escape"], [])):
                    self.key(*keys)
                    wait_for(lambda: drawn_differently() == selected,
                             what=f"{keys}: items {selected} drawn as selected")
                wait_for(lambda: self.a11y.focused_button() == "He", what="He focused again")
                # The same key again leaves the keyboard mode too.
                self.key(enter)
                wait_for(lambda: drawn_differently() == [0], what=f"{enter}: the first item drawn as selected")
                self.key(enter)
                wait_for(lambda: self.a11y.focused_button() == "He" and drawn_differently() == [],
                         what=f"{enter} again: He focused, no item selected")

        # An access key in the keyboard mode selects its item, which ends the mode.
        self.key("alt")
        wait_for(lambda: drawn_differently() == [0], what="the first item drawn as selected")
        self.key("alt+c")
        wait_for(lambda: self.a11y.focused_button() == "He" and drawn_differently() == [],
                 what="He focused, no item selected")
        self.key("space")
        self.wait_form2_shows(lines(2))


class ClientArea(ProgramTest):
    def test_page_keys_keep_the_focused_button_in_view(self):
        d = self.desktop
        self.start()
        d.xdotool("windowsize", hex(self.form1), "300", "200")
        wait_for(lambda: d.client_geometry(self.form1)[2:] == (300, 200), what="Form1 smaller than the grid")
        # Each row reaches its button with keys that scroll it into view, then presses the key under test.
        for reach, number, symbol, key in ((["Tab"] * 25, 26, "Fe", "Page_Down"), (["Tab"] * 30, 56, "Ba", "Page_Up"),
                                           (["Tab"], 57, "La", "KP_Prior"), (["shift+Tab"] * 54, 3, "Li", "End"),
                                           (["shift+Tab"], 2, "He", "Home")):
            with self.subTest(key=key):
                self.activate(self.form1)
                self.key(*reach)
                wait_for(lambda: self.a11y.focused_button() == symbol, what=f"{symbol} focused")
                before = self.a11y.extents(self.a11y.button(symbol))
                cx, cy, cw, ch = d.client_geometry(self.form1)
                bx, by, bw, bh = (round(v * self.scale) for v in before)
                self.assertTrue(cx <= bx and bx + bw <= cx + cw and cy <= by and by + bh <= cy + ch,
                                f"{symbol} at {before} outside the client area {cx, cy, cw, ch}")
                # Space clicks the button once the key has been handled: its lines mark the moment.
                self.key(key, "space")
                self.wait_form2_shows(lines(number))
                self.assertEqual(self.a11y.extents(self.a11y.button(symbol)), before)


if __name__ == "__main__":
    unittest.main(verbosity=2)
