# Ovra — the factory sounds, by family. Each family is a shared voicing plus the few controls that
# make each member what it is. Names here are unique: a bank lists a sound by its name, and
# make_banks.py decides which sounds each bank holds and how a bank colours them.
# SPDX-License-Identifier: GPL-3.0-or-later
from voicing import sound, amp_fall, amp_rise, KORG, ROLAND, LADDER

SOUNDS = {}
FAMILY_OF = {}
REGISTER_OF = {}
_family = [None, None]

# Where a sound is played, which is where it is levelled and measured (ovra_patch_tool):
# 'bass' lines C1..C3, 'melody' lines C4..C5 for leads, 'line' for solo instruments C3..C5,
# 'chords' across C3..C5, 'hits' for drums C2..C4.
REGISTERS = ('bass', 'melody', 'line', 'chords', 'hits')


def family(label, register):
    """Sounds added from here on belong to this family and are played in this register."""
    _family[:] = [label, register]


def layer(*parts, **changes):
    """Controls shared by a family: later parts win."""
    merged = {}
    for part in parts + (changes,):
        merged.update(part)
    return merged


def add(name, *layers, register=None, **changes):
    """A sound of the current family; register names where it is played when that is not
    where its family is played."""
    assert name not in SOUNDS, f'{name} defined twice'
    assert 4 <= len(name) <= 21 and name == name.strip() and ',' not in name, name
    assert all(32 <= ord(c) < 127 for c in name), name
    SOUNDS[name] = sound(*layers, **changes)
    FAMILY_OF[name] = _family[0]
    REGISTER_OF[name] = register or _family[1]
    assert REGISTER_OF[name] in REGISTERS, name
    # One voice plays one note of a chord: a mono sound is levelled on single notes.
    assert SOUNDS[name]['mono'] == 'Poly' or REGISTER_OF[name] not in ('chords', 'hits'), name


# ---------------------------------------------------------------------------------------------
# Shared gestures
MONO = layer(mono='Mono', voices=1)
DRY = layer(rvmix=-5)
ROOM = layer(rvsize=4, rvdamp=6, rvmix=-3.8)
HALL = layer(rvsize=8, rvwidth=9, rvdamp=4, rvmix=-2.8)
VIBRATO = layer(b_l1=1.3, o2_l1=1.3, l1rate=-1.4, l1sync=0)
DELAYED_VIBRATO = layer(b_l1=1.8, o2_l1=1.8, l1rate=-1.4, l1envon='On', l1envsel='Env 2', l1envamt=6)
CHORUS = layer(det=0.09, m2=7)
PHASER = layer(fzmix=-1.5, fzrate=-6, fztone=5)

# ---------------------------------------------------------------------------------------------
# Basses: mono, an octave down, the ladder closed and opened by a short Env1.
family('Basses', 'bass')
BASS = layer(MONO, DRY, vol=5.9, b_oct=-1, o2_oct=-1, ftype=LADDER, cut=3.4, res=2, fe1=3.5,
            e1a=0, e1d=5.4, e1s=2, e1r=5, e2a=0, e2d=6, e2s=8, e2r=amp_fall(0.04), drive=2.5,
            bend=2)

add('Round Bass', BASS, b_wave='Triangle', m1b=10, o2_wave='Square', m2=3, o2_oct=-2, cut=3.0, res=0.5, fe1=2)
add('Saw Bass', BASS, b_wave='Saw', m1b=5, o2_wave='Saw', m2=5, det=0.07, cut=3.6, fe1=4)
add('Square Bass', BASS, b_wave='Square', m1b=9, o2_wave='Square', m2=0, cut=3.8, res=1.5, fe1=3)
add('Acid Bass', BASS, b_wave='Saw', m1b=9, m2=0, b_oct=0, ftype=KORG, cut=3.2, res=7.8, fe1=5,
    e1d=4.8, e1s=0, porta=-1.5, e2s=10, drive=5, vol=2.9)
add('Acid Squelch', BASS, b_wave='Square', m1b=9, m2=0, b_oct=0, ftype=ROLAND, cut=3.0, res=8.6,
    fe1=5.5, e1d=5.2, e1s=0, drive=5, porta=-1, gliss='Glide', vol=2.77)
add('Sub Bass', BASS, b_wave='Triangle', m1b=10, m2=0, b_oct=-1, cut=4, res=0, fe1=0)
add('Pluck Bass', BASS, b_wave='Saw', m1b=9, o2_wave='Pulse', o2_pw=2.5, m2=5, cut=2.8, fe1=5.5,
    e1d=4.6, e1s=0, e2d=amp_fall(0.35), e2s=0)
add('Fat Ladder Bass', BASS, b_wave='Saw', m1b=5, o2_wave='Saw', m2=5, det=0.15, o2_oct=-2,
    cut=3.0, res=3.5, fe1=3.5, drive=4.5)
add('Rubber Bass', BASS, b_wave='Square', m1b=9, m2=0, cut=2.6, res=6.5, fe1=4, e1d=5.7, e1s=1,
    abtime=-1, b_ab=0.15)
add('Sync Bass', BASS, b_wave='Saw', m1b=3, o2_wave='Saw', m2=9, sync=8, o2_oct=0, det=0.3,
    detrange='Wide', cut=4, fe1=3, o2_ab=0.6, abtime=-3)
add('FM Bass', BASS, b_wave='Triangle', m1b=4, o2_wave='Triangle', m2=10, fm=7, fmsrc='Osc1B',
    o2_oct=-1, ftype=ROLAND, cut=4.5, res=1, fe1=2.5)
add('Organ Bass', BASS, m1b=0, m1a=9, f32=6, f16=10, f8=5, awave='Square', cut=4.2, res=0.5,
    fe1=1.5)
add('Wobble Bass', BASS, b_wave='Saw', m1b=9, o2_wave='Square', m2=7, det=0.1, cut=2.8, res=5,
    fe1=0, fl2=3.5, l2wave='Sine', l2rate=-2.5, l2sync=8, l1sync=8, drive=5)
add('Glide Bass', BASS, b_wave='Pulse', b_pw=3, m1b=9, o2_wave='Saw', m2=6, det=0.05, porta=-2.4,
    cut=3.6, res=3, fe1=3)
add('Punch Bass', BASS, b_wave='Square', m1b=9, o2_wave='Saw', m2=6, o2_oct=-2, cut=3.2, fe1=6,
    e1d=4.2, e1s=1.5, drive=6.5, b_ab=0.08, o2_ab=0.08, abtime=0.5)
add('Deep Pulse Bass', BASS, b_wave='Pulse', b_pw=2, b_pwm='LFO', b_pwmlfo='LFO2', l2rate=-3.5,
    m1b=10, m2=0, b_oct=-2, cut=3.8, res=1, fe1=2)
add('Growl Bass', BASS, b_wave='Saw', m1b=9, o2_wave='Saw', m2=8, det=-0.2, ftype=KORG, fopt='On',
    cut=3.2, res=6, fe1=3, fosc=1, foscsrc='Osc2', drive=7)
add('Hollow Bass', BASS, b_wave='Square', m1b=7, o2_wave='Triangle', m2=9, o2_oct=0, det=0.02,
    hp=2.5, ftype=ROLAND, cut=4.6, res=4, fe1=1.5, e2d=6.6, e2s=5)

# ---------------------------------------------------------------------------------------------
# Leads: mono with glide, a touch of vibrato, the filter fairly open. The ladder's input saturates
# and folds a bright wave back down the spectrum, worst high up: into the ladder the mixer stays
# near 3 per oscillator. Hard sync resets Osc2 on whole samples, a jitter that folds more the
# higher the note: the sync sounds put an Osc1A triangle under the saw and close the four-pole
# Type 2 just above the sync formant, so high up mostly the clean fundamental passes.
family('Leads', 'melody')
LEAD = layer(MONO, ROOM, VIBRATO, vol=4.7, ftype=LADDER, cut=6, res=2, fe1=1.5, e1a=0, e1d=6, e1s=6,
            e2a=0, e2d=5, e2s=10, e2r=amp_fall(0.02), porta=-0.6, bend=2, drive=3)

add('Saw Lead', LEAD, b_wave='Saw', m1b=3, o2_wave='Saw', m2=3, det=0.08)
add('Square Lead', LEAD, b_wave='Square', m1b=4, m2=0, cut=5.6, res=1, vol=3.03)
add('Sync Lead', LEAD, ftype=ROLAND, fopt='On', b_wave='Saw', m1b=6, o2_wave='Saw', m2=4.5, sync=8,
    o2_oct=0, det=0.6, detrange='Wide', m1a=10, f8=10, awave='Triangle', fe1=0, cut=6.2, o2_l2=4,
    o2_l2range='Hi', l2rate=-3.5, vol=3.46)
add('Screamer', LEAD, b_wave='Saw', m1b=9, o2_wave='Pulse', o2_pw=2, m2=7, det=0.1, ftype=KORG,
    fopt='On', cut=5.8, res=7, drive=8)
add('Soft Lead', LEAD, b_wave='Triangle', m1b=10, o2_wave='Triangle', m2=6, o2_oct=1, cut=5.8,
    res=0, e2a=4.2, e2r=5.6, drive=1.7)
add('Whistle Lead', LEAD, b_wave='Triangle', m1b=10, m2=0, b_oct=1, ftype=ROLAND, cut=8.2, res=0,
    hp=4, e2a=4.5, e2r=5.2, porta=-1.8, b_l1=1.8)
add('Fifth Lead', LEAD, b_wave='Saw', m1b=3, o2_wave='Saw', m2=3, det=7 / 12, detrange='Wide',
    detnote='Note', cut=5.8)
add('PWM Lead', LEAD, b_wave='Pulse', b_pw=6, b_pwm='LFO', b_pwmlfo='LFO2', l2rate=-2.8, m1b=4,
    m2=0, cut=6.4, res=1.5)
add('Ring Lead', LEAD, b_wave='Saw', m1b=6, o2_wave='Square', m2=0, det=0.37, detrange='Wide',
    ringsrc='Osc1B', mring=8, cut=6.6, vol=2.95)
add('Gliss Lead', LEAD, b_wave='Square', m1b=3, o2_wave='Saw', m2=2.5, det=0.05, porta=-3.5,
    gliss='Gliss', cut=6.2)
add('Vibrato Lead', LEAD, DELAYED_VIBRATO, b_wave='Saw', m1b=3, o2_wave='Triangle', m2=2.5,
    o2_oct=-1, e2a=3, cut=5.8)
add('Drive Lead', LEAD, b_wave='Square', m1b=3, o2_wave='Saw', m2=3, det=-0.12, cut=5.4, res=3,
    drive=3.5, fe1=2.5, e1d=6.5, e1s=3, vol=2.81)
add('Thin Lead', LEAD, b_wave='Pulse', b_pw=0.8, m1b=10, m2=0, hp=4.5, ftype=ROLAND, cut=7.5,
    res=2)
add('Chiptune Lead', LEAD, DRY, b_wave='Pulse', b_pw=2.5, m1b=10, m2=0, ftype=ROLAND, cut=10,
    res=0, porta=0, b_l1=0, o2_l1=0, e2r=amp_fall(0.015), gliss='Gliss', vol=2.55)
add('Solo Horn', LEAD, HALL, b_wave='Square', m1b=8, o2_wave='Triangle', o2_oct=-1, m2=6,
    b_l1=0, o2_l1=0, ftype=ROLAND, cut=3.8, res=0.5, fe1=2.5, e1a=6.2, e1d=7, e1s=6,
    e2a=amp_rise(0.12), e2r=5.6, porta=-0.3)
add('Bender Lead', LEAD, b_wave='Saw', m1b=3, o2_wave='Square', m2=3, o2_oct=-1, b_ab=0.12,
    o2_ab=0.12, abdir='Up', abtime=-3.2, cut=6.2, bend=12)

# ---------------------------------------------------------------------------------------------
# Pads: slow envelopes, detuned pairs, slow movement, a hall. The cutoff does not follow the key,
# so it sits near the top of a pad's range (C6) and a two-pole slope keeps the low notes mellow.
family('Pads', 'chords')
PAD = layer(HALL, vol=3.9, voices=10, ftype=ROLAND, cut=5.6, res=1.5, e1a=7.2, e1d=8, e1s=5, e1r=8,
           e2a=7, e2d=8, e2s=9, e2r=7.6, det=0.1, m1b=8, m2=8, l2rate=-4.5)

add('Warm Pad', PAD, b_wave='Saw', o2_wave='Saw', cut=5.6, res=1, fe1=1.5)
add('PWM Pad', PAD, b_wave='Pulse', b_pwm='LFO', b_pwmlfo='LFO2', b_pw=7, o2_wave='Pulse',
    o2_pwm='LFO', o2_pwmlfo='LFO1', o2_pw=6, l1rate=-4.2, l1sync=0, l2rate=-3.4, cut=5.8, vol=2.52)
add('Glass Pad', PAD, b_wave='Triangle', o2_wave='Triangle', o2_oct=1, det=0.04, hp=3.5, cut=8.4,
    res=3, fm=2.5, fmsrc='Osc1B', rvmix=-2)
add('Sweep Pad', PAD, b_wave='Saw', o2_wave='Saw', cut=5.8, res=5.5, fl2=1.6, l2wave='Sine',
    l2rate=-5.2, vol=2.32)
add('Dark Pad', PAD, b_wave='Saw', o2_wave='Square', o2_oct=-1, cut=5.3, res=0.5,
    rvdamp=8)
add('Choir Pad', PAD, b_wave='Triangle', o2_wave='Saw', m1b=9, m2=5, det=0.14, mnoise=1.2,
    noisetype='Pink', cut=6.0, res=3, fl1=0.4, l1rate=-1.2, l1sync=0, hp=2.4, b_l1=0.6,
    o2_l1=0.6)
add('Phaser Pad', PAD, PHASER, b_wave='Saw', o2_wave='Saw', det=0.06, cut=6.2, fzmix=0.5)
add('Noise Pad', PAD, b_wave='Triangle', o2_wave='Triangle', m2=6, mnoise=3, noisetype='Pink',
    cut=6.0, res=6.5, fl2=1.5, l2rate=-4.8)
add('Shimmer Pad', PAD, b_wave='Saw', b_oct=1, o2_wave='Triangle', o2_oct=2, det=0.05, hp=4,
    cut=8.4, res=2, fe1=0, rvsize=9.5, rvmix=-1.5)
add('Organ Pad', PAD, m1b=0, m1a=8, m2=6, f16=6, f8=8, f4=5, f2=3, awave='Triangle',
    o2_wave='Triangle', cut=6.5, e2a=6.5)
add('Motion Pad', PAD, b_wave='Square', o2_wave='Saw', det=0.22, cut=5.8, res=4,
    fl1=1.6, l1wave='Square', l1rate=-2.5, l1sync=0, fl2=1, l2wave='Sine', vol=2.19)
add('Space Pad', PAD, b_wave='Pulse', b_pw=2, o2_wave='Saw', o2_oct=-1, mring=3, ringsrc='Static',
    ringpitch=7.3, cut=5.9, rvsize=9.8, rvmix=-1.2, e2r=8.6)
add('Soft Swell', PAD, b_wave='Triangle', o2_wave='Saw', m2=4, cut=5.4, fe1=2.5, e1a=8.2,
    e2a=8, e2s=10)
add('Evening Pad', PAD, b_wave='Saw', o2_wave='Pulse', o2_pw=3, ftype=KORG, cut=5.4, res=3,
    fe2=1.5, e2a=7.4, fzmix=-3, fzrate=-7)
add('Resonant Sweep', PAD, b_wave='Saw', o2_wave='Saw', det=0.12, cut=4.6, res=7.5,
    fe1=3.5, e1a=7.4, e1d=9, e1s=3, e2a=6.4, vol=2.08)
add('Crystal Drift', PAD, b_wave='Triangle', o2_wave='Pulse', o2_pw=1.4, o2_oct=1, det=0.3,
    hp=3, cut=7.6, res=4, fl2=1, l2rate=-3, b_l2=1.5, o2_l2=2.5, vol=2.26)

# ---------------------------------------------------------------------------------------------
# Strings: two detuned saws, a gentle Type 2 low pass, bowed attack, delayed vibrato.
family('Strings', 'chords')
STRINGS = layer(ROOM, DELAYED_VIBRATO, vol=5.6, voices=10, b_wave='Saw', o2_wave='Saw', m1b=8, m2=8, det=0.12,
               ftype=ROLAND, cut=5.9, res=0.5, hp=1.5, e1a=6, e1d=7, e1s=6, e2a=6.2, e2d=7,
               e2s=9, e2r=6.6, rvmix=-3)

add('String Ensemble', STRINGS, fzmix=-2, fzrate=-5.5, det=0.16, e2a=6.6, vol=3.45)
add('Slow Strings', STRINGS, HALL, e2a=7.6, e2r=7.6, cut=5.7)
add('Bright Strings', STRINGS, cut=7.4, res=1.5, hp=3, e2a=5.4, det=0.16, vol=2.94)
add('Pizzicato', STRINGS, e2a=0, e2d=amp_fall(0.35), e2s=0, e2r=amp_fall(0.2), e1a=0, e1d=5.8,
    e1s=0, fe1=2, cut=5.6,
    m2=4, det=0.25, drive=5,
    b_l1=0, o2_l1=0)
add('Cello Solo', STRINGS, MONO, register='line', o2_oct=-1, b_oct=-1, m2=5, det=0.03, cut=4.6, res=2, e2a=5.2,
    fe1=1.5, porta=-0.8)
add('Violin Solo', STRINGS, MONO, register='melody', b_wave='Saw', o2_wave='Pulse', o2_pw=4, m2=4, det=0.04, cut=6.6,
    res=2.5, e2a=5.0, porta=-0.6, vol=3.67)
add('Chamber Strings', STRINGS, VIBRATO, o2_wave='Pulse', o2_pw=3, m2=6, det=0.04, cut=6.6,
    res=2, hp=3, e2a=5.0, e2r=6.2, fzmix=-5, rvsize=3.5, l1envon='Off', b_l1=0.9, o2_l1=0.9, vol=2.71)
add('Synth Strings', STRINGS, PHASER, b_wave='Pulse', b_pwm='LFO', b_pwmlfo='LFO2', b_pw=5,
    l2rate=-2.6, o2_wave='Saw', ftype=LADDER, cut=6.2, res=2, vol=3.02)

# ---------------------------------------------------------------------------------------------
# Brass: saws with a filter that swells open in the first fifth of a second, far enough to let
# the upper register speak. Two saws a few cents apart beat where the filter passes only the
# fundamental; a section keeps Osc2 lower in the mix, a soft horn plays one saw.
family('Brass', 'chords')
BRASS = layer(ROOM, vol=4.2, voices=8, b_wave='Saw', o2_wave='Saw', m1b=9, m2=7, det=0.06, ftype=LADDER,
             cut=4.3, res=1, fe1=3.5, e1a=5.2, e1d=6.2, e1s=5, e1r=5.5, e2a=3.6, e2d=6, e2s=9,
             e2r=5.4, drive=3)

add('Brass Section', BRASS, m2=5, cut=4.8, vol=2.55)
add('Soft Brass', BRASS, m2=0, ftype=ROLAND, cut=4.8, fe1=2.5, e1a=5.8, e2a=4.6, drive=1.7, res=0, fzmix=-3.5)
add('Trumpet', BRASS, MONO, DELAYED_VIBRATO, register='line', m2=0, ftype=KORG, cut=4.6, res=1.5,
    fe1=4.5, e1a=4.2, porta=-0.4)
add('Brass Stab', BRASS, o2_oct=1, m2=5, e2a=0, e2d=6, e2s=8, e2r=amp_fall(0.06), e1a=0,
    e1d=5.4, e1s=3, fe1=4.5, cut=4.6, drive=5, vol=2.75)
add('Horn Swell', BRASS, o2_oct=-1, m2=6, cut=2.6, fe1=3.5, e1a=7.2, e2a=6.6, ftype=ROLAND)
add('Fat Brass', BRASS, det=0.18, m2=10, o2_wave='Pulse', o2_pw=3.5, drive=6, cut=4.6, res=2.5, vol=2.47)
add('Sync Brass', BRASS, o2_oct=1, sync=8, det=0.2, detrange='Wide', m1b=4, m2=9, o2_ab=0.25,
    abtime=-2.5, cut=5.3, fe1=3, vol=2.53)
add('Tuba', BRASS, MONO, register='bass', b_oct=-1, o2_oct=-2, m2=5, ftype=KORG, cut=2.8, res=1.5, fe1=3, e1a=5.6,
    drive=4)

# ---------------------------------------------------------------------------------------------
# Keys: struck, decaying, with the filter following Env1 down. Decays are given by the time a
# note takes to fall 20 dB.
family('Keys', 'chords')
KEYS = layer(ROOM, voices=10, e1a=0, e1d=7.2, e1s=0, e1r=6, e2a=0, e2d=amp_fall(1.0), e2s=0, e2r=5.6,
            ftype=ROLAND, cut=4.8, res=0.5, fe1=3)

add('Electric Piano', KEYS, b_wave='Triangle', o2_wave='Triangle', m1b=10, m2=4, fm=4.5,
    fmsrc='Osc1B', o2_oct=2, cut=6.2, fe1=1.5, fzmix=-3, vol=3.8)
add('Clavinet', KEYS, b_wave='Pulse', b_pw=1.5, m1b=10, m2=0, hp=3.5, ftype=KORG, cut=5.2, res=4,
    fe1=3.5, e1d=5.6, e2d=amp_fall(0.4), e2s=2, e2r=amp_fall(0.04), vol=4.39)
add('Harpsichord', KEYS, b_wave='Pulse', b_pw=1.0, o2_wave='Saw', o2_oct=1, m1b=8, m2=5, hp=3,
    cut=6.2, res=1, fe1=3.5, e1d=6.2, e2d=amp_fall(0.9), e2r=5.2)
add('Toy Piano', KEYS, b_wave='Square', b_oct=1, o2_wave='Triangle', det=0.37, detrange='Wide',
    mring=6, ringsrc='Osc1B', m1b=5, cut=7.6, e2d=amp_fall(0.6), vol=3.28)
add('Soft Keys', KEYS, b_wave='Triangle', o2_wave='Square', m1b=10, m2=3, cut=4.6, fe1=2, e2d=amp_fall(1.4), vol=3.85)
add('Funky Clav', KEYS, MONO, register='line', b_wave='Saw', m1b=10, ftype=KORG, cut=4.2, res=6.5, fe1=4.5,
    e1d=5.3, e2d=amp_fall(0.3), e2s=1, e2r=amp_fall(0.03))
add('Tine Keys', KEYS, b_wave='Triangle', o2_wave='Triangle', m1b=10, m2=5, fm=8, fmsrc='Osc1B',
    o2_oct=2, det=0.02, ftype=LADDER, cut=5.8, fe1=2, e2d=amp_fall(1.5), fzmix=-2.4, fzrate=-4.5, vol=3.45)
add('Synth Piano', KEYS, b_wave='Saw', o2_wave='Pulse', o2_pw=3, m1b=8, m2=6, det=0.06,
    ftype=LADDER, cut=4.8, res=1, fe1=3.5, e1d=6.8, e2d=amp_fall(1.2), vol=4.44)
add('Mallet Keys', KEYS, b_wave='Triangle', o2_wave='Square', o2_oct=2, m1b=10, m2=2, cut=6.4,
    e2d=amp_fall(0.6), e2r=5.8, vol=3.96)
add('Celesta', KEYS, b_wave='Triangle', b_oct=1, o2_wave='Triangle', o2_oct=2, m1b=10, m2=5,
    fm=3, hp=3, cut=8.6, e2d=amp_fall(1.0), e2r=6.8, rvmix=-2.4, vol=3.7)

# ---------------------------------------------------------------------------------------------
# Plucks: no sustain, the filter snapping shut on the attack while the string rings on.
family('Plucks', 'chords')
PLUCK = layer(ROOM, voices=10, e1a=0, e1d=6.2, e1s=0, e1r=5, e2a=0, e2d=amp_fall(0.6), e2s=0, e2r=6.2,
             ftype=LADDER, cut=4.6, res=2, fe1=4)

add('Pluck', PLUCK, b_wave='Saw', o2_wave='Saw', m1b=9, m2=7, det=0.06, vol=4.2)
add('Harp Pluck', PLUCK, b_wave='Triangle', o2_wave='Triangle', o2_oct=1, m1b=10, m2=5, cut=5.2,
    fe1=3, e2d=amp_fall(1.2), e2r=7, rvmix=-2.6, res=0, vol=3.92)
add('Koto', PLUCK, b_wave='Pulse', b_pw=1.8, m1b=10, ftype=KORG, cut=4.4, res=4.5, fe1=4,
    e1d=5.8, e2d=amp_fall(0.8), b_ab=0.03, abtime=-1, vol=3.87)
add('Short Pluck', PLUCK, b_wave='Square', m1b=10, o2_wave='Saw', m2=5, det=-0.1, e1d=5.4,
    e2d=amp_fall(0.25), e2r=amp_fall(0.02), cut=5.0, vol=4.29)
add('Resonant Pluck', PLUCK, b_wave='Saw', m1b=10, m2=0, res=7.2, cut=4.4, fe1=5.5, e1d=5.6, vol=4.65)
add('Sync Pluck', PLUCK, b_wave='Saw', m1b=3, o2_wave='Saw', m2=9, sync=8, o2_oct=1,
    det=0.25, detrange='Wide', o2_ab=0.5, abtime=-1.8, cut=5.2, fe1=4, vol=4.36)
add('Guitar Pluck', PLUCK, b_wave='Pulse', b_pw=3, o2_wave='Saw', m1b=8, m2=6, det=0.12,
    ftype=ROLAND, cut=7.4, res=1, fe1=2, e1d=6.0, e2d=amp_fall(1.2), drive=3, vol=2.86)
add('Banjo', PLUCK, b_wave='Pulse', b_pw=1.2, m1b=10, hp=4, ftype=KORG, cut=5.2, res=3, fe1=4,
    e1d=5.6, e2d=amp_fall(0.4))
add('Marimba', PLUCK, b_wave='Triangle', o2_wave='Triangle', o2_oct=2, m1b=10, m2=3, ftype=ROLAND,
    cut=5.4, res=0, fe1=2, e1d=5.6, e2d=amp_fall(0.4), e2r=5.6, vol=4.53)
add('Kalimba', PLUCK, b_wave='Triangle', o2_wave='Triangle', det=0.45, detrange='Wide', m1b=10,
    mring=4, ringsrc='Osc1B', cut=6.4, fe1=2, e2d=amp_fall(0.6), e2r=6.6, vol=3.71)

# ---------------------------------------------------------------------------------------------
# Organs: the five footages of Osc1A, gated envelopes, no filter to speak of.
family('Organs', 'chords')
ORGAN = layer(ROOM, vol=3.9, voices=12, m1b=0, m1a=9, awave='Triangle', ftype=ROLAND, cut=8.6, res=0,
             e2a=0.6, e2d=5, e2s=10, e2r=amp_fall(0.02), fzmix=-5)

add('Full Organ', ORGAN, f32=4, f16=8, f8=10, f4=8, f2=6, awave='Square', cut=7.6, m1a=7, vol=2.03)
add('Jazz Organ', ORGAN, f16=8, f8=8, f2=4, fzmix=-2.5, fzrate=-3.2, fztone=2)
add('Church Organ', ORGAN, HALL, f32=6, f16=8, f8=9, f4=7, f2=5, awave='Square', cut=6.6, e2a=4.4,
    e2r=6.4, vol=2.01)
add('Flute Stop', ORGAN, VIBRATO, f8=10, f4=2, mnoise=0.6, noisetype='Pink', e2a=3.4, cut=7.4)
add('Reed Organ', ORGAN, f16=5, f8=10, f4=4, awave='Square', ftype=KORG, cut=5.8, res=2, m1a=8, vol=2.28)
add('Theatre Organ', ORGAN, VIBRATO, f32=3, f16=10, f8=8, f4=6, f2=2, b_l1=2.4, l1rate=-1.0,
    fzmix=-3, fzrate=-3, vol=2.48)
add('Percussive Organ', ORGAN, f16=8, f8=8, f4=0, f2=6, ftype=KORG, cut=5.8, fe1=3, e1d=6.2,
    e1s=0, res=1)
add('Rock Organ', ORGAN, f16=10, f8=9, f4=7, awave='Square', drive=8, ftype=LADDER, cut=6.4,
    m1a=6, fzmix=-1.5, fzrate=-2.6, vol=2.01)
add('Pipe Organ 16', ORGAN, HALL, f32=8, f16=10, f8=4, awave='Triangle', e2a=4.8, e2r=6.6,
    cut=5.4)
add('Soft Organ', ORGAN, f8=6, f4=6, awave='Triangle', cut=6.8, e2a=3.2, e2r=5)

# ---------------------------------------------------------------------------------------------
# Sync and FM: Osc2 reset by Osc1B or phase-modulated by it.
family('Sync and FM', 'chords')
SYNC = layer(ROOM, vol=6.2, voices=8, b_wave='Saw', m1b=2, o2_wave='Saw', m2=9, sync=8, detrange='Wide',
            ftype=LADDER, cut=6.8, res=1, e2a=0, e2d=6, e2s=8, e2r=5)
# The tone at the key under an inharmonic bell: Osc1A's 8' alone.
BELL_TONE = layer(m1a=5, f8=10, awave='Triangle')
FM = layer(ROOM, voices=8, b_wave='Triangle', m1b=0, o2_wave='Triangle', m2=10, fmsrc='Osc1B',
          ftype=ROLAND, cut=8, res=0, e2a=0, e2d=amp_fall(0.8), e2s=0, e2r=6.4)

add('Sync Sweep', SYNC, det=0.1, o2_l2=3.5, o2_l2range='Hi', l2rate=-4.6, l2wave='Sine', vol=3.52)
add('Sync Stab', SYNC, det=0.2, e2d=amp_fall(0.3), e2s=0, e2r=amp_fall(0.02), o2_ab=0.7, abtime=-1.8, drive=5, vol=3.44)
add('Hard Sync', SYNC, det=0.45, o2_oct=1, fe1=1.5, e1d=6.5, e1s=2, o2_ab=0.3, abtime=-3.5, m1b=4, vol=3.42)
add('FM Bell', FM, HALL, BELL_TONE, b_oct=2, o2_oct=1, det=0.4647, detrange='Wide', fm=6, m2=7,
    e2d=amp_fall(1.6), e2r=8, vol=3.86)
add('FM Growl', FM, MONO, register='bass', vol=3.39, b_wave='Saw', o2_wave='Saw', b_oct=-1, o2_oct=-1, fm=2.5, fmsrc='Osc1B',
    e2d=6, e2s=9, ftype=LADDER, cut=4.4, res=3, fe1=2.5, e1d=6, e1s=2, drive=6, fosc=0.8)
add('FM Keys', FM, fm=5, o2_oct=1, m1b=3, e2d=amp_fall(1.0), fe1=2, vol=3.65)
add('Metallic FM', FM, det=0.72, fm=10, fmsrc='Osc1B', b_wave='Square', e2d=amp_fall(1.2), e2r=7, hp=3,
    cut=7.2, res=2, vol=3.89)
add('Sync Bells', SYNC, BELL_TONE, sync=0, b_oct=2, o2_oct=1, det=0.3785, o2_wave='Triangle', m2=8,
    m1b=0, fm=5, e2d=amp_fall(1.2), e2s=0, e2r=7.4, cut=8.4, ftype=ROLAND, rvmix=-2.4, vol=3.62)

# ---------------------------------------------------------------------------------------------
# Bells: ring modulation and inharmonic Osc2, long decays, a hall. With Osc2 more than an octave
# above Osc1B both ring products lie above the key that Osc1B sounds; Ring Bell and Church Bell
# keep a hum below it.
family('Bells', 'chords')
BELL = layer(HALL, voices=12, b_wave='Triangle', m1b=4, o2_wave='Triangle', m2=0, mring=8,
            ringsrc='Osc1B', detrange='Wide', ftype=ROLAND, cut=8.4, res=0, hp=2.5,
            e2a=0, e2d=amp_fall(1.5), e2s=0, e2r=8.2)

add('Tubular Bell', BELL, det=0.7, o2_oct=1, vol=3.57)
add('Ring Bell', BELL, det=0.3, b_wave='Square', m1b=2, cut=7.4, vol=3.18)
add('Glass Bell', BELL, det=0.78, o2_oct=2, hp=4.5, e2d=amp_fall(1.2), fm=3, vol=3.77)
add('Church Bell', BELL, b_oct=-1, det=0.237, o2_oct=0, e2d=10, e2r=9, cut=6.6, rvsize=9.6, vol=3.91)
add('Chimes', BELL, det=0.41, o2_oct=2, b_oct=1, e2d=amp_fall(1.2), hp=4, vol=3.79)
add('Music Box', BELL, det=0.0, o2_oct=2, m1b=8, mring=3, b_oct=1, e2d=amp_fall(0.8), e2r=7.2, hp=3.6,
    rvmix=-3)

# ---------------------------------------------------------------------------------------------
# Percussion: autobend for the pitch drop, noise for the rattle, nothing sustains.
family('Percussion', 'hits')
DRUM = layer(DRY, voices=12, e1a=0, e1d=5, e1s=0, e1r=5, e2a=0, e2d=6, e2s=0, e2r=5.6,
            ftype=ROLAND, cut=8, res=0, abdir='Down')

add('Kick Drum', DRUM, b_wave='Triangle', b_oct=-2, m1b=10, b_ab=0.5, abtime=-0.8, e2d=6.2,
    cut=4.6, drive=6)
add('Deep Tom', DRUM, b_wave='Triangle', b_oct=-1, m1b=10, b_ab=0.3, abtime=-2.2, e2d=6.6, mnoise=1,
    cut=5.2)
add('Snare', DRUM, ROOM, b_wave='Triangle', m1b=6, b_ab=0.2, abtime=-1, mnoise=9, hp=3.5, cut=8.6,
    e2d=6.2, e2r=5.8, drive=4)
add('Hi Hat', DRUM, m1b=0, mnoise=10, hp=7, ftype=KORG, cut=9.6, res=2, e2d=6.0, e2r=5.2, drive=5)
add('Clap Noise', DRUM, ROOM, m1b=0, mnoise=10, hp=5, ftype=ROLAND, cut=7.6, res=3, e2d=5.6,
    e2r=5.8, fe1=1.5)
add('Cowbell', DRUM, b_wave='Square', o2_wave='Square', m1b=8, m2=8, b_oct=1, det=0.7,
    detrange='Wide', hp=4, ftype=ROLAND, cut=7, res=3, e2d=6)
add('Zap Drum', DRUM, b_wave='Square', m1b=9, b_ab=0.8, abtime=-2, abdir='Down', e2d=6.4,
    ftype=LADDER, cut=6, res=4, fe1=3)
add('Wood Block', DRUM, b_wave='Triangle', b_oct=1, m1b=10, mring=4, ringsrc='Osc1B',
    o2_wave='Square', det=0.37, e2d=6.0, e2r=5.4, ftype=KORG, cut=6.8, res=3.5, drive=8)

# ---------------------------------------------------------------------------------------------
# Effects: noise, sweeps and sirens.
family('Effects', 'chords')
FX = layer(HALL, voices=8)

add('Wind', FX, vol=4, m1b=0, mnoise=10, noisetype='Pink', ftype=ROLAND, cut=5, res=7.6, fl1=2,
    l1rate=-4.4, l1wave='Sine', l1sync=8, fl2=0.3, l2rate=-1.5, l2wave='S/H', e2a=7.5, e2r=8)
add('Surf', FX, m1b=0, mnoise=10, noisetype='White', ftype=LADDER, cut=4.6, res=1, fl1=3.5,
    l1rate=-5, l1wave='Sine', l1sync=8, e2a=6, e2r=8.4, fzmix=-1, fzrate=-6.5)
add('Laser', FX, b_wave='Saw', m1b=0, o2_wave='Square', m2=10, sync=8, o2_ab=0.8, b_ab=0.4,
    abtime=-3.4, e2d=6.6, e2s=0, e2r=6, cut=8, res=3, rvmix=-3)
add('Siren', FX, MONO, register='line', vol=5, b_wave='Saw', m1b=9, o2_wave='Square', m2=5, b_l1=6, b_l1range='Hi',
    l1rate=-4.4, l1wave='Sine', l1sync=0, cut=7, e2a=2)
add('Alarm', FX, vol=2.26, b_wave='Square', m1b=9, b_l1=2.5, b_l1range='Hi', l1rate=0.1, l1wave='Square',
    l1sync=0, cut=6.4, ftype=ROLAND, rvmix=-3.6)
add('Bubbles', FX, vol=4, b_wave='Triangle', m1b=10, b_l1=4, b_l1range='Hi', l1rate=0, l1wave='S/H',
    l1sync=0, ftype=ROLAND, cut=5.5, res=3, fl1=1.5, e2d=7, e2s=8)
add('Random Bleeps', FX, vol=2.16, b_wave='Square', m1b=9, b_l2=4, b_l2range='Hi', l2rate=0,
    l2wave='S/H', ftype=KORG, cut=6, res=5.5, fl2=1.2, e2s=10)
add('Thunder', FX, m1b=0, mnoise=10, noisetype='Pink', ftype=LADDER, cut=2.4, res=2, fe1=4,
    e1a=0, e1d=7.8, e1s=0, e2a=0, e2d=9, e2s=0, e2r=8.6, drive=7, rvmix=-1.5, rvsize=9.5, vol=3.79)
add('Sci-Fi Drone', FX, vol=3.14, b_wave='Saw', m1b=6, o2_wave='Pulse', m2=6, det=0.03, mring=6,
    ringsrc='Static', ringpitch=3.6, cut=5.4, res=6.5, fl2=2, l2rate=-5.5, e2a=6.5, e2r=8,
    fzmix=0, fzrate=-7.2)

# =============================================================================================
# Sounds first heard in the later banks.

# Tessmar: one voice played like an instrument, wheel and glide in hand.
family('Tessmar solo', 'melody')
SOLO = layer(LEAD, bend=7, porta=-1.2)

add('Mono Saw Solo', SOLO, b_wave='Saw', m1b=2.5, m2=0, cut=5.2, res=3, fe1=2.5, e1d=6.4, e1s=3)
add('Portamento Bass', BASS, register='bass', b_wave='Saw', m1b=9, o2_wave='Square', m2=7, o2_oct=-2,
    porta=-3.2, cut=3.2, res=4, fe1=4, bend=7)
add('Autobend Brass', BRASS, MONO, register='line', b_ab=0.1, o2_ab=0.1, abdir='Up', abtime=-3, m2=5, det=0.1,
    cut=4.8, fe1=3, bend=7)
add('Cutting Lead', SOLO, b_wave='Pulse', b_pw=1.6, m1b=10, o2_wave='Saw', m2=7, det=0.06,
    hp=3, ftype=KORG, cut=6.4, res=4.5, drive=6, vol=2.61)
add('Fat Unison', SOLO, b_wave='Saw', m1b=2.5, o2_wave='Saw', m2=2.5, det=0.2, b_oct=-1, o2_oct=0,
    cut=4.6, res=2.5, fe1=3, drive=5)
add('Sync Solo', SOLO, ftype=ROLAND, fopt='On', b_wave='Saw', m1b=6, o2_wave='Saw', m2=4.5, sync=8,
    det=0.5, detrange='Wide', o2_l1=0, m1a=10, f8=10, awave='Triangle', fe1=0, cut=6.2, res=3,
    o2_ab=0.45, abtime=-2.6, vol=3.31)
add('Bite Bass', BASS, register='bass', b_wave='Saw', m1b=10, m2=0, ftype=KORG, fopt='On', cut=2.8, res=5.5,
    fe1=6, e1d=4.4, e1s=0.5, drive=8, bend=7)
add('Rising Lead', SOLO, b_wave='Square', m1b=3.5, o2_wave='Saw', m2=2.5, o2_oct=1, det=-0.06,
    b_ab=0.2, o2_ab=0.2, abdir='Up', abtime=-4, cut=5.8)
add('Gliss Solo', SOLO, b_wave='Saw', m1b=3.5, o2_wave='Pulse', o2_pw=3, m2=2.5, gliss='Gliss',
    porta=-4.2, cut=6.0, res=2)
add('Reso Solo', SOLO, vol=2.21, b_wave='Saw', m1b=10, m2=0, ftype=ROLAND, cut=4.2, res=8.2, fe1=3,
    e1a=4.4, e1d=7, e1s=3, fl1=0.4)
add('Dirty Square', SOLO, b_wave='Square', m1b=4, o2_wave='Square', m2=3.5, o2_oct=-1, det=0.04,
    drive=10, cut=4.8, res=1, vol=2.91)
add('Bend Whistle', SOLO, b_wave='Triangle', m1b=10, m2=0, b_oct=1, ftype=ROLAND, cut=9, res=0,
    hp=4.6, e2a=4.8, bend=12, mnoise=0.8, noisetype='Pink')

# Hx: sounds that live in the phaser and the room.
family('Hx washes', 'chords')
WASH = layer(HALL, PHASER, voices=10)

add('Phased Ensemble', STRINGS, WASH, fzmix=1.2, fzrate=-6.6, det=0.15, vol=3.36)
add('Jet Sweep', PAD, WASH, b_wave='Saw', o2_wave='Saw', mnoise=3, cut=7, fzmix=2, fzrate=-7.4,
    fztone=8)
add('Cathedral Pad', PAD, WASH, m1b=0, m1a=8, f16=6, f8=9, f4=6, f2=4, awave='Triangle', m2=0,
    cut=6, rvsize=10, rvmix=-0.6, fzmix=-3.5)
add('Drift Texture', PAD, WASH, b_wave='Pulse', b_pw=4, o2_wave='Triangle', o2_oct=1, det=0.4,
    b_l2=2, o2_l2=3, l2rate=-5, fl2=1.5, cut=6.0, res=4, vol=2.3)
add('Frozen Lake', BELL, WASH, det=0.55, o2_oct=2, e2a=5.5, e2d=9, e2s=6, e2r=9, mring=5, m1b=6, vol=3.67)
add('Rotor Organ', ORGAN, WASH, f16=9, f8=7, f4=5, f2=3, fzmix=0, fzrate=-2.2, fztone=1.5,
    rvmix=-3.5)
add('Night Drive', LEAD, WASH, register='melody', b_wave='Saw', m1b=3, o2_wave='Saw', m2=3, det=0.1, cut=5.6,
    e2r=6.2, fzmix=-1.2)
add('Spiral Bells', FM, WASH, BELL_TONE, b_oct=2, o2_oct=1, det=0.2510, detrange='Wide', fm=6.5,
    m2=7, e2d=amp_fall(1.4), e2r=8.2,
    fzmix=0.8, fzrate=-4.2, vol=4.05)
add('Fog Bank', PAD, WASH, m1b=0, m2=0, mnoise=10, noisetype='Pink', cut=4.4, res=8.4,
    ftype=ROLAND, fl1=0.8, l1rate=-4.5, l1sync=8, e2a=7.8)
add('Pulse Chorus', PAD, WASH, b_wave='Pulse', b_pw=5.5, b_pwm='LFO', b_pwmlfo='LFO1', l1rate=-2.2,
    l1sync=0, o2_wave='Pulse', o2_pwm='LFO', o2_pw=4.5, e2a=4.5, e2r=6.4, cut=6.6, vol=2.28)
add('Wide Keys', KEYS, WASH, b_wave='Triangle', o2_wave='Saw', m1b=10, m2=4, det=0.18, cut=5.4,
    fe1=2.5, fzmix=0.5, e2d=amp_fall(1.2), vol=3.82)
add('Cosmic Rain', FX, WASH, b_wave='Triangle', m1b=9, b_l2=3, b_l2range='Hi', l2wave='S/H',
    l2rate=0, ftype=ROLAND, cut=7.6, res=3, e2a=0, e2d=6.4, e2s=4, e2r=8, fzmix=1.5)
add('Slow Phaser', PAD, WASH, b_wave='Saw', o2_wave='Square', det=0.08, cut=6.4, fzmix=2,
    fzrate=-8, fztone=9, vol=2.54)

# More patches: instruments and odd corners.
family('More patches instruments', 'chords')
add('Sawtooth Wall', PAD, b_wave='Saw', o2_wave='Saw', det=0.25, b_oct=-1, cut=7.2, e2a=3.5,
    e2r=6.4, ftype=LADDER, res=0)
add('Bright Clav', KEYS, b_wave='Pulse', b_pw=0.9, m1b=10, hp=4.8, ftype=KORG, cut=6.2, res=5,
    fe1=3, e1d=5.2, e2d=amp_fall(0.3), e2s=1.5, e2r=amp_fall(0.03))
add('Tin Whistle', LEAD, DELAYED_VIBRATO, register='melody', b_wave='Square', m1b=8, m2=0,
    b_oct=1, ftype=ROLAND, cut=7.0, res=0.5, hp=3.6, mnoise=1.2, noisetype='Pink',
    e2a=amp_rise(0.04), porta=0, vol=2.91)
add('Steel Drum', PLUCK, e2d=amp_fall(0.6), b_wave='Triangle', o2_wave='Triangle', det=0.69, detrange='Wide',
    mring=6, ringsrc='Osc1B', m1b=7, ftype=ROLAND, cut=6.8, res=2.5, b_ab=0.03,
    abtime=-0.5, vol=4.0)
add('Pan Flute', LEAD, register='melody', b_wave='Triangle', m1b=10, m2=0, mnoise=1.8, noisetype='Pink', ftype=ROLAND,
    cut=6.8, res=1, e2a=4.4, e2r=5.2, porta=0, hp=2.4)
add('Accordion', ORGAN, VIBRATO, m1a=0, m1b=8, b_wave='Pulse', b_pw=2.6, o2_wave='Saw', m2=6,
    det=0.11, ftype=KORG, cut=5.6, res=2, b_l1=0.9, o2_l1=1.8, l1rate=-0.8, vol=2.55)
add('Harmonica', LEAD, register='melody', b_wave='Pulse', b_pw=3.2, m1b=9, o2_wave='Square', m2=3, ftype=KORG,
    fopt='On', cut=5.0, res=4.5, fe1=2, e1a=4, e2a=2.6, porta=0)
add('Sitar Drone', PLUCK, b_wave='Saw', m1b=8, o2_wave='Pulse', o2_pw=0.6, o2_oct=-1, m2=6,
    det=0.02, ftype=KORG, cut=4.6, res=7, fosc=3, foscsrc='Osc2', e1s=4, e2d=amp_fall(0.8), e2s=7,
    e2r=7, fl2=0.6, l2rate=-4.2, vol=2.94)
add('Vox Humana', PAD, ROOM, m1b=0, m2=0, m1a=8, f16=4, f8=10, f4=3, awave='Square', ftype=KORG,
    fopt='On', cut=5.8, res=6.5, fl1=0.5, b_l1=0, o2_l1=0, l1rate=-1.1, l1sync=0, e2a=amp_rise(0.06),
    e2r=6.0)
add('Log Drum', DRUM, ROOM, register='hits', b_wave='Triangle', m1b=10, b_ab=0.06, abtime=-0.6, mring=3,
    ringsrc='Static', ringpitch=6.2, e2d=6.4, cut=5.8)
add('Detuned Piano', KEYS, b_wave='Saw', o2_wave='Saw', m1b=8, m2=8, det=0.2, ftype=LADDER,
    cut=4.0, fe1=3.5, e1d=7, e2d=amp_fall(1.2), vol=4.08)
add('Space Bass', BASS, HALL, register='bass', b_wave='Pulse', b_pw=2.4, m1b=9, o2_wave='Saw', m2=6, det=0.16,
    fl2=1.2, l2rate=-3, cut=3.4, res=5.2)
add('Orchestra Hit', BRASS, mnoise=3, noisetype='Pink', m2=10, o2_oct=1, det=0.1, e2a=0, e2d=6.2,
    e2s=0, e2r=6, e1a=0, e1d=5.6, e1s=0, fe1=4.5, cut=4.2, drive=6, rvmix=-2)
