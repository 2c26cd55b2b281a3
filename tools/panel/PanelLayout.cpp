// Ovra — the panel art: sections and labels laid out around the controls of the control table.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "PanelArt.h"

#include "ControlTable.h"
#include "Params.h"

#include <map>

namespace OvraArt
{
namespace
{
    using juce::Rectangle;
    using juce::String;

    // The panel is 1000×400. displayArea is where the 262×50 display image goes, and like
    // voicesArea it is kept free of labels.
    const Rectangle<float> panelBounds (0.0f, 0.0f, 1000.0f, 400.0f);
    const Rectangle<float> displayArea (13.0f, 340.0f, 262.0f, 50.0f);
    const Rectangle<float> voicesArea (29.0f, 304.0f, 25.0f, 19.0f);

    // Label heights in panel units: 8 for control names and 7.5 for item names.
    constexpr float titleHeight = 8.0f;
    constexpr float itemHeight = 7.5f;

    // Each section's title sits in a band at its top or below its controls; the oscillator rows
    // share one box and carry their names on tabs at its left edge.
    struct SectionDef
    {
        const char* title;
        // These are corners, not width and height; boxOf converts them.
        float x1, y1, x2, y2;
        TitlePlace place;
    };

    // Order matters, because sectionOf takes the first non-tab section holding a control's centre.
    // The untitled frame covers the oscillator rows, and the two tab entries inside it are only
    // blocked from labels.
    const SectionDef sectionDefs[] = {
        { "PERFORMANCE", 3, 3, 75, 333, TitlePlace::top },
        { "LFO 1", 77, 3, 141, 333, TitlePlace::top },
        { "LFO 2", 143, 3, 211, 333, TitlePlace::top },
        { "AUTOBEND", 214, 3, 296, 101, TitlePlace::top },
        { "OSC 2 DETUNE", 298, 3, 366, 101, TitlePlace::top },
        { "OSC 1A", 368, 3, 500, 104, TitlePlace::top },
        { "", 214, 104, 500, 333, TitlePlace::none },
        { "OSC 1B", 214, 106, 226, 200, TitlePlace::tab },
        { "OSC 2", 214, 208, 226, 320, TitlePlace::tab },
        { "RING MOD", 502, 3, 590, 150, TitlePlace::top },
        { "NOISE", 592, 3, 664, 150, TitlePlace::top },
        { "MIXER", 502, 152, 664, 333, TitlePlace::top },
        { "HPF", 666, 3, 712, 150, TitlePlace::top },
        { "ENV 1", 714, 3, 866, 150, TitlePlace::top },
        { "ENV 2", 868, 3, 997, 150, TitlePlace::top },
        { "FILTER", 666, 152, 893, 333, TitlePlace::top },
        { "OUTPUT", 895, 152, 997, 333, TitlePlace::top },
        { "FAZER", 706, 336, 816, 397, TitlePlace::bottom },
        { "REVERB", 818, 336, 997, 397, TitlePlace::bottom },
    };

    // The name each control carries on the panel: the parameter's customary short form.
    const std::map<int, const char*> controlNames = {
        { 0, "PORTA" }, { 3, "BEND RANGE" }, { 4, "VOICES" },
        { 5, "KEY SYNC" }, { 6, "WAVE" }, { 7, "RATE" }, { 8, "ENV" },
        { 12, "SYNC" }, { 13, "WAVE" }, { 14, "RATE" }, { 15, "ENV" }, { 17, "S/H" },
        { 19, "TIME" }, { 22, "MODE" }, { 23, "RANGE" },
        { 24, "32'" }, { 25, "16'" }, { 26, "8'" }, { 27, "4'" }, { 28, "2'" },
        { 30, "LFO 1" }, { 32, "BEND" }, { 33, "LFO 2" }, { 35, "OCTAVE" }, { 36, "WAVE" },
        { 37, "PW" }, { 38, "PWM" }, { 39, "LFO" },
        { 40, "LFO 1" }, { 42, "BEND" }, { 43, "LFO 2" }, { 45, "OCTAVE" }, { 46, "WAVE" },
        { 47, "PW" }, { 48, "PWM" }, { 49, "LFO" }, { 50, "SYNC" }, { 51, "FM" }, { 52, "FM AMT" },
        { 53, "PITCH" }, { 54, "SOURCE" }, { 55, "TYPE" },
        { 56, "1A" }, { 57, "1B" }, { 58, "2" }, { 59, "RING" }, { 60, "NOISE" },
        { 61, "CUTOFF" }, { 62, "TRIG" },
        { 63, "A" }, { 64, "D" }, { 65, "S" }, { 66, "R" },
        { 67, "A" }, { 68, "D" }, { 69, "S" }, { 70, "R" },
        { 71, "FREQ" }, { 72, "RES" }, { 73, "ENV 1" }, { 75, "ENV 2" }, { 77, "LFO 1" }, { 78, "LFO 2" },
        { 79, "OSC" }, { 80, "SRC" }, { 81, "TYPE" }, { 82, "OPT" },
        { 83, "DRIVE" }, { 84, "VOLUME" },
        { 85, "RATE" }, { 86, "TONE" }, { 87, "MIX" },
        { 88, "SIZE" }, { 89, "WIDTH" }, { 90, "DAMP" }, { 91, "MIX" },
    };

    // Item texts as the panel prints them; a leading "~" asks for a wave picture instead.
    const std::map<String, const char*> itemForms = {
        { "Normal", "NORM" }, { "Inverted", "INV" }, { "Env 1", "E1" }, { "Env 2", "E2" },
        { "Noise", "NOISE" }, { "LFO1", "LFO1" }, { "LFO2", "LFO2" }, { "Glide", "GLIDE" }, { "Gliss", "GLISS" },
        { "Down", "DOWN" }, { "Up", "UP" }, { "Poly", "POLY" }, { "Mono", "MONO" },
        { "Saw", "~saw" }, { "Square", "~square" }, { "Sine", "~sine" }, { "S/H", "~sh" },
        { "Triangle", "~triangle" }, { "Pulse", "~pulse" },
        { "LFO", "LFO" }, { "Manual", "MAN" }, { "Env", "ENV" },
        { "Osc1A", "1A" }, { "Osc1B", "1B" }, { "Osc2", "2" }, { "Static", "FIX" },
        { "White", "WHITE" }, { "Pink", "PINK" }, { "Key", "KEY" }, { "Both", "BOTH" },
        { "Positive", "+" }, { "Negative", "\xe2\x88\x92" },  // a minus sign, as wide as the plus
        { "Type 3 (Korg)", "3" }, { "Type 2 (Roland)", "2" }, { "Type 1 (Ladder)", "1" },
    };

    // Switches whose item names must go beside them to leave room for their neighbours' names.
    const std::map<int, const char*> itemSides = { { 1, "ll" }, { 2, "ll" }, { 5, "rr" }, { 12, "rr" }, { 29, "rr" }, { 74, "ll" }, { 76, "rr" } };

    bool isLetterKind (const String& kind)
    {
        // For these four kinds, names are tried on the left and right first.
        return kind == "io" || kind == "hl" || kind == "fn" || kind == "onetwo";
    }

    // The plain value a stepped control sets at one of its frames, as the control computes it.
    float valueAtFrame (int row, int frame, int frames)
    {
        // p runs from 0 to 1 across the frames; frames must be at least 2. Stepped kinds round it:
        // Semitones gives 0..12 and PolyMono gives 0 or 1. Otherwise the value goes from def.from
        // at frame 0 to def.to at the last. For example, with from 2, to −2 and 5 frames, frame 1
        // gives q = 0.75 and −2 + 4·0.75 = 1.
        const auto& def = Ovra::paramDefs[row];
        const float p = (float) frame / (float) (frames - 1);
        const float lo = juce::jmin (def.from, def.to), hi = juce::jmax (def.from, def.to);

        switch (def.kind)
        {
            case Ovra::Semitones: return std::round (p * 12.0f);
            case Ovra::PolyMono:  return std::round (p);
            default: break;
        }

        const float q = def.from > def.to ? 1.0f - p : p;
        return lo + (hi - lo) * q;
    }

    String itemAtFrame (const Ovra::ControlDef& c, int frame, int frames)
    {
        // Octave selectors print a signed number (+1, 0, −1), and continuous rows count as
        // two-state, ON above zero. Other rows take the parameter's own text, shortened through
        // itemForms, or upper-cased when it is not listed.
        const int row = c.paramIndex;
        const float value = valueAtFrame (row, frame, frames);

        if (String (c.kind) == "octave")
        {
            const int octave = juce::roundToInt (value);
            return octave > 0 ? "+" + String (octave) : String (octave);
        }

        if (Ovra::paramDefs[row].kind == Ovra::Continuous)
            return value > 0.0f ? "ON" : "OFF";   // the two-state switches on continuous rows

        const auto text = Ovra::valueToText (row, value, 64);
        const auto form = itemForms.find (text);
        return form != itemForms.end() ? String::fromUTF8 (form->second) : text.toUpperCase();
    }

    const juce::Image* imageFor (const std::vector<Resource>& images, const String& kind)
    {
        // The art spec names its image with a "_png" suffix; everything before the last "_png",
        // plus ".png", is looked up in images. The result is null when the kind has no image or
        // the file is absent.
        const auto art = Ovra::artSpecFor (kind.toRawUTF8());
        if (art.image == nullptr)
            return nullptr;

        return findImage (images, String (art.image).upToLastOccurrenceOf ("_png", false, false) + ".png");
    }

    Rectangle<int> opaqueBounds (const juce::Image& image, Rectangle<int> area)
    {
        // area is in image pixels. Alpha above 8 counts as ink, so the faintest shadow fringe is
        // ignored. The result is an empty rectangle when nothing in area is opaque.
        Rectangle<int> bounds;
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (pixels.getPixelColour (x, y).getAlpha() > 8)
                    bounds = bounds.isEmpty() ? Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });

        return bounds;
    }

    float textWidth (const String& text, float height, bool item)
    {
        // Wave pictures take a fixed 10 units. Item texts of one or two characters are measured in
        // the regular-width face; everything else uses the narrow face.
        if (text.startsWith ("~"))
            return 10.0f;

        return legendFont (height, ! (item && text.length() <= 2)).getStringWidthFloat (text);
    }

    // Places labels where they cover no control, no other label and stay inside their section.
    // A plain value, so a group of labels can be tried and taken back as a whole.
    class Placer
    {
    public:
        // Labels accumulate in placement order, and problems gets one message per label that found
        // no place. Callers copy the whole Placer to save it and assign the copy back to undo a
        // group.
        std::vector<Legend> legends;
        juce::StringArray problems;

        // Square obstacles hit by overlap; round ones hit only through their inscribed circle.
        void block (Rectangle<float> area) { taken.push_back ({ area, false }); }
        void blockRound (Rectangle<float> area) { taken.push_back ({ area, true }); }

        // A box fits only when it lies wholly inside within and is clear of every obstacle taken
        // so far, including labels already placed.
        bool fits (Rectangle<float> box, Rectangle<float> within) const
        {
            if (! within.contains (box))
                return false;

            for (const auto& t : taken)
                if (t.hits (box))
                    return false;

            return true;
        }

        // checked skips the fit test for callers that ran it already. Each label then blocks its
        // box widened by 1 unit sideways and 0.5 up and down, so later labels keep a gap.
        bool place (const String& text, bool item, Rectangle<float> box, Rectangle<float> within, bool checked = false)
        {
            if (! checked && ! fits (box, within))
                return false;

            legends.push_back ({ text, box, item, text.startsWith ("~") });
            block (box.expanded (1.0f, 0.5f));
            return true;
        }

        // Tries each side in turn, sliding away from the anchor until a free place turns up.
        bool placeNear (const String& text, bool item, Rectangle<float> anchor, Rectangle<float> within,
                        const char* sides, float slide = 14.0f)
        {
            const float h = item ? itemHeight : titleHeight;
            // The width is rounded up plus one unit, so text measuring 20.3 gets a box 22 wide.
            const float w = std::ceil (textWidth (text, h, item)) + 1.0f;

            // Sides are tried in string order, each with slide + 1 tries (15 for the default 14),
            // one unit further out each time. An empty string tries nothing and only records the
            // problem.
            for (const char* s = sides; *s != 0; ++s)
            {
                for (float d = 0.0f; d <= slide; d += 1.0f)
                {
                    Rectangle<float> box (w, h);

                    switch (*s)
                    {
                        // The box sits 1 unit above or below the anchor, or 2 units to either
                        // side.
                        case 'b': box.setCentre (anchor.getCentreX(), anchor.getBottom() + 1.0f + d + h * 0.5f); break;
                        case 't': box.setCentre (anchor.getCentreX(), anchor.getY() - 1.0f - d - h * 0.5f); break;
                        case 'r': box.setCentre (anchor.getRight() + 2.0f + d + w * 0.5f, anchor.getCentreY()); break;
                        case 'l': box.setCentre (anchor.getX() - 2.0f - d - w * 0.5f, anchor.getCentreY()); break;
                        default: continue;
                    }

                    if (place (text, item, box, within))
                        return true;
                }
            }

            problems.add (text + " finds no place near " + anchor.toString() + whyNot (text, item, anchor, within, sides));
            return false;
        }

    private:
        // What stands in the way of the first choice, for the report.
        String whyNot (const String& text, bool item, Rectangle<float> anchor, Rectangle<float> within, const char* sides) const
        {
            // Only the first try is rebuilt, at distance 0: above when sides starts with 't',
            // below otherwise. Each obstacle that box hits is listed.
            const float h = item ? itemHeight : titleHeight;
            const float w = std::ceil (textWidth (text, h, item)) + 1.0f;
            Rectangle<float> box (w, h);
            box.setCentre (anchor.getCentreX(), *sides == 't' ? anchor.getY() - 1.0f - h * 0.5f : anchor.getBottom() + 1.0f + h * 0.5f);
            String why = " (first try " + box.toString() + (within.contains (box) ? "" : ", outside " + within.toString());
            for (const auto& t : taken)
                if (t.hits (box))
                    why << ", blocked by " << t.area.toString();
            return why + ")";
        }

        // A rectangle, or the circle inscribed in it (knobs and their scales).
        struct Obstacle
        {
            Rectangle<float> area;
            bool round;

            bool hits (Rectangle<float> box) const
            {
                // For a round obstacle, clamping finds the point of box nearest the circle's
                // centre, and the box hits when that point lies inside the radius. A knob's
                // 47-wide footprint has radius 23.5, so a box whose nearest point is 24 units from
                // the centre is clear.
                if (! round)
                    return area.intersects (box);

                const auto c = area.getCentre();
                const juce::Point<float> nearest (juce::jlimit (box.getX(), box.getRight(), c.x),
                                                  juce::jlimit (box.getY(), box.getBottom(), c.y));
                return nearest.getDistanceFrom (c) < area.getWidth() * 0.5f;
            }
        };

        std::vector<Obstacle> taken;
    };

    // Converts a definition's corners into x, y, width and height.
    Rectangle<float> boxOf (const SectionDef& s) { return { s.x1, s.y1, s.x2 - s.x1, s.y2 - s.y1 }; }

    // Where labels of a section's controls may go: inside its frame, clear of its title band.
    Rectangle<float> sectionInterior (const SectionDef& s)
    {
        // The box is inset 2 sideways and 1.5 vertically, then a 10-unit title band is removed.
        // PERFORMANCE, (3,3)–(75,333), becomes x 5..73 and y 14.5..331.5.
        auto inner = boxOf (s).reduced (2.0f, 1.5f);
        switch (s.place)
        {
            case TitlePlace::top:    return inner.withTrimmedTop (titleHeight + 2.0f);
            case TitlePlace::bottom: return inner.withTrimmedBottom (titleHeight + 2.0f);
            default:                 return inner;
        }
    }

    const SectionDef& sectionOf (Rectangle<int> art)
    {
        // Tabs are skipped because they lie inside the untitled oscillator frame. A centre outside
        // every section trips a debug assertion and falls back to the first section.
        const auto centre = art.getCentre().toFloat();
        for (const auto& s : sectionDefs)
            if (s.place != TitlePlace::tab && boxOf (s).contains (centre))
                return s;

        jassertfalse;
        return sectionDefs[0];
    }

    bool isRound (const String& kind)
    {
        // Kinds whose footprint is kept as a circle rather than a square.
        return kind == "knob" || kind == "knobSmall" || kind == "wave" || kind == "octave";
    }

    // The area a control keeps free of labels: its art plus the track or scale the panel draws for
    // it. For round controls, the circle inscribed in the returned square.
    Rectangle<float> footprint (const Ovra::ControlDef& c, Rectangle<int> art)
    {
        // A slider keeps its track column, 18 wide from row 6 for 74 rows. A medium knob keeps the
        // art circle plus 13 units (47 across, centred at 32, 27), and a small knob plus 9 (31
        // across at 16, 15.5). Selectors keep 29 across around their centre, and everything else
        // keeps its opaque art.
        const String kind (c.kind);
        const auto x = (float) c.x, y = (float) c.y;

        if (kind == "slider")
            return { x + 1.0f, y + 6.0f, 18.0f, 74.0f };
        if (kind == "knob")
            return Rectangle<float> (2 * knobRadius + 13.0f, 2 * knobRadius + 13.0f).withCentre ({ x + 32.0f, y + knobCentreY });
        if (kind == "knobSmall")
            return Rectangle<float> (2 * smallKnobRadius + 9.0f, 2 * smallKnobRadius + 9.0f).withCentre ({ x + 16.0f, y + 15.5f });
        if (kind == "wave" || kind == "octave")
            return Rectangle<float> (29.0f, 29.0f).withCentre ({ x + rotaryCentreX, y + rotaryCentreY });

        return art.toFloat();
    }

    // The legends stand on a circle around the selector, each where the pointer points at its stop;
    // they are checked against everything else, not against one another.
    void placeRotaryItems (Placer& placer, const Ovra::ControlDef& c, int frames, Rectangle<float> within)
    {
        // Legends sit 22 units out, at each frame's pointer angle. With five stops, frame 0 at
        // −60° lands about 19 units left of the centre and 11 up.
        const juce::Point<float> centre ((float) c.x + rotaryCentreX, (float) c.y + rotaryCentreY);
        std::vector<std::pair<String, Rectangle<float>>> boxes;

        for (int f = 0; f < frames; ++f)
        {
            const auto text = itemAtFrame (c, f, frames);
            const float w = std::ceil (textWidth (text, itemHeight, true)) + 1.0f;
            const auto at = centre.getPointOnCircumference (rotaryLegendRadius, rotaryAngle (f, frames));
            boxes.push_back ({ text, Rectangle<float> (w, itemHeight).withCentre (at) });
        }

        // Every box is tested before any is placed, so they never block each other; a failing box
        // is reported but still placed.
        for (const auto& [text, box] : boxes)
            if (! placer.fits (box, within))
                placer.problems.add (text + " of the selector at " + String (c.x) + ", " + String (c.y) + " is covered");

        // The boxes are placed unchecked within the whole panel, so each still blocks later
        // labels.
        for (const auto& [text, box] : boxes)
            placer.place (text, true, box, panelBounds, true);
    }

    // Item names at the ends of a lever, or beside the stops of a slide switch.
    void placeSwitchItems (Placer& placer, const Ovra::ControlDef& c, int frames, Rectangle<int> art, Rectangle<float> within)
    {
        const auto a = art.toFloat();

        if (frames == 2)
        {
            // The top label names frame 1 (lever up) and the bottom label names frame 0.
            const auto top = itemAtFrame (c, 1, frames), bottom = itemAtFrame (c, 0, frames);
            // These bands enclose the lever's ball tips, at rows 5.5 (up) and 28.5 (down) of its
            // frame; labels to the left and right centre on them.
            const auto tipUp = Rectangle<float> (a.getX(), (float) c.y + 1.5f, a.getWidth(), 8.0f);
            const auto tipDown = Rectangle<float> (a.getX(), (float) c.y + 24.5f, a.getWidth(), 8.0f);
            const auto saved = placer;

            const auto preferred = itemSides.find (c.paramIndex);
            // Each pair of letters gives the sides for the top and bottom labels. The preferred
            // pair from itemSides comes first, then above/below, both right and both left.
            for (const char* sides : { preferred != itemSides.end() ? preferred->second : "tb", "tb", "rr", "ll" })
            {
                const float h = itemHeight;
                auto box = [&] (const String& t, Rectangle<float> anchor, char side)
                {
                    const float w = std::ceil (textWidth (t, h, true)) + 1.0f;
                    Rectangle<float> b (w, h);
                    switch (side)
                    {
                        // Above and below are measured from the art's edges with a 0.5 gap; the
                        // sides use a 1.5 gap.
                        case 't': b.setCentre (anchor.getCentreX(), a.getY() - 0.5f - h * 0.5f); break;
                        case 'b': b.setCentre (anchor.getCentreX(), a.getBottom() + 0.5f + h * 0.5f); break;
                        case 'r': b.setCentre (a.getRight() + 1.5f + w * 0.5f, anchor.getCentreY()); break;
                        default:  b.setCentre (a.getX() - 1.5f - w * 0.5f, anchor.getCentreY()); break;
                    }
                    return b;
                };

                const auto layoutBefore = placer;
                if (placer.place (top, true, box (top, tipUp, sides[0]), within)
                    && placer.place (bottom, true, box (bottom, tipDown, sides[1]), within))
                    return;

                // Restoring after a half-placed pair keeps a lone label from surviving a failed
                // try.
                placer = layoutBefore;
            }

            // When no pair fits, the placer goes back to its saved state, and placeNear with no
            // sides just records one problem naming both items.
            placer = saved;
            placer.placeNear (top + "/" + bottom, true, a, within, "");
            return;
        }

        // Three stops, from the bottom up.
        const auto saved = placer;
        // All three labels must fit on one side, and each side starts again from the saved placer.
        for (const char side : { 'r', 'l' })
        {
            placer = saved;
            bool ok = true;
            for (int f = 0; f < frames && ok; ++f)
            {
                const auto t = itemAtFrame (c, f, frames);
                const float w = std::ceil (textWidth (t, itemHeight, true)) + 1.0f;
                // This is the same row formula as paintSlideSwitch's cap, so labels centre on the
                // stops at rows 38, 24 and 10 of the control.
                const float cy = (float) c.y + 38.0f - 14.0f * (float) f;
                Rectangle<float> b (w, itemHeight);
                b.setCentre (side == 'r' ? a.getRight() + 1.5f + w * 0.5f : a.getX() - 1.5f - w * 0.5f, cy);
                ok = placer.place (t, true, b, within);
            }

            if (ok)
                return;
        }

        placer = saved;
        // When neither side works, one problem is recorded under the name 3-WAY.
        placer.placeNear ("3-WAY", true, a, within, "");
    }
} // namespace

const juce::Image* findImage (const std::vector<Resource>& images, const String& fileName)
{
    // A linear search by exact file name. The pointer points into images and is null when no name
    // matches.
    for (const auto& r : images)
        if (r.fileName == fileName)
            return &r.image;

    return nullptr;
}

std::vector<Rectangle<int>> controlArtBounds (const std::vector<Resource>& images)
{
    // One rectangle per control, in control table order and panel coordinates. A control without
    // an image yields an empty rectangle at its position.
    std::vector<Rectangle<int>> bounds;

    for (const auto& c : Ovra::controlDefs)
    {
        const String kind (c.kind);
        const auto art = Ovra::artSpecFor (c.kind);
        const auto* image = imageFor (images, kind);
        Rectangle<int> r;

        if (image != nullptr && kind == "slider")
        {
            // The thumb travels from row 6 to row 79 of the control.
            const auto thumb = opaqueBounds (*image, { 0, 81, 24, 15 });
            // Only the columns come from the thumb's pixels. Rows 6..79 are the thumb's travel, so
            // the bounds cover every position.
            r = { thumb.getX(), 6, thumb.getWidth(), 74 };
        }
        else if (image != nullptr)
        {
            // Frames divide the height evenly; the toggle's 68 rows give two frames of 34. Each
            // frame's opaque area is moved to frame-local rows and the union taken, so the bounds
            // hold the art in every position.
            const int frameH = image->getHeight() / art.frames;
            for (int f = 0; f < art.frames; ++f)
            {
                const auto b = opaqueBounds (*image, { 0, f * frameH, image->getWidth(), frameH }).translated (0, -f * frameH);
                r = r.isEmpty() ? b : r.getUnion (b);
            }
        }

        bounds.push_back (r.translated (c.x, c.y));
    }

    return bounds;
}

PanelLayout layoutPanel (const std::vector<Resource>& images)
{
    // Obstacles go in first: every control's footprint, the oscillator tabs, and the voices and
    // display areas. Item labels come next and control names last, so names take the room items
    // leave. Index i of controlArt matches control i.
    PanelLayout layout;
    layout.controlArt = controlArtBounds (images);

    for (const auto& s : sectionDefs)
        layout.sections.push_back ({ s.title, boxOf (s), s.place });

    Placer placer;

    for (size_t i = 0; i < std::size (Ovra::controlDefs); ++i)
    {
        const auto& c = Ovra::controlDefs[i];
        const auto area = footprint (c, layout.controlArt[i]);
        if (isRound (c.kind))
            placer.blockRound (area);
        else
            placer.block (area);
    }

    for (const auto& s : sectionDefs)
        if (s.place == TitlePlace::tab)
            placer.block (boxOf (s));

    // Margins of 2 and 4 units around these two areas.
    placer.block (voicesArea.expanded (2.0f));
    placer.block (displayArea.expanded (4.0f));

    // Item names first, as they must sit right at their switch positions; names then take what is left.
    for (size_t i = 0; i < std::size (Ovra::controlDefs); ++i)
    {
        const auto& c = Ovra::controlDefs[i];
        const String kind (c.kind);
        const auto art = Ovra::artSpecFor (c.kind);
        const auto& sd = sectionOf (layout.controlArt[i]);
        const auto within = sectionInterior (sd);

        // Only selectors and switches have item labels; other kinds get just a name.
        if (kind == "wave" || kind == "octave")
            placeRotaryItems (placer, c, art.frames, within);
        else if (kind == "toggle" || kind == "switch3")
            placeSwitchItems (placer, c, art.frames, layout.controlArt[i], within);
    }

    for (size_t i = 0; i < std::size (Ovra::controlDefs); ++i)
    {
        const auto& c = Ovra::controlDefs[i];
        const auto name = controlNames.find (c.paramIndex);
        if (name == controlNames.end())
            continue;

        const String kind (c.kind);
        const auto& sd = sectionOf (layout.controlArt[i]);
        const auto within = sectionInterior (sd);
        // Selector names anchor on a 20×22 box around the knob, smaller than its footprint, so the
        // first try lies nearer the knob.
        const auto anchor = kind == "wave" || kind == "octave"
                              ? Rectangle<float> (20.0f, 22.0f).withCentre ({ (float) c.x + rotaryCentreX, (float) c.y + rotaryCentreY })
                              : footprint (c, layout.controlArt[i]);
        // Sliders, knobs and selectors try below first, letter buttons try left then right, and
        // the rest try above then below.
        const char* sides = kind == "slider" || kind == "knob" || kind == "knobSmall" || kind == "wave" || kind == "octave"
                              ? "btrl"
                              : isLetterKind (kind) ? "lrtb" : "tblr";
        // Sliders may slide 22 units; all other controls may slide 12.
        placer.placeNear (name->second, false, anchor, within, sides, kind == "slider" ? 22.0f : 12.0f);
    }

    layout.legends = placer.legends;
    layout.problems = placer.problems;
    return layout;
}

} // namespace OvraArt
