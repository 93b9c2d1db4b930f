"""What a screen reader sees: a frame and a dialog, 109 named push buttons that can be pressed, the slots'
texts, the menu."""
import unittest

import pyatspi

from harness.expected_lines import SYMBOLS, lines
from harness.launcher import ProgramTest, tearDownModule, wait_for  # noqa: F401


class Accessibility(ProgramTest):
    def test_windows_are_frames_and_buttons_are_named_by_symbol(self):
        self.start()
        form1 = self.a11y.window("Form1")
        self.assertEqual(form1.getRoleName(), "frame")
        buttons = self.a11y.buttons()
        self.assertEqual([b.name for b in buttons], SYMBOLS)
        for button in buttons:
            self.assertEqual(button.getRoleName(), "push button")
            self.assertEqual(button.description, "")
        menu_items = self.a11y.find_all(form1, "menu item")
        self.assertEqual([m.name for m in menu_items], ["Arquivo", "Elementos", "Ácidos", "Bases", "Propriedades TP"])

    def test_buttons_press_through_their_action(self):
        self.start()
        for symbol, number in (("Fe", 26), ("H", 1), ("Li", 3)):
            action = self.a11y.button(symbol).queryAction()
            names = [action.getName(i) for i in range(action.nActions)]
            action.doAction(names.index("Press"))
            self.wait_form2_shows(lines(number))
        form2 = self.a11y.window("Form2")
        self.assertEqual(form2.getRoleName(), "dialog")  # so that a screen reader reads its lines out
        self.assertEqual([l.getRoleName() for l in self.a11y.find_all(form2, "label")], ["label"] * 15)

    def test_every_element_is_reached_with_the_keyboard(self):
        self.start()
        buttons = self.a11y.buttons()
        for i in range(len(SYMBOLS) + 1):
            expected = buttons[i % len(SYMBOLS)]
            wait_for(lambda: expected.getState().contains(pyatspi.STATE_FOCUSED), timeout=5,
                     what=f"{expected.name} focused")
            self.key("Tab")
        self.key("shift+Tab", "shift+Tab")  # from He back over H to Une
        wait_for(lambda: buttons[-1].getState().contains(pyatspi.STATE_FOCUSED), what="Une focused")
        self.key("Tab", "Return")
        self.wait_form2_shows(lines(1))


if __name__ == "__main__":
    unittest.main(verbosity=2)
