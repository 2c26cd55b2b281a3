# Ovra — short names for the panel's controls and the starting point every factory sound is
# designed from. A sound is this base plus the controls it changes.
# SPDX-License-Identifier: GPL-3.0-or-later
import math

from params import BY_NAME

# Short name -> panel control, in panel order.
CONTROLS = {
    'porta': 'Portamento Time', 'gliss': 'Glide/Gliss', 'mono': 'Mono', 'bend': 'Bend Range',
    'voices': 'Polyphony',
    'l1sync': 'LFO1 Key Sync', 'l1wave': 'LFO1 Wave', 'l1rate': 'LFO1 Rate',
    'l1envamt': 'LFO1 Env Amount', 'l1envon': 'LFO1 Env On', 'l1inv': 'LFO1 Invert',
    'l1envsel': 'LFO1 Env Select',
    'l2sync': 'LFO2 Sync to LFO1', 'l2wave': 'LFO2 Wave', 'l2rate': 'LFO2 Rate',
    'l2envamt': 'LFO2 Env Amount', 'l2envon': 'LFO2 Env On', 'l2sh': 'LFO2 Invert (S/H Source)',
    'l2envsel': 'LFO2 Env Select',
    'abtime': 'Autobend Time', 'abdir': 'Autobend Direction',
    'det': 'Osc2 Detune', 'detnote': 'Osc2 Detune Free/Note', 'detrange': 'Osc2 Detune Range',
    'f32': "Osc1A 32'", 'f16': "Osc1A 16'", 'f8': "Osc1A 8'", 'f4': "Osc1A 4'", 'f2': "Osc1A 2'",
    'awave': 'Osc1A Wave',
    'b_l1': 'Osc1B LFO1 Mod', 'b_l1range': 'Osc1B LFO1 Range', 'b_ab': 'Osc1B Autobend',
    'b_l2': 'Osc1B LFO2 Mod', 'b_l2range': 'Osc1B LFO2 Range', 'b_oct': 'Osc1B Octave',
    'b_wave': 'Osc1B Wave', 'b_pw': 'Osc1B Pulse Width', 'b_pwm': 'Osc1B PWM Source',
    'b_pwmlfo': 'Osc1B PWM LFO',
    'o2_l1': 'Osc2 LFO1 Mod', 'o2_l1range': 'Osc2 LFO1 Range', 'o2_ab': 'Osc2 Autobend',
    'o2_l2': 'Osc2 LFO2 Mod', 'o2_l2range': 'Osc2 LFO2 Range', 'o2_oct': 'Osc2 Octave',
    'o2_wave': 'Osc2 Wave', 'o2_pw': 'Osc2 Pulse Width', 'o2_pwm': 'Osc2 PWM Source',
    'o2_pwmlfo': 'Osc2 PWM LFO',
    'sync': 'Osc2 Sync', 'fmsrc': 'Osc2 FM Source', 'fm': 'Osc2 FM Amount',
    'ringpitch': 'Ring Mod Pitch', 'ringsrc': 'Ring Mod Source', 'noisetype': 'Noise Type',
    'm1a': 'Mixer Osc1A', 'm1b': 'Mixer Osc1B', 'm2': 'Mixer Osc2', 'mring': 'Mixer Ring Mod',
    'mnoise': 'Mixer Noise',
    'hp': 'High Pass',
    'e1trig': 'Env1 Trigger', 'e1a': 'Env1 Attack', 'e1d': 'Env1 Decay', 'e1s': 'Env1 Sustain',
    'e1r': 'Env1 Release',
    'e2a': 'Env2 Attack', 'e2d': 'Env2 Decay', 'e2s': 'Env2 Sustain', 'e2r': 'Env2 Release',
    'cut': 'Filter Freq', 'res': 'Filter Res', 'fe1': 'Filter Env1 Mod',
    'fe1pol': 'Filter Env1 Polarity', 'fe2': 'Filter Env2 Mod', 'fe2pol': 'Filter Env2 Polarity',
    'fl1': 'Filter LFO1 Mod', 'fl2': 'Filter LFO2 Mod', 'fosc': 'Filter Osc Mod',
    'foscsrc': 'Filter Osc Mod Source', 'ftype': 'Filter Type', 'fopt': 'Filter Option',
    'drive': 'Drive', 'vol': 'Volume',
    'fzrate': 'Fazer Rate', 'fztone': 'Fazer Tone', 'fzmix': 'Fazer Mix',
    'rvsize': 'Reverb Size', 'rvwidth': 'Reverb Width', 'rvdamp': 'Reverb Damp', 'rvmix': 'Reverb Mix',
}
assert set(CONTROLS.values()) == set(BY_NAME), 'every control has exactly one short name'

# Filter types by what they sound like.
KORG, ROLAND, LADDER = 'Type 3 (Korg)', 'Type 2 (Roland)', 'Type 1 (Ladder)'

# Envelope knob -> seconds: 10^(0.4x - 3). 5 is 0.1 s, 7.5 is 1 s, 10 is 10 s. That time is when
# the envelope's decay or release has fallen to a thousandth, but the amplifier follows the
# envelope squared: what a player hears falls 20 dB in a sixth of it. Env2's times are therefore
# set with amp_fall, by the time the sound takes to fall 20 dB.
# Rate knob -> hertz: 440 * 2^(x - 5). LFO -1.5 is about 5 Hz, -4 about 0.9 Hz.

# A neutral voice: one saw through an open ladder, nothing modulated, effects dry. The panel
# defaults hide surprises a designer would not want underneath every sound (Osc2 hard-synced,
# LFO1 inverted), so factory sounds start here instead.
BASE = dict(
    porta=0, gliss='Glide', mono='Poly', bend=2, voices=8,
    l1sync=8, l1wave='Sine', l1rate=-1.5, l1envamt=10, l1envon='Off', l1inv='Normal',
    l1envsel='Env 1',
    l2sync=0, l2wave='Sine', l2rate=-4, l2envamt=10, l2envon='Off', l2sh='Noise', l2envsel='Env 1',
    abtime=-2, abdir='Down',
    det=0, detnote='Free', detrange='Narrow',
    f32=0, f16=0, f8=0, f4=0, f2=0, awave='Square',
    b_l1=0, b_l1range='Lo', b_ab=0, b_l2=0, b_l2range='Lo', b_oct=0, b_wave='Saw', b_pw=5,
    b_pwm='Manual', b_pwmlfo='LFO1',
    o2_l1=0, o2_l1range='Lo', o2_ab=0, o2_l2=0, o2_l2range='Lo', o2_oct=0, o2_wave='Saw', o2_pw=5,
    o2_pwm='Manual', o2_pwmlfo='LFO2',
    sync=0, fmsrc='Osc1B', fm=0,
    ringpitch=5, ringsrc='Osc1B', noisetype='White',
    m1a=0, m1b=8, m2=0, mring=0, mnoise=0,
    hp=0,
    e1trig='Key', e1a=0, e1d=6, e1s=5, e1r=5,
    e2a=0, e2d=5, e2s=10, e2r=5,
    cut=8, res=1, fe1=0, fe1pol='Positive', fe2=0, fe2pol='Positive', fl1=0, fl2=0, fosc=0,
    foscsrc='Osc1B', ftype=LADDER, fopt='Off',
    drive=1.7, vol=7.05,
    fzrate=-5.72, fztone=3.43434, fzmix=-5,
    rvsize=5, rvwidth=7, rvdamp=5, rvmix=-4.2,
)


def amp_fall(seconds):
    """The Env2 decay or release knob whose note falls 20 dB in this many seconds: the level
    need only fall by the square root of 10, which exp(-6.9 t / T) does at t = T ln 10 / 13.8."""
    envelope_time = seconds * 13.8 / math.log(10)
    return round((math.log10(envelope_time) + 3) / 0.4, 3)


def amp_rise(seconds):
    """The Env2 attack knob whose note reaches 3 dB below full in this many seconds: the linear
    attack ramp, squared, reaches 10^(-3/20) at 0.84 of the ramp."""
    ramp = seconds / math.sqrt(10 ** (-3 / 20))
    return round((math.log10(ramp) + 3) / 0.4, 3)


# Shortest fall after key-up, in seconds: anything quicker clicks, most of all on low notes.
SHORTEST_KEY_UP_FALL = 0.015


def sound(*layers, **changes):
    """A sound: the base, then each layer of controls in turn, then the changes."""
    merged = dict(BASE)
    for layer in layers + (changes,):
        for key, value in layer.items():
            assert key in CONTROLS, f'unknown control {key!r}'
            merged[key] = value
    assert merged['e2r'] >= amp_fall(SHORTEST_KEY_UP_FALL), f'release {merged["e2r"]} clicks at key-up'
    return merged
