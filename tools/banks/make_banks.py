#!/usr/bin/env python3
# Ovra — writes the four factory bank texts (assets/bank*.csv) from the sounds in sounds.py.
# Trims are measured, not designed: after this, run `ovra_patch_tool trim` to rewrite the trim
# texts for the new sounds.
# SPDX-License-Identifier: GPL-3.0-or-later
import sys

from params import ROOT, ROWS, value_text
from sounds import SOUNDS, FAMILY_OF
from voicing import CONTROLS

ASSETS = ROOT / 'assets'

DEFAULT_FAMILIES = ['Pads', 'Strings', 'Brass', 'Keys', 'Organs', 'Plucks', 'Bells', 'Sync and FM',
                    'Leads', 'Basses', 'Percussion', 'Effects']


def of_families(*labels):
    return [n for label in labels for n in SOUNDS if FAMILY_OF[n] == label]


def variant(name, **changes):
    """A sound under its own name with a few controls changed: same voice, other surroundings."""
    return (name, dict(SOUNDS[name], **changes))


def same(names):
    return [(n, SOUNDS[n]) for n in names]


# Default: every core sound by family, and the first pad once more with the phaser turned up.
default_bank = same(of_families(*DEFAULT_FAMILIES))
default_bank.insert(len(of_families('Pads')), variant('Warm Pad', fzmix=-1, fzrate=-6.4, fztone=6))

# Tessmar: a player's bank of single-voice sounds, wheel range widened for bending.
TESSMAR_CLASSICS = ['Saw Bass', 'Acid Bass', 'Glide Bass', 'Saw Lead', 'Sync Lead', 'Screamer',
                    'Trumpet', 'Siren']
tessmar_bank = same(of_families('Tessmar solo')[:6]) + \
    [variant(n, bend=7) for n in TESSMAR_CLASSICS] + same(of_families('Tessmar solo')[6:])


def hx_colour(name):
    """Hx plays the core sounds through a slow phaser; the rest of the voice stays as it is, so the
    sound keeps its loudness and its trim."""
    if SOUNDS[name]['fzmix'] > -4:
        return (name, SOUNDS[name])
    return variant(name, fzmix=-2.6, fzrate=-6.2, fztone=4.5)


HX_CLASSICS = of_families('Pads', 'Strings', 'Keys', 'Plucks', 'Organs', 'Sync and FM', 'Bells',
                          'Effects')
hx_bank = same(of_families('Hx washes')) + [hx_colour(n) for n in HX_CLASSICS]

# More patches: the performance sounds again, new instruments, and one heavier brass under the
# same name as the section it grew from.
MORE_CLASSICS = of_families('Basses', 'Leads', 'Brass', 'Percussion', 'Keys', 'Plucks') + \
    of_families('Organs')[:7]
more_bank = same(of_families('More patches instruments')) + same(MORE_CLASSICS)
more_bank.insert(more_bank.index(('Fat Brass', SOUNDS['Fat Brass'])) + 1,
                 variant('Fat Brass', det=0.24, m1b=10, o2_oct=-1, drive=10, cut=4.2, vol=3.0,
                         fe1=4.5, rvmix=-3))

BANKS = [('bank1_Default.csv', default_bank, 128), ('bank2_Tessmar.csv', tessmar_bank, 20),
         ('bank3_Hx.csv', hx_bank, 90), ('bank4_Patches.csv', more_bank, 91)]


def csv_line(name, controls):
    by_name = {CONTROLS[k]: v for k, v in controls.items()}
    return ','.join([name] + [value_text(row, by_name[row.name]) for row in ROWS])


def main():
    names = set()
    for file_name, bank, expected in BANKS:
        assert len(bank) == expected, f'{file_name}: {len(bank)} patches, expected {expected}'
        names.update(n for n, _ in bank)
        text = ''.join(csv_line(n, c) + '\r\n' for n, c in bank)
        (ASSETS / file_name).write_bytes(text.encode('ascii'))
        print(f'{file_name}: {len(bank)} patches')
    assert len(names) == len(SOUNDS) == 165, f'{len(names)} distinct names'
    return 0


if __name__ == '__main__':
    sys.exit(main())
