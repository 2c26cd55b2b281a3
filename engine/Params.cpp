// Ovra — parameter table and its value/text rules.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Params.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

namespace Ovra
{

// Rows are never reordered: patches, files, host state and the panel all index by row.
const ParamDef paramDefs[numParams] = {
    { "277710967", "Portamento Time", 0.0f, -6.0f, 0.0f, Continuous, nullptr },
    { "679279606", "Glide/Gliss", 10.0f, 0.0f, 0.0f, List, "Glide,Gliss" },
    { "799242496", "Mono", 0.0f, 1.0f, 0.0f, PolyMono, "Poly,Mono" },
    { "772345842", "Bend Range", 0.0f, 12.0f, 0.0f, Semitones, nullptr },
    { "1827257638", "Polyphony", 1.0f, 12.0f, 6.0f, Voices, nullptr },
    { "1346641262", "LFO1 Key Sync", 10.0f, 0.0f, 8.0f, Continuous, nullptr },
    { "1157185454", "LFO1 Wave", 0.0f, 10.0f, 0.0f, List, "Saw,Square,Sine,S/H" },
    { "107653071", "LFO1 Rate", -10.0f, 2.0f, -10.0f, Continuous, nullptr },
    { "1270427149", "LFO1 Env Amount", 0.0f, 10.0f, 5.0f, Continuous, nullptr },
    { "2042052498", "LFO1 Env On", 10.0f, 0.0f, 0.0f, List, "Off,On" },
    { "1026570796", "LFO1 Invert", 0.0f, 10.0f, 10.0f, List, "Normal,Inverted" },
    { "414001706", "LFO1 Env Select", 10.0f, 0.0f, 0.0f, List, "Env 1,Env 2" },
    { "569078465", "LFO2 Sync to LFO1", 0.0f, 10.0f, 8.0f, Continuous, nullptr },
    { "1078711", "LFO2 Wave", 0.0f, 10.0f, 0.0f, List, "Saw,Square,Sine,S/H" },
    { "463715645", "LFO2 Rate", -10.0f, 2.0f, -10.0f, Continuous, nullptr },
    { "1960952066", "LFO2 Env Amount", 0.0f, 10.0f, 5.0f, Continuous, nullptr },
    { "1771594672", "LFO2 Env On", 10.0f, 0.0f, 0.0f, List, "Off,On" },
    { "2007610022", "LFO2 Invert (S/H Source)", 0.0f, 10.0f, 10.0f, List, "Noise,LFO1" },
    { "332985420", "LFO2 Env Select", 10.0f, 0.0f, 0.0f, List, "Env 1,Env 2" },
    { "575859921", "Autobend Time", 3.0f, -10.0f, 3.0f, Continuous, nullptr },
    { "1759456936", "Autobend Direction", 0.0f, 10.0f, 0.0f, List, "Down,Up" },
    { "192853564", "Osc2 Detune", -1.0f, 1.0f, 0.0f, Continuous, nullptr },
    { "555476339", "Osc2 Detune Free/Note", 0.0f, 10.0f, 0.0f, List, "Free,Note" },
    { "1981604699", "Osc2 Detune Range", 0.0f, 10.0f, 0.0f, List, "Wide,Narrow" },
    { "221405505", "Osc1A 32'", 0.0f, 10.0f, 0.0f, Continuous, nullptr },
    { "565579711", "Osc1A 16'", 0.0f, 10.0f, 0.0f, Continuous, nullptr },
    { "886032451", "Osc1A 8'", 0.0f, 10.0f, 0.15f, Continuous, nullptr },
    { "162135030", "Osc1A 4'", 0.0f, 10.0f, 0.0f, Continuous, nullptr },
    { "357064612", "Osc1A 2'", 0.0f, 10.0f, 0.15f, Continuous, nullptr },
    { "401340698", "Osc1A Wave", 0.0f, 10.0f, 0.0f, List, "Square,Triangle" },
    { "1276108138", "Osc1B LFO1 Mod", 0.0f, 10.0f, 0.0f, Continuous, nullptr },
    { "12219", "Osc1B LFO1 Range", 0.0f, 10.0f, 0.0f, List, "Hi,Lo" },
    { "308652762", "Osc1B Autobend", 0.0f, 0.8f, 0.0f, Continuous, nullptr },
    { "1071372460", "Osc1B LFO2 Mod", 0.0f, 10.0f, 0.0f, Continuous, nullptr },
    { "123254150", "Osc1B LFO2 Range", 0.0f, 10.0f, 0.0f, List, "Hi,Lo" },
    { "571111840", "Osc1B Octave", -2.0f, 2.0f, 0.0f, Continuous, nullptr },
    { "1244917415", "Osc1B Wave", 0.0f, 10.0f, 0.0f, List, "Triangle,Saw,Square,Pulse" },
    { "1604563093", "Osc1B Pulse Width", 0.3f, 9.6f, 5.0f, Continuous, nullptr },
    { "114412290", "Osc1B PWM Source", 0.0f, 10.0f, 0.0f, List, "LFO,Manual,Env" },
    { "653431607", "Osc1B PWM LFO", 0.0f, 10.0f, 0.0f, List, "LFO1,LFO2" },
    { "2139177599", "Osc2 LFO1 Mod", 0.0f, 10.0f, 0.0f, Continuous, nullptr },
    { "124666223", "Osc2 LFO1 Range", 0.0f, 10.0f, 0.0f, List, "Hi,Lo" },
    { "617964528", "Osc2 Autobend", 0.0f, 0.8f, 0.0f, Continuous, nullptr },
    { "573717984", "Osc2 LFO2 Mod", 0.0f, 10.0f, 0.0f, Continuous, nullptr },
    { "514071539", "Osc2 LFO2 Range", 0.0f, 10.0f, 0.0f, List, "Hi,Lo" },
    { "811804761", "Osc2 Octave", -2.0f, 2.0f, 0.0f, Continuous, nullptr },
    { "9715217", "Osc2 Wave", 0.0f, 10.0f, 0.0f, List, "Triangle,Saw,Square,Pulse" },
    { "61749643", "Osc2 Pulse Width", 0.3f, 9.6f, 5.0f, Continuous, nullptr },
    { "1096300761", "Osc2 PWM Source", 0.0f, 10.0f, 0.0f, List, "LFO,Manual,Env" },
    { "2003881209", "Osc2 PWM LFO", 0.0f, 10.0f, 0.0f, List, "LFO1,LFO2" },
    { "747502003", "Osc2 Sync", 10.0f, 0.0f, 8.0f, Continuous, nullptr },
    { "1937162649", "Osc2 FM Source", 10.0f, 0.0f, 0.0f, List, "Osc1A,Osc1B" },
    { "550238522", "Osc2 FM Amount", 0.0f, 10.0f, 8.0f, Continuous, nullptr },
    { "1174019558", "Ring Mod Pitch", 0.0f, 10.0f, 5.0f, Continuous, nullptr },
    { "889376794", "Ring Mod Source", 0.0f, 10.0f, 0.0f, List, "Osc1A,Osc1B,Static" },
    { "889354468", "Noise Type", 10.0f, 0.0f, 0.0f, List, "White,Pink" },
    { "44367452", "Mixer Osc1A", 0.0f, 10.0f, 0.0f, Continuous, nullptr },
    { "125575414", "Mixer Osc1B", 0.0f, 10.0f, 8.0f, Continuous, nullptr },
    { "527851333", "Mixer Osc2", 0.0f, 10.0f, 0.0f, Continuous, nullptr },
    { "262060074", "Mixer Ring Mod", 0.0f, 10.0f, 0.0f, Continuous, nullptr },
    { "535987239", "Mixer Noise", 0.0f, 10.0f, 0.0f, Continuous, nullptr },
    { "1243754255", "High Pass", 0.0f, 7.0f, 0.0f, Continuous, nullptr },
    { "724162620", "Env1 Trigger", 0.0f, 10.0f, 0.0f, List, "Key,LFO,Both" },
    { "842453460", "Env1 Attack", 0.0f, 10.0f, 0.0f, Continuous, nullptr },
    { "1320628068", "Env1 Decay", 0.0f, 10.0f, 6.7f, Continuous, nullptr },
    { "1085081490", "Env1 Sustain", 0.0f, 10.0f, 10.0f, Continuous, nullptr },
    { "2132892880", "Env1 Release", 0.0f, 10.0f, 0.0f, Continuous, nullptr },
    { "2026738634", "Env2 Attack", 0.0f, 10.0f, 0.0f, Continuous, nullptr },
    { "1832586345", "Env2 Decay", 0.0f, 10.0f, 5.0f, Continuous, nullptr },
    { "893809568", "Env2 Sustain", 0.0f, 10.0f, 10.0f, Continuous, nullptr },
    { "830228386", "Env2 Release", 0.0f, 10.0f, 0.0f, Continuous, nullptr },
    { "1493792510", "Filter Freq", 0.0f, 10.0f, 10.0f, Continuous, nullptr },
    { "1486369861", "Filter Res", 0.0f, 9.8f, 0.0f, Continuous, nullptr },
    { "1954444234", "Filter Env1 Mod", 0.0f, 10.0f, 0.0f, Continuous, nullptr },
    { "1307303002", "Filter Env1 Polarity", 10.0f, 0.0f, 0.0f, List, "Positive,Negative" },
    { "1535280236", "Filter Env2 Mod", 0.0f, 10.0f, 0.0f, Continuous, nullptr },
    { "1652541181", "Filter Env2 Polarity", 10.0f, 0.0f, 0.0f, List, "Positive,Negative" },
    { "1264250650", "Filter LFO1 Mod", 0.0f, 10.0f, 0.0f, Continuous, nullptr },
    { "1569166909", "Filter LFO2 Mod", 0.0f, 10.0f, 0.0f, Continuous, nullptr },
    { "1768574260", "Filter Osc Mod", 0.0f, 10.0f, 0.0f, Continuous, nullptr },
    { "637226819", "Filter Osc Mod Source", 0.0f, 10.0f, 0.0f, List, "Osc1A,Osc1B,Osc2" },
    { "1360022871", "Filter Type", 0.0f, 10.0f, 9.45f, List, "Type 3 (Korg),Type 2 (Roland),Type 1 (Ladder)" },
    { "403460306", "Filter Option", 8.0f, 0.0f, 0.0f, List, "Off,On" },
    { "1804326678", "Drive", 1.7f, 10.0f, 1.7f, Continuous, nullptr },
    { "2057059481", "Volume", 0.0f, 10.0f, 7.05f, Continuous, nullptr },
    { "1224774473", "Fazer Rate", -8.0f, -2.0f, -5.72f, Continuous, nullptr },
    { "863784273", "Fazer Tone", 9.0f, 0.0f, 3.43434f, Continuous, nullptr },
    { "188151831", "Fazer Mix", -5.0f, 2.0f, -4.79f, Continuous, nullptr },
    { "1326135451", "Reverb Size", 0.0f, 10.0f, 5.0f, Continuous, nullptr },
    { "238092876", "Reverb Width", 0.0f, 10.0f, 5.0f, Continuous, nullptr },
    { "691257707", "Reverb Damp", 0.0f, 10.0f, 5.0f, Continuous, nullptr },
    { "1533209029", "Reverb Mix", -5.0f, 0.0f, -5.0f, Continuous, nullptr },
};

namespace
{
// Function-local static, so the list is created on first use and lives for the program; build()
// adds to it the names of rows whose name lookup fails, and adds each name at most once.
juce::StringArray& missing()
{
    static juce::StringArray names;
    return names;
}

// Linear scan comparing names with strcmp; returns the first row whose name matches exactly
// (case-sensitive), so if two rows shared a name both would resolve to the earlier row. Returns -1
// when no row has the name.
int rowOfName (const char* name)
{
    for (int row = 0; row < numParams; ++row)
        if (std::strcmp (paramDefs[row].name, name) == 0)
            return row;

    return -1;
}

// Maps each row to the row found by looking up its own name; with distinct names this gives
// rows[k] == k for every row.
ParamIds build()
{
    // Value-initialised so every entry starts at zero before the loop writes it.
    ParamIds table {};

    for (int k = 0; k < numParams; ++k)
    {
        const auto* name = paramDefs[k].name;
        table.rows[k] = rowOfName (name);

        if (table.rows[k] < 0)
            missing().addIfNotAlreadyThere (name);
    }

    return table;
}

// Picks out the Continuous rows whose name ends in "Octave" (here the Osc1B and Osc2 octave rows),
// whose text is shown as a whole number rather than with two decimals.
bool isOctaveRow (int row)
{
    return paramDefs[row].kind == Continuous && juce::String (paramDefs[row].name).endsWith ("Octave");
}
} // namespace

// Built once on the first call; C++ runs a function-local static's initialiser exactly once even
// under concurrent first calls, and every later call returns a reference to that same table.
const ParamIds& ids()
{
    static const ParamIds table = build();
    return table;
}

// Splits the row's item text at each comma with no quote characters, so an item such as "Type 3
// (Korg)" stays whole; rows with no item text give an empty array.
juce::StringArray listItems (int row)
{
    juce::StringArray items;

    if (const auto* text = paramDefs[row].items)
        items.addTokens (text, ",", "");

    return items;
}

namespace
{
// Counts commas plus one, so "Saw,Square,Sine,S/H" gives 4; null or empty text gives 0.
int countItems (const char* text) noexcept
{
    if (text == nullptr || *text == 0)
        return 0;

    int n = 1;

    for (; *text != 0; ++text)
        if (*text == ',')
            ++n;

    return n;
}

// Counted once at load: every block asks for the counts of the list rows it reads.
const std::array<int, numParams> itemCounts = []
{
    // Zeroed first; rows without item text keep a count of 0.
    std::array<int, numParams> counts {};
    for (int row = 0; row < numParams; ++row)
        counts[(size_t) row] = countItems (paramDefs[row].items);
    return counts;
}();
} // namespace

// Plain array lookup with no bounds check: row must be in [0, numParams).
int itemCount (int row) noexcept
{
    return itemCounts[(size_t) row];
}

// Maps a value on the 0..10 scale to the nearest item, spacing the items evenly. Example: Filter
// Type's default 9.45 with 3 items gives p = 0.945, q = 1.89, r = 2, "Type 1 (Ladder)"; LFO1 Wave
// at 7 with 4 items gives q = 2.1, index 2, "Sine".
int listIndex (int row, float value) noexcept
{
    const int n = itemCount (row);

    // A row with one item or none always has index 0.
    if (n < 2)
        return 0;

    const float p = value * 0.1f;
    const float q = (float) (n - 1) * p;
    const int r = juce::roundToInt (q);

    // Clamped at both ends so values outside 0..10 still select the first or last item.
    return r < 0 ? 0 : juce::jmin (r, n - 1);
}

// Linear exact comparison against each row's id string; -1 when no row has the id.
int indexOfId (const juce::String& id)
{
    for (int row = 0; row < numParams; ++row)
        if (id == paramDefs[row].id)
            return row;

    return -1;
}

namespace
{
// Space plus the control characters tab through carriage return (9 to 13).
bool isSpace (char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

// Case-insensitive prefix test that ORs bit 0x20 into each character of s; lowerCaseWord must
// already be lower case. It only checks the prefix, so "Infinity" or "NAN123" also match.
bool startsWithWord (std::string_view s, std::string_view lowerCaseWord) noexcept
{
    if (s.size() < lowerCaseWord.size())
        return false;

    for (size_t k = 0; k < lowerCaseWord.size(); ++k)
        if ((s[k] | 0x20) != lowerCaseWord[k])
            return false;

    return true;
}

// The view points into the String's own buffer and excludes the terminator; it is valid only while
// text is alive and unchanged.
std::string_view utf8View (const juce::String& text) noexcept
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

/** Where counts of digits and exponents stop: far beyond any double's range, far below overflow. */
constexpr std::int64_t saturated = (std::int64_t) 1 << 40;

/** Digits read into a saturating count, so no length of text overflows it. */
std::int64_t addDigit (std::int64_t n, char digit) noexcept
{
    // Once the count reaches 2^40 it stays there; below that, n * 10 + 9 stays under 2^44, far
    // inside int64.
    return n >= saturated ? saturated : n * 10 + (digit - '0');
}

/** The digits of a number, with at most one point, from s[at]. */
struct Mantissa
{
    // One past the last character the scan consumed; this is where an exponent may start.
    size_t end = 0;
    bool anyDigit = false, nonZero = false;
    // Tells the value's order of magnitude: "0012.5" gives 2 and "0.003" gives -2, so a non-zero
    // mantissa lies in [10^(place-1), 10^place).
    std::int64_t place = 0;   // digits before the point from the first non-zero one, or minus the zeros after it
};

Mantissa scanMantissa (std::string_view s, size_t at) noexcept
{
    Mantissa m;
    bool point = false;

    // A second point or any non-digit stops the scan, so "1.2.3" reads as 1.2.
    for (m.end = at; m.end < s.size(); ++m.end)
    {
        const char c = s[m.end];

        if (c == '.' && ! point)
        {
            point = true;
            continue;
        }

        if (! isDigit (c))
            break;

        m.anyDigit = true;
        m.nonZero = m.nonZero || c != '0';

        // Leading zeros before the point do not count, and zeros after the point count only until
        // the first non-zero digit.
        if (! point && m.nonZero)
            m.place = std::min (m.place + 1, saturated);
        else if (point && ! m.nonZero)
            m.place = std::max (m.place - 1, -saturated);
    }

    return m;
}

/** An exponent at s[at] ("e", a sign, digits), saturated; none without a digit. */
std::int64_t scanExponent (std::string_view s, size_t at, size_t& end) noexcept
{
    // Returns 0 and leaves end untouched when there is no 'e' or no digit follows the optional
    // sign, so "2e" and "2e+" read as 2 with the 'e' left outside the span.
    if (at >= s.size() || (s[at] != 'e' && s[at] != 'E'))
        return 0;

    size_t j = at + 1;
    const bool negative = j < s.size() && s[j] == '-';
    if (j < s.size() && (s[j] == '-' || s[j] == '+'))
        ++j;

    if (j >= s.size() || ! isDigit (s[j]))
        return 0;

    std::int64_t exponent = 0;
    for (; j < s.size() && isDigit (s[j]); ++j)
        exponent = addDigit (exponent, s[j]);

    // end is only moved past a complete exponent, so the span handed to from_chars never ends
    // inside one.
    end = j;
    return negative ? -exponent : exponent;
}
} // namespace

// Reads a leading number from text in the C format regardless of locale: whitespace, an optional
// sign, then "nan", "inf" or digits with an optional point and exponent. Anything after the number
// is ignored, so "7 semitones" reads as 7.
double readNumber (const juce::String& text)
{
    const auto s = utf8View (text);
    constexpr auto inf = std::numeric_limits<double>::infinity();

    size_t i = 0;
    while (i < s.size() && isSpace (s[i]))
        ++i;

    const size_t signAt = i;
    const bool negative = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        ++i;

    // Any sign is dropped for NaN, so "-nan" gives a quiet NaN.
    if (startsWithWord (s.substr (i), "nan"))
        return std::numeric_limits<double>::quiet_NaN();

    if (startsWithWord (s.substr (i), "inf"))
        return negative ? -inf : inf;

    const auto mantissa = scanMantissa (s, i);
    // Text with no digit, such as "", "-" or ".", reads as 0.
    if (! mantissa.anyDigit)
        return 0.0;

    size_t end = mantissa.end;
    const auto exponent = scanExponent (s, mantissa.end, end);

    // from_chars takes a "-" but no "+"; it reads the span whole, correctly rounded, in any locale.
    double v = 0.0;
    // A negative span starts at the '-' itself; a '+' is skipped because from_chars rejects it.
    const auto error = std::from_chars (s.data() + (negative ? signAt : i), s.data() + end, v).ec;

    // from_chars leaves v unchanged on this error, so the result is worked out from the magnitude:
    // "1e400" has place 1 plus exponent 400 = 401 > 0 and gives infinity, while "1e-400" gives
    // -399 and underflows to 0.
    if (error == std::errc::result_out_of_range)
    {
        v = mantissa.nonZero && mantissa.place + exponent > 0 ? inf : 0.0;
        return negative ? -v : v;
    }

    return error == std::errc() ? v : 0.0;
}

// NaN and both infinities become 0, so callers get a finite value for any text.
double readFiniteNumber (const juce::String& text)
{
    const double v = readNumber (text);
    return std::isfinite (v) ? v : 0.0;
}

// Reads an optional '-' and the digits that follow, stopping at the first non-digit: "12.7" gives
// 12, "+5" gives 0 because '+' is not accepted, and no digits gives 0.
int readLeadingInt (const juce::String& text)
{
    const auto s = utf8View (text);

    size_t i = 0;
    while (i < s.size() && isSpace (s[i]))
        ++i;

    const bool negative = i < s.size() && s[i] == '-';
    if (negative)
        ++i;

    std::int64_t n = 0;
    for (; i < s.size() && isDigit (s[i]); ++i)
        n = addDigit (n, s[i]);

    // The saturated count is clamped into int range, so "99999999999" gives INT_MAX.
    return (int) juce::jlimit<std::int64_t> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), negative ? -n : n);
}

juce::String valueToText (int row, float value, int /*maximumLength*/)
{
    const auto& def = paramDefs[row];

    switch (def.kind)
    {
        // Uses the same rounding as listIndex, so the text always names the item that the value
        // selects.
        case List:      return listItems (row)[listIndex (row, value)];
        case Semitones: return juce::String (juce::roundToInt (value)) + " semitones";
        case Voices:    return juce::String (juce::roundToInt (value)) + " voices";
        // Split at 0.5, so any value in the upper half of the 0..1 range shows "Mono".
        case PolyMono:  return value >= 0.5f ? "Mono" : "Poly";
        case Continuous:
        default:        break;
    }

    if (isOctaveRow (row))
        return juce::String (juce::roundToInt (value));

    // Two decimals, e.g. 6.7 shows "6.70".
    return juce::String ((double) value, 2);
}

// Text that equals one of the row's items, ignoring case, maps item k to k * 10 / (n - 1): "sine"
// on LFO1 Wave (4 items) gives 6.667, which listIndex rounds back to index 2. All other text is
// read as a number.
float textToValue (int row, const juce::String& text)
{
    const auto items = listItems (row);
    const int n = items.size();

    for (int k = 0; k < n; ++k)
    {
        if (juce::CharacterFunctions::compareIgnoreCase (text.getCharPointer(), items[k].getCharPointer()) == 0)
        {
            if (n >= 2)
                return (float) k * 10.0f / (float) (n - 1);

            // A one-item list has no spacing to divide by, so a match falls through to the number
            // reading.
            break;
        }
    }

    return (float) readFiniteNumber (text);
}

} // namespace Ovra
