# Ovra — the parameter table as the bank generator sees it, read from engine/Params.cpp so the
# two can never disagree on rows, ranges, defaults or list items.
# SPDX-License-Identifier: GPL-3.0-or-later
import pathlib
import re
import struct

ROOT = pathlib.Path(__file__).resolve().parents[2]

_ROW = re.compile(r'\{\s*"(\d+)",\s*"([^"]+)",\s*(-?[\d.]+)f,\s*(-?[\d.]+)f,\s*(-?[\d.]+)f,\s*(\w+),\s*(nullptr|"[^"]*")\s*\}')


def as_float32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


class Row:
    def __init__(self, index, pid, name, lo_end, hi_end, default, kind, items):
        self.index, self.id, self.name = index, pid, name
        # The table's ends are floats in the engine; compare against those exact values.
        self.lo, self.hi = as_float32(min(lo_end, hi_end)), as_float32(max(lo_end, hi_end))
        self.default, self.kind = default, kind
        self.items = items.strip('"').split(',') if items != 'nullptr' else []

    def value_of_item(self, item):
        """The panel value that selects a list item (the low end for the first item)."""
        k = self.items.index(item)
        return self.lo + k * (self.hi - self.lo) / (len(self.items) - 1)


def load_rows():
    text = (ROOT / 'engine' / 'Params.cpp').read_text()
    found = _ROW.findall(text)
    rows = [Row(i, pid, name, float(a), float(b), float(d), kind, items)
            for i, (pid, name, a, b, d, kind, items) in enumerate(found)]
    assert len(rows) == 92, f'expected 92 parameter rows, found {len(rows)}'
    return rows


ROWS = load_rows()
BY_NAME = {r.name: r for r in ROWS}



def value_text(row, value):
    """General form, six significant digits, and never outside the row once read as a float."""
    if isinstance(value, str):
        if row.kind == 'PolyMono':
            value = {'Poly': 0.0, 'Mono': 1.0}[value]
        else:
            value = row.value_of_item(value)
    value = float(value)
    if row.kind in ('Semitones', 'Voices', 'PolyMono'):
        assert value == round(value), f'{row.name} takes whole numbers, not {value}'
    assert row.lo <= as_float32(value) <= row.hi, f'{row.name} = {value} is outside {row.lo}..{row.hi}'
    text = '%g' % value
    if text == '-0':
        text = '0'
    assert row.lo <= as_float32(float(text)) <= row.hi, f'{row.name}: {text} leaves the range'
    return text
