"""The fifteen lines the detail window must show for each element, written apart from the catalogue, which the
catalogue's own test checks the table against too: tests/catalogue/elements.txt gives every element's number,
symbol and name, and tests/catalogue/expected_lines.json the entries written out in full (leading blanks and
odd spellings included) whose other lines the rest share."""
import json
import os

_CATALOGUE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "catalogue")

with open(os.path.join(_CATALOGUE, "expected_lines.json"), encoding="utf-8") as f:
    EXPECTED_LINES = {int(number): lines for number, lines in json.load(f).items()}

with open(os.path.join(_CATALOGUE, "elements.txt"), encoding="utf-8") as f:
    _ELEMENTS = [line.split() for line in f if line.strip() and not line.startswith("#")]

SYMBOLS = [symbol for _, symbol, _, _ in _ELEMENTS]


def lines(number):
    if not 1 <= number <= len(_ELEMENTS):
        raise LookupError(f"no element {number}")
    _, symbol, name, like = _ELEMENTS[number - 1]
    written = list(EXPECTED_LINES[int(like)])
    if name != "-":
        written[:3] = [f"Nome do elemento = {name}", f"Símbolo Atômico = {symbol}", f"Número Atômico = {number}"]
    return written
