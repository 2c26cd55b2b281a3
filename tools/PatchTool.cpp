// Ovra — plays the factory patches from an assets folder, measures them and sets their trims.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "PatchAudition.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace
{

using OvraAudition::Measures;
using OvraAudition::Register;

// One bank as it lies in the assets folder: its display name, the CSV of its patches and the text
// file of its trims. loadBanks reads both files, and TrimRun::writeTrims rewrites the trims file.
struct BankFile
{
    const char* name;
    const char* csv;
    const char* trims;
    float lowestTrim, highestTrim;   // the range every trim of the bank must lie in
};

// Bank numbers on the command line and in file names are positions in this table, from 1.
const BankFile bankFiles[] = {
    { "Default", "bank1_Default.csv", "trims_Default.txt", 0.6547f, 38.2508f },
    { "Tessmar", "bank2_Tessmar.csv", "trims_Tessmar.txt", 0.8514f, 11.4542f },
    { "Hx", "bank3_Hx.csv", "trims_Hx.txt", 0.9796f, 38.2508f },
    { "More patches", "bank4_Patches.csv", "trims_Patches.txt", 0.6547f, 38.2508f },
};

// The count follows the table, so a row added to bankFiles is taken in by every loop that runs to
// numBanks.
constexpr int numBanks = (int) std::size (bankFiles);

// Every computed trim is clamped to these bounds, which are wider than any bank's own range. A
// trim outside its bank's range is only reported, not pulled back.
constexpr float lowestTrim = 0.05f, highestTrim = 50.0f;
// groupSpreadDb is how far above a trim group's quietest member another member may lie at trim 1.
// phraseToleranceDb is how far a final phrase loudness may sit from the target before report lists
// it. correctionPasses is how often solveTrims renders again at its trims and rescales them.
constexpr double groupSpreadDb = 1.5;
constexpr double phraseToleranceDb = 1.0;
constexpr int correctionPasses = 2;
// The number of threads parallelFor starts. main sets it from --jobs, limited to 1..8, before any
// command runs.
int workers = 2;

// present stays false when the bank's CSV was missing. bank is then left default-constructed, and
// writeTrims leaves that bank's trims file alone.
struct LoadedBank
{
    bool present = false;
    Ovra::Bank bank;
};

std::vector<LoadedBank> loadBanks (const juce::File& assets)
{
    // There is one entry per row of bankFiles, so banks[b] always matches bankFiles[b] whether or
    // not that bank loads.
    std::vector<LoadedBank> banks ((size_t) numBanks);

    for (int b = 0; b < numBanks; ++b)
    {
        const auto csv = assets.getChildFile (bankFiles[b].csv);

        if (! csv.existsAsFile())
        {
            std::fprintf (stderr, "note: %s not found, bank %d skipped\n", csv.getFullPathName().toRawUTF8(), b + 1);
            continue;
        }

        const auto trims = assets.getChildFile (bankFiles[b].trims);
        banks[(size_t) b].present = true;
        // When the trims file is missing, an empty string is passed to bankFromTexts in its place.
        banks[(size_t) b].bank = Ovra::bankFromTexts (bankFiles[b].name, csv.loadFileAsString(),
                                                      trims.existsAsFile() ? trims.loadFileAsString() : juce::String());
    }

    return banks;
}

/** Runs job (0..count-1) on the worker threads; each job must stand alone. */
void parallelFor (int count, const std::function<void (int)>& job)
{
    // Each thread takes the next unclaimed index from the shared counter until it passes count, so
    // each index runs exactly once, on whichever thread comes free. With count zero the threads
    // return at once. The call blocks until all threads have joined, so job may capture the
    // caller's locals by reference.
    std::atomic<int> next { 0 };
    std::vector<std::thread> threads;

    for (int w = 0; w < workers; ++w)
        threads.emplace_back ([&]
        {
            for (int k = next++; k < count; k = next++)
                job (k);
        });

    for (auto& t : threads)
        t.join();
}

// Turns an amplitude ratio into decibels: a gain of 2 gives about 6.02 dB and a gain of 50 about
// 33.98 dB. A gain of zero gives negative infinity.
double toDb (double gain)
{
    return 20.0 * std::log10 (gain);
}

float clampTrim (double t)
{
    return (float) juce::jlimit ((double) lowestTrim, (double) highestTrim, t);
}

// Builds a patch's WAV name. Bank 2, index 5, "Soft Pad" gives "2_5_Soft_Pad", with characters not
// allowed in file names removed or replaced.
juce::String fileStem (int bank, int index, const juce::String& name)
{
    return juce::String (bank) + "_" + juce::String (index) + "_"
           + juce::File::createLegalFileName (name).replaceCharacter (' ', '_');
}

// Returns the token after the first occurrence of option, or empty when the option is absent or is
// the last argument. Callers that read a number through getIntValue get 0 from an empty or
// non-numeric value.
juce::String optionValue (const juce::StringArray& args, const juce::String& option)
{
    const int at = args.indexOf (option);
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : juce::String();
}

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

// A patch picked for a command. patch points into a bank's list and is valid only while that list
// lives.
struct Selected
{
    int bank;    // from 1
    int index;   // from 0, the program number
    const Ovra::Patch* patch;
};

//==============================================================================
int measureCommand (const juce::File& assets, const juce::StringArray& args)
{
    // Measures every patch, or only those chosen by --bank (counted from 1) and --patch (counted
    // from 0), and prints one tab-separated line per patch in bank and patch order. With --wav it
    // also writes each patch's phrase, at its stored trim, into that folder.
    const auto banks = loadBanks (assets);
    const auto bankOption = optionValue (args, "--bank");
    const auto patchOption = optionValue (args, "--patch");
    const auto wavOption = optionValue (args, "--wav");

    std::vector<Selected> chosen;

    for (int b = 0; b < numBanks; ++b)
    {
        // A --bank value that is not a number reads as 0 and matches no bank, so nothing is chosen
        // and the command returns 1 below.
        if (bankOption.isNotEmpty() && bankOption.getIntValue() != b + 1)
            continue;

        const auto& patches = banks[(size_t) b].bank.patches;
        for (int k = 0; k < patches.size(); ++k)
            if (patchOption.isEmpty() || patchOption.getIntValue() == k)
                chosen.push_back ({ b + 1, k, &patches.getReference (k) });
    }

    if (chosen.empty())
    {
        std::fprintf (stderr, "no patch matches\n");
        return 1;
    }

    // An empty File means no WAV files are wanted; the workers test against it.
    const juce::File wavDir = wavOption.isNotEmpty() ? juce::File::getCurrentWorkingDirectory().getChildFile (wavOption)
                                                     : juce::File();

    std::printf ("bank\tindex\tname\tregister\ttrim\tLUFS\ttruePeakdBTP\trangeLUFS\trangeSpan\tattackMs\tringMs"
                 "\tkeyUpFallMs\tkeyUpHfJumpdB\tswingdB\toffHarmonicdB\trangeOffHarmonicdB\tharmonicByDesign\tlowestPartial\tinharmonicdB\n");
    std::fflush (stdout);

    // Lines go out in patch order as soon as every earlier one is done.
    std::vector<Measures> results (chosen.size());
    std::vector<bool> done (chosen.size(), false);
    std::mutex printing;
    size_t printed = 0;
    bool wavFailed = false;
    const auto start = std::chrono::steady_clock::now();

    // Rendering and measuring run outside the lock. Only storing the result, marking it done and
    // printing hold printing, so output lines never interleave.
    parallelFor ((int) chosen.size(), [&] (int k)
    {
        const auto& c = chosen[(size_t) k];
        const auto reg = OvraAudition::registerOf (c.patch->name.trim());
        const auto m = OvraAudition::measure (*c.patch, c.patch->trim, reg);

        bool wrote = true;
        if (wavDir != juce::File())
        {
            const auto file = wavDir.getChildFile (fileStem (c.bank, c.index, c.patch->name) + ".wav");
            wrote = OvraAudition::writeWav (file, OvraAudition::render (*c.patch, OvraAudition::phrase (reg), c.patch->trim));
        }

        const std::lock_guard<std::mutex> lock (printing);
        results[(size_t) k] = m;
        done[(size_t) k] = true;
        wavFailed = wavFailed || ! wrote;

        for (; printed < chosen.size() && done[printed]; ++printed)
        {
            const auto& p = chosen[printed];
            const auto& r = results[printed];
            juce::StringArray range, folding;
            for (auto l : r.rangeLufs)
                range.add (juce::String (l, 1));
            for (auto l : r.rangeOffHarmonicDb)
                folding.add (juce::String (l, 1));

            std::printf ("%d\t%d\t%s\t%s\t%.4f\t%.2f\t%.2f\t%s\t%.1f\t%.0f\t%.0f\t%.1f\t%.1f\t%.1f\t%.1f\t%s\t%d\t%.3f\t%.1f\n",
                         p.bank, p.index, p.patch->name.toRawUTF8(),
                         OvraAudition::registerName (OvraAudition::registerOf (p.patch->name.trim())),
                         (double) p.patch->trim, r.phrase.lufs, r.phrase.truePeakDb,
                         range.joinIntoString (",").toRawUTF8(), r.rangeSpan, r.attackMs, r.ringMs,
                         r.keyUpFallMs, r.keyUpHfJumpDb, r.swingDb, r.offHarmonicDb,
                         folding.joinIntoString (",").toRawUTF8(),
                         OvraAudition::harmonicByDesign (*p.patch) ? 1 : 0, r.lowestPartial, r.inharmonicDb);
        }

        std::fflush (stdout);
    });

    std::fprintf (stderr, "%d patches measured in %.1f s\n", (int) chosen.size(), secondsSince (start));

    if (wavFailed)
        std::fprintf (stderr, "some WAV files could not be written to %s\n", wavDir.getFullPathName().toRawUTF8());

    // The exit code is 1 only when a WAV could not be written; measuring has no failure path here.
    return wavFailed ? 1 : 0;
}

//==============================================================================
int foldingCommand (const juce::File& assets, const juce::StringArray& args)
{
    // Shows where one patch's off-harmonic energy lands on one held note. It prints up to twelve
    // peaks from the front of the returned list, then the energy of all returned peaks summed per
    // octave band.
    const auto banks = loadBanks (assets);
    const int bank = optionValue (args, "--bank").getIntValue();
    const int index = optionValue (args, "--patch").getIntValue();
    const int note = optionValue (args, "--note").getIntValue();

    // The bank is tested first, so the patch index is only looked up in a bank that exists. A bank
    // whose CSV was missing has no patches and fails the index test.
    if (! juce::isPositiveAndBelow (bank - 1, numBanks) || ! juce::isPositiveAndBelow (index, banks[(size_t) bank - 1].bank.patches.size())
        || ! juce::isPositiveAndBelow (note, 128))
    {
        std::fprintf (stderr, "folding needs --bank N, --patch K of that bank and --note 0..127\n");
        return 1;
    }

    const auto& patch = banks[(size_t) bank - 1].bank.patches.getReference (index);
    std::printf ("%s at note %d: strongest peaks off its partials\n", patch.name.toRawUTF8(), note);
    // Up to 100000 peaks are requested so that the band totals below take in far more peaks than
    // the twelve printed.
    const auto peaks = OvraAudition::strongestOffHarmonic (patch, note, patch.trim, 100000);
    for (size_t k = 0; k < juce::jmin ((size_t) 12, peaks.size()); ++k)
        std::printf ("%9.1f Hz  %6.1f dB\n", peaks[k].hz, peaks[k].levelDb);

    // Where the rest lies: the peaks' energy by octave band.
    double bands[12] = {};
    // Band b starts at 20·2^b Hz, and levels are summed as power before being turned back into dB.
    // For example, a peak at 1000 Hz gives floor(log2 50) = 5, the band from 640 Hz. Peaks below
    // 20 Hz fall into band 0, and peaks from about 41 kHz up fall into band 11.
    for (const auto& p : peaks)
        bands[juce::jlimit (0, 11, (int) std::floor (std::log2 (p.hz / 20.0)))] += std::pow (10.0, p.levelDb / 10.0);
    for (int b = 0; b < 12; ++b)
        if (bands[b] > 0.0)
            std::printf ("from %6.0f Hz: %6.1f dB\n", 20.0 * std::pow (2.0, b), 10.0 * std::log10 (bands[b]));
    return 0;
}

//==============================================================================
int wavCommand (const juce::File& assets, const juce::StringArray& args)
{
    // Renders one patch's phrase for its register, at its stored trim, into a WAV file. The file
    // is named by the one free argument, relative to the working directory.
    const auto banks = loadBanks (assets);
    const int bank = optionValue (args, "--bank").getIntValue();
    const int index = optionValue (args, "--patch").getIntValue();

    // The output is the one argument that is no option and no option's value.
    juce::String outName;
    // The scan starts after the command and the assets folder. When several arguments qualify, the
    // last one wins.
    for (int k = 2; k < args.size(); ++k)
        if (! args[k].startsWith ("--") && ! args[k - 1].startsWith ("--"))
            outName = args[k];

    if (! juce::isPositiveAndBelow (bank - 1, numBanks) || outName.isEmpty())
    {
        std::fprintf (stderr, "wav needs --bank N (1..%d), --patch K and an output file\n", numBanks);
        return 1;
    }

    const auto& patches = banks[(size_t) bank - 1].bank.patches;
    if (! juce::isPositiveAndBelow (index, patches.size()))
    {
        std::fprintf (stderr, "bank %d has no patch %d\n", bank, index);
        return 1;
    }

    const auto& patch = patches.getReference (index);
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (outName);

    const auto& take = OvraAudition::phrase (OvraAudition::registerOf (patch.name.trim()));
    if (! OvraAudition::writeWav (file, OvraAudition::render (patch, take, patch.trim)))
    {
        std::fprintf (stderr, "could not write %s\n", file.getFullPathName().toRawUTF8());
        return 1;
    }

    std::printf ("%s: %s\n", patch.name.toRawUTF8(), file.getFullPathName().toRawUTF8());
    return 0;
}

//==============================================================================
/** Patches that share a trim: the same name and a loudness within groupSpreadDb. */
struct TrimGroup
{
    juce::String name;
    std::vector<int> occurrences;   // indices into the patch list
    float trim = 1.0f;
    // silent means the group's trim-1 loudness stayed non-finite even after the retry at the
    // highest trim. solveTrims then leaves its trim at 1.
    bool silent = false;
};

/** Every value set's own phrase, heard at its final trim. */
using FinalRenders = std::vector<OvraAudition::Loudness>;

/** Every patch of an assets folder on its way to a trim. Identical patches share one value set,
    so each sound is rendered once however often the banks carry it. */
struct TrimRun
{
    TrimRun (double targetLufs, std::vector<LoadedBank> loaded)
        : target (targetLufs), banks (std::move (loaded))
    {
    }

    // target is the phrase loudness in LUFS that every group is trimmed to. banks is const and
    // TrimRun cannot be copied, because patches and sets hold pointers into banks.
    const double target;
    const std::vector<LoadedBank> banks;
    std::vector<Selected> patches;          // point into banks
    std::vector<const Ovra::Patch*> sets;   // each distinct value set once
    std::vector<int> setOf;                 // patch -> value set
    std::vector<TrimGroup> groups;
    std::vector<int> groupOf;               // patch -> group

    // Walks the banks in table order and each bank's patches in program order, so patches, and
    // later each trims file, keep bank order. A value set is keyed by its whole parameter array.
    // The first patch that carries a set stands for it in sets, and every patch records its set's
    // id in setOf.
    void collectPatches()
    {
        std::map<std::array<float, Ovra::numParams>, int> setIds;

        for (int b = 0; b < numBanks; ++b)
        {
            const auto& list = banks[(size_t) b].bank.patches;
            for (int k = 0; k < list.size(); ++k)
            {
                const auto& patch = list.getReference (k);
                const auto found = setIds.emplace (patch.values, (int) sets.size());
                if (found.second)
                    sets.push_back (&patch);

                patches.push_back ({ b + 1, k, &patch });
                setOf.push_back (found.first->second);
            }
        }
    }

    /** Phrase loudness of each value set at one trim per set. */
    std::vector<double> loudnessAt (const std::vector<float>& trims) const
    {
        std::vector<double> lufs (sets.size());
        // Each job writes only its own element of lufs, so no lock is needed. trims must hold one
        // entry per set.
        parallelFor ((int) sets.size(), [&] (int s)
        {
            lufs[(size_t) s] = OvraAudition::phraseLoudness (*sets[(size_t) s], trims[(size_t) s]).lufs;
        });
        return lufs;
    }

    /** Loudness at trim 1. One too quiet for the meter's gate is heard again at the highest trim
        and its level at trim 1 inferred from that. */
    std::vector<double> baselineLoudness() const
    {
        // Trim acts as a gain, so a set's level at trim 1 can be inferred from a louder render.
        // For example, a set that reads -40 LUFS at trim 50 is stored as -40 - 33.98 = -73.98. A
        // set that is still silent at trim 50 keeps a non-finite value and ends up in a silent
        // group.
        auto baseline = loudnessAt (std::vector<float> (sets.size(), 1.0f));

        std::vector<int> quiet;
        for (size_t s = 0; s < sets.size(); ++s)
            if (! std::isfinite (baseline[s]))
                quiet.push_back ((int) s);

        std::vector<double> loud (quiet.size());
        parallelFor ((int) quiet.size(), [&] (int q)
        {
            loud[(size_t) q] = OvraAudition::phraseLoudness (*sets[(size_t) quiet[(size_t) q]], highestTrim).lufs;
        });

        for (size_t q = 0; q < quiet.size(); ++q)
            baseline[(size_t) quiet[q]] = loud[q] - toDb (highestTrim);

        return baseline;
    }

    /** Groups by name; within a name, splits where loudness jumps by more than groupSpreadDb. */
    void groupByName (const std::vector<double>& baseline)
    {
        // Names are trimmed before grouping, so names that differ only in surrounding spaces share
        // groups.
        std::map<juce::String, std::vector<int>> byName;
        for (size_t i = 0; i < patches.size(); ++i)
            byName[patches[i].patch->name.trim()].push_back ((int) i);

        groupOf.assign (patches.size(), -1);

        for (auto& [name, members] : byName)
        {
            // Sorting each name's members by trim-1 loudness, quietest first, lets one pass split
            // them. Silent sets, at negative infinity, come first.
            std::stable_sort (members.begin(), members.end(), [&] (int a, int b)
            {
                return baseline[(size_t) setOf[(size_t) a]] < baseline[(size_t) setOf[(size_t) b]];
            });

            const int first = (int) groups.size();
            double groupLowest = 0.0;

            for (auto i : members)
            {
                const double l = baseline[(size_t) setOf[(size_t) i]];
                const bool silent = ! std::isfinite (l);

                // A new group starts at a name's first member, where silence changes, or where a
                // member lies more than groupSpreadDb above the group's first, quietest member.
                // For example, with 1.5 dB, -30, -29.2 and -28.3 give two groups: {-30, -29.2} and
                // {-28.3}.
                if ((int) groups.size() == first || groups.back().silent != silent
                    || (! silent && l - groupLowest > groupSpreadDb))
                {
                    groups.push_back ({ name, {}, 1.0f, silent });
                    groupLowest = l;
                }

                groups.back().occurrences.push_back (i);
                groupOf[(size_t) i] = (int) groups.size() - 1;
            }

            if ((int) groups.size() - first > 1)
                std::printf ("split: \"%s\" spans more than %.1f dB; %d trims\n",
                             name.toRawUTF8(), groupSpreadDb, (int) groups.size() - first);
        }
    }

    // Each occurrence counts, so a sound the banks carry twice weighs twice, and any non-finite
    // member makes the mean non-finite. A group is never empty, because it is created only as a
    // member is added.
    double meanLoudness (const TrimGroup& g, const std::vector<double>& lufs) const
    {
        double sum = 0.0;
        for (auto i : g.occurrences)
            sum += lufs[(size_t) setOf[(size_t) i]];
        return sum / (double) g.occurrences.size();
    }

    /** Each value set at the trim of its group. */
    std::vector<float> setTrims() const
    {
        // When one value set is shared by patches of different groups, the group of its last patch
        // in list order gives its trim.
        std::vector<float> trims (sets.size(), 1.0f);
        for (size_t i = 0; i < patches.size(); ++i)
            trims[(size_t) setOf[i]] = groups[(size_t) groupOf[i]].trim;
        return trims;
    }

    void solveTrims (const std::vector<double>& baseline)
    {
        // The first estimate treats trim as a plain gain. For example, a group averaging -29 LUFS
        // at trim 1, against a target of -23, gets 10^(6/20) ≈ 1.995.
        for (auto& g : groups)
            if (! g.silent)
                g.trim = clampTrim (std::pow (10.0, (target - meanLoudness (g, baseline)) / 20.0));

        // The output stage saturates a little, so loudness does not follow the trim exactly.
        for (int pass = 0; pass < correctionPasses; ++pass)
        {
            const auto lufs = loudnessAt (setTrims());

            // Each pass scales the trim by the error left after a fresh render. A group whose mean
            // is not finite keeps its trim.
            for (auto& g : groups)
            {
                const double mean = meanLoudness (g, lufs);
                if (! g.silent && std::isfinite (mean))
                    g.trim = clampTrim (g.trim * std::pow (10.0, (target - mean) / 20.0));
            }
        }

        // What is written is what is checked: four decimals, as the instrument will read them.
        for (auto& g : groups)
            g.trim = (float) (std::round ((double) g.trim * 10000.0) / 10000.0);
    }

    // Renders each set once more at its rounded group trim. report judges true peak and distance
    // from the target on these renders.
    FinalRenders renderFinal() const
    {
        const auto trims = setTrims();
        FinalRenders heard (sets.size());

        parallelFor ((int) sets.size(), [&] (int s)
        {
            heard[(size_t) s] = OvraAudition::phraseLoudness (*sets[(size_t) s], trims[(size_t) s]);
        });

        return heard;
    }

    /** One trim per patch in bank order, CR LF line ends. False if any file could not be written. */
    bool writeTrims (const juce::File& assets) const
    {
        // Because patches are in bank order, keeping one bank's entries yields that bank's trims
        // in program order, one per line. Banks that were not loaded are skipped, so their trims
        // files are left as they are.
        bool written = true;
        for (int b = 0; b < numBanks; ++b)
        {
            if (! banks[(size_t) b].present)
                continue;

            juce::String text;
            for (size_t i = 0; i < patches.size(); ++i)
                if (patches[i].bank == b + 1)
                    text << juce::String::formatted ("%.4f", (double) groups[(size_t) groupOf[i]].trim) << "\r\n";

            const auto file = assets.getChildFile (bankFiles[b].trims);
            if (! file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8()))
            {
                std::fprintf (stderr, "could not write %s\n", file.getFullPathName().toRawUTF8());
                written = false;
            }
        }

        return written;
    }

    juce::String label (size_t i) const
    {
        return juce::String (patches[i].bank) + "/" + juce::String (patches[i].index) + " \"" + patches[i].patch->name + "\"";
    }

    /** Patches worth a look, then the spread of loudness and trims. */
    void report (const FinalRenders& heard) const
    {
        std::vector<double> loudnessAfter;
        // Each bank's minimum starts at the highest allowed trim and its maximum at the lowest, so
        // the bank's first patch replaces both.
        std::vector<float> trimLow ((size_t) numBanks, highestTrim), trimHigh ((size_t) numBanks, lowestTrim);

        for (size_t i = 0; i < patches.size(); ++i)
        {
            const auto s = (size_t) setOf[i];
            const auto& g = groups[(size_t) groupOf[i]];
            const auto& bank = bankFiles[patches[i].bank - 1];
            const auto b = (size_t) patches[i].bank - 1;
            trimLow[b] = juce::jmin (trimLow[b], g.trim);
            trimHigh[b] = juce::jmax (trimHigh[b], g.trim);
            loudnessAfter.push_back (heard[s].lufs);

            // The checks run per patch, so a finding about a group prints once for each patch in
            // it.
            if (g.silent)
                std::printf ("%s: silent on the phrase even at trim %.0f; trim left at 1\n", label (i).toRawUTF8(), (double) highestTrim);
            if (g.trim < bank.lowestTrim || g.trim > bank.highestTrim)
                std::printf ("%s: trim %.4f outside the bank's %.4f..%.4f\n", label (i).toRawUTF8(), (double) g.trim,
                             (double) bank.lowestTrim, (double) bank.highestTrim);
            if (heard[s].truePeakDb >= OvraAudition::truePeakCeilingDb)
                std::printf ("%s: true peak %.2f dBTP\n", label (i).toRawUTF8(), heard[s].truePeakDb);
            if (std::abs (heard[s].lufs - target) > phraseToleranceDb)
                std::printf ("%s: %.2f LUFS on its phrase, %+.2f dB from the target\n", label (i).toRawUTF8(), heard[s].lufs, heard[s].lufs - target);
        }

        // Silent patches have non-finite loudness and sort to the front. For an even count the
        // median taken is the upper one. The list is never empty here, because trimCommand returns
        // earlier when there are no patches.
        std::sort (loudnessAfter.begin(), loudnessAfter.end());
        std::printf ("phrase loudness after trim: lowest %.2f, median %.2f, highest %.2f LUFS (target %.2f)\n",
                     loudnessAfter.front(), loudnessAfter[loudnessAfter.size() / 2], loudnessAfter.back(), target);
        for (int b = 0; b < numBanks; ++b)
            if (banks[(size_t) b].present)
                std::printf ("trims of %s: %.4f .. %.4f\n", bankFiles[b].name, (double) trimLow[(size_t) b], (double) trimHigh[(size_t) b]);
        std::printf ("%d patches, %d trim groups\n", (int) patches.size(), (int) groups.size());
    }

    JUCE_DECLARE_NON_COPYABLE (TrimRun)
};

// The steps must run in this order: grouping needs the baseline, solving needs the groups, and the
// final renders and the written files use the solved, rounded trims. The report runs even when a
// trims file failed to write; the exit code is then 1.
int trimCommand (const juce::File& assets, const juce::StringArray& args)
{
    const auto targetText = optionValue (args, "--target");
    const double target = targetText.isEmpty() ? OvraAudition::targetLoudness : Ovra::readFiniteNumber (targetText);
    const auto start = std::chrono::steady_clock::now();
    TrimRun run (target, loadBanks (assets));

    run.collectPatches();
    if (run.patches.empty())
    {
        std::fprintf (stderr, "no banks in %s\n", assets.getFullPathName().toRawUTF8());
        return 1;
    }

    std::fprintf (stderr, "%d patches, %d distinct\n", (int) run.patches.size(), (int) run.sets.size());

    const auto baseline = run.baselineLoudness();
    run.groupByName (baseline);
    run.solveTrims (baseline);
    const auto heard = run.renderFinal();
    const bool written = run.writeTrims (assets);
    run.report (heard);

    std::fprintf (stderr, "trim took %.1f s\n", secondsSince (start));
    return written ? 0 : 1;
}

void printUsage()
{
    std::fprintf (stderr,
                  "usage:\n"
                  "  ovra_patch_tool measure <assetsDir> [--bank N] [--patch K] [--wav outDir]\n"
                  "  ovra_patch_tool trim <assetsDir> [--target <LUFS>]   (default: the factory target)\n"
                  "  ovra_patch_tool wav <assetsDir> --bank N --patch K <out.wav>\n"
                  "  ovra_patch_tool folding <assetsDir> --bank N --patch K --note M\n"
                  "banks are numbered from 1 as in their file names, patches from 0 as programs;\n"
                  "--jobs N renders on N threads (default 2)\n");
}

} // namespace

// The command is args[0] and the assets folder args[1], relative to the working directory; options
// follow them.
int main (int argc, char* argv[])
{
    // Parameters and their state tree expect JUCE's message machinery to exist.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray args;
    for (int k = 1; k < argc; ++k)
        args.add (juce::String::fromUTF8 (argv[k]));

    if (args.size() < 2)
    {
        printUsage();
        return 1;
    }

    // --jobs is read before the command is chosen, so it holds for every command. A non-numeric
    // value reads as 0 and is raised to 1.
    if (const auto jobs = optionValue (args, "--jobs"); jobs.isNotEmpty())
        workers = juce::jlimit (1, 8, jobs.getIntValue());

    const auto assets = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);
    if (! assets.isDirectory())
    {
        std::fprintf (stderr, "%s is not a folder\n", assets.getFullPathName().toRawUTF8());
        return 1;
    }

    if (args[0] == "measure")
        return measureCommand (assets, args);
    if (args[0] == "trim")
        return trimCommand (assets, args);
    if (args[0] == "wav")
        return wavCommand (assets, args);
    if (args[0] == "folding")
        return foldingCommand (assets, args);

    printUsage();
    return 1;
}
