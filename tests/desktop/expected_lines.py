"""The fifteen lines the detail window must show for the elements the tests click, as the catalogue holds
them (leading blanks and odd spellings included), written out once in tests/catalogue/expected_lines.json,
which the catalogue's own test checks the table against: hydrogen, helium (the one small letter), lithium,
oxygen (the first with leading blanks), iron, barium, lanthanum (the last named kind), promethium (no name),
actinium, nobelium (no blanks) and element 109."""
import json
import os

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "catalogue", "expected_lines.json"),
          encoding="utf-8") as f:
    EXPECTED_LINES = {int(number): lines for number, lines in json.load(f).items()}


def lines(number):
    if number not in EXPECTED_LINES:
        raise LookupError(f"no expected lines written out for element {number}: add them to expected_lines.json")
    return list(EXPECTED_LINES[number])
