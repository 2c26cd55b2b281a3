// Ovra — the panel's control table and the art of each kind of control.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "ControlTable.h"

namespace Ovra
{

// Rows are in creation order; the comment names the parameter each drives.
const ControlDef controlDefs[numControls] = {
    { "knob", 0, 8, 13 },         // Portamento Time
    { "toggle", 5, 100, 27 },     // LFO1 Key Sync
    { "toggle", 12, 166, 26 },    // LFO2 Sync to LFO1
    { "toggle", 20, 224, 28 },    // Autobend Direction
    { "knob", 19, 232, 12 },      // Autobend Time
    { "knob", 21, 295, 13 },      // Osc2 Detune
    { "slider", 24, 371, 13 },    // Osc1A 32'
    { "slider", 25, 388, 13 },    // Osc1A 16'
    { "slider", 26, 406, 13 },    // Osc1A 8'
    { "slider", 27, 423, 13 },    // Osc1A 4'
    { "slider", 28, 442, 13 },    // Osc1A 2'
    { "toggle", 29, 469, 15 },    // Osc1A Wave
    { "knob", 53, 504, 42 },      // Ring Mod Pitch
    { "switch3", 54, 560, 54 },   // Ring Mod Source
    { "toggle", 55, 600, 58 },    // Noise Type
    { "slider", 61, 674, 34 },    // High Pass
    { "switch3", 62, 721, 54 },   // Env1 Trigger
    { "slider", 63, 755, 33 },    // Env1 Attack
    { "slider", 64, 775, 33 },    // Env1 Decay
    { "slider", 65, 795, 33 },    // Env1 Sustain
    { "slider", 66, 814, 33 },    // Env1 Release
    { "slider", 67, 885, 33 },    // Env2 Attack
    { "slider", 68, 905, 33 },    // Env2 Decay
    { "slider", 69, 925, 33 },    // Env2 Sustain
    { "slider", 70, 944, 33 },    // Env2 Release
    { "toggle", 1, 43, 73 },      // Glide/Gliss
    { "wave", 6, 75, 67 },        // LFO1 Wave
    { "wave", 13, 144, 69 },      // LFO2 Wave
    { "slider", 30, 230, 102 },   // Osc1B LFO1 Mod
    { "slider", 32, 250, 103 },   // Osc1B Autobend
    { "slider", 33, 271, 102 },   // Osc1B LFO2 Mod
    { "octave", 35, 291, 115 },   // Osc1B Octave
    { "fn", 22, 303, 69 },        // Osc2 Detune Free/Note
    { "hl", 23, 340, 69 },        // Osc2 Detune Range
    { "wave", 36, 347, 116 },     // Osc1B Wave
    { "slider", 37, 408, 104 },   // Osc1B Pulse Width
    { "toggle", 2, 40, 126 },     // Mono
    { "slider", 7, 85, 161 },     // LFO1 Rate
    { "slider", 8, 105, 162 },    // LFO1 Env Amount
    { "io", 9, 110, 152 },        // LFO1 Env On
    { "slider", 14, 152, 160 },   // LFO2 Rate
    { "slider", 15, 172, 159 },   // LFO2 Env Amount
    { "io", 16, 177, 153 },       // LFO2 Env On
    { "switch3", 38, 437, 126 },  // Osc1B PWM Source
    { "slider", 56, 522, 160 },   // Mixer Osc1A
    { "slider", 57, 542, 160 },   // Mixer Osc1B
    { "slider", 58, 563, 160 },   // Mixer Osc2
    { "slider", 59, 583, 160 },   // Mixer Ring Mod
    { "slider", 60, 604, 160 },   // Mixer Noise
    { "slider", 71, 678, 161 },   // Filter Freq
    { "slider", 72, 700, 161 },   // Filter Res
    { "slider", 73, 752, 161 },   // Filter Env1 Mod
    { "slider", 75, 771, 161 },   // Filter Env2 Mod
    { "slider", 77, 791, 161 },   // Filter LFO1 Mod
    { "slider", 78, 812, 161 },   // Filter LFO2 Mod
    { "slider", 79, 832, 161 },   // Filter Osc Mod
    { "slider", 83, 907, 161 },   // Drive
    { "slider", 84, 945, 161 },   // Volume
    { "knob", 3, 9, 184 },        // Bend Range
    { "slider", 40, 229, 217 },   // Osc2 LFO1 Mod
    { "hl", 31, 236, 186 },       // Osc1B LFO1 Range
    { "slider", 42, 249, 218 },   // Osc2 Autobend
    { "slider", 43, 270, 218 },   // Osc2 LFO2 Mod
    { "hl", 34, 277, 186 },       // Osc1B LFO2 Range
    { "octave", 45, 291, 231 },   // Osc2 Octave
    { "toggle", 50, 326, 186 },   // Osc2 Sync
    { "toggle", 51, 345, 186 },   // Osc2 FM Source
    { "wave", 46, 347, 232 },     // Osc2 Wave
    { "knobSmall", 52, 360, 186 }, // Osc2 FM Amount
    { "slider", 47, 407, 220 },   // Osc2 Pulse Width
    { "onetwo", 39, 445, 182 },   // Osc1B PWM LFO
    { "knob", 4, 10, 252 },       // Polyphony
    { "toggle", 10, 90, 267 },    // LFO1 Invert
    { "toggle", 11, 112, 267 },   // LFO1 Env Select
    { "toggle", 17, 158, 266 },   // LFO2 Invert (S/H Source)
    { "toggle", 18, 179, 266 },   // LFO2 Env Select
    { "switch3", 48, 436, 240 },  // Osc2 PWM Source
    { "onetwo", 49, 448, 299 },   // Osc2 PWM LFO
    { "switch3", 81, 686, 262 },  // Filter Type
    { "io", 82, 707, 296 },       // Filter Option
    { "toggle", 74, 757, 266 },   // Filter Env1 Polarity
    { "toggle", 76, 776, 266 },   // Filter Env2 Polarity
    { "switch3", 80, 836, 260 },  // Filter Osc Mod Source
    { "hl", 41, 235, 301 },       // Osc2 LFO1 Range
    { "hl", 44, 276, 302 },       // Osc2 LFO2 Range
    { "knobSmall", 85, 718, 340 }, // Fazer Rate
    { "knobSmall", 86, 750, 340 }, // Fazer Tone
    { "knobSmall", 87, 782, 340 }, // Fazer Mix
    { "knobSmall", 88, 846, 340 }, // Reverb Size
    { "knobSmall", 89, 878, 340 }, // Reverb Width
    { "knobSmall", 90, 910, 340 }, // Reverb Damp
    { "knobSmall", 91, 942, 340 }, // Reverb Mix
};

ArtSpec artSpecFor (const juce::String& kind)
{
    struct Row
    {
        const char* kind;
        ArtSpec art;
    };

    static const Row rows[] = {
        { "slider", { "vslider_med_png", 1, false } },
        { "knob", { "knob_med_png", 61, false } },
        { "knobSmall", { "knob_sm_png", 61, false } },
        { "toggle", { "button_sm_Toggle_png", 2, true } },
        { "switch3", { "button_png", 3, true } },
        { "wave", { "WaveSelector_png", 4, true } },
        { "octave", { "OctaveSelector_png", 5, true } },
        { "io", { "I_O_png", 2, true } },
        { "hl", { "H_L_png", 2, true } },
        { "fn", { "F_N_png", 2, true } },
        { "onetwo", { "one_two_png", 2, true } },
    };

    for (const auto& row : rows)
        if (kind == row.kind)
            return row.art;

    return { nullptr, 1, false };
}

} // namespace Ovra
