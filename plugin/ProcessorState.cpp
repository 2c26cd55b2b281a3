// Ovra — the plug-in state the host stores: the parameter tree with the bank and program.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "PluginProcessor.h"

#include "OutsideXml.h"

#include <cmath>

namespace
{
const juce::Identifier programId ("program"), trimId ("trim"), factoryBankId ("factoryBank"),
    bankNameId ("bankName"), bankDataId ("bankData"), valueId ("value");

/** The rows of a stored bank; empty when they hold more patches than a bank may, which no
    state of ours does. */
juce::Array<Ovra::Patch> bankFromRows (const juce::String& bankData)
{
    juce::Array<Ovra::Patch> read;

    for (const auto& line : juce::StringArray::fromLines (bankData))
    {
        Ovra::Patch patch;
        if (! Ovra::patchFromBankRow (line, patch))
            continue;

        if (read.size() == Ovra::maxBankPatches)
            return {};

        read.add (patch);
    }

    return read;
}

/** The stored trim, unclamped; a number that is not finite or does not fit a float counts as
    absent. Text without a number reads as 0. */
float storedTrim (const juce::var& stored)
{
    const auto t = (float) Ovra::readNumber (stored.toString());
    return std::isfinite (t) ? t : 1.0f;
}

/** An int property as juce::var reads one from text (its leading whole number), without wrapping. */
int storedInt (const juce::ValueTree& tree, const juce::Identifier& id)
{
    return Ovra::readLeadingInt (tree.getProperty (id, 0).toString());
}

/** Each parameter's stored value as a number, so that JUCE never reads the text itself; one
    that is no finite float is dropped, and the parameter takes its default. */
void storedValuesAsNumbers (juce::ValueTree& tree)
{
    for (auto child : tree)
    {
        if (! child.hasProperty (valueId))
            continue;

        const double v = Ovra::readNumber (child.getProperty (valueId).toString());
        if (std::isfinite ((float) v))
            child.setProperty (valueId, v, nullptr);
        else
            child.removeProperty (valueId, nullptr);
    }
}
} // namespace

void OvraProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto tree = apvts.copyState();
    tree.setProperty (programId, currentProgram.load(), nullptr);
    tree.setProperty (trimId, (double) patchTrim.load(), nullptr);
    tree.setProperty (factoryBankId, factoryBank, nullptr);

    // A factory bank travels as its index; any other bank travels whole.
    if (factoryBank < 0)
    {
        juce::StringArray rows;
        for (const auto& patch : patches)
            rows.add (Ovra::patchToBankRow (patch));

        tree.setProperty (bankNameId, bankName, nullptr);
        tree.setProperty (bankDataId, rows.joinIntoString ("\n"), nullptr);
    }

    destData.reset();
    if (auto xml = tree.createXml())
        copyXmlToBinary (*xml, destData);
}

void OvraProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = Ovra::readBinaryXml (data, sizeInBytes);

    // The root's letter case is not held against it (hasTagName's rule, without its debug complaint).
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;

    const auto bankData = tree.getProperty (bankDataId).toString();
    const int bankIndex = storedInt (tree, factoryBankId);

    if (bankData.isNotEmpty())
    {
        const auto read = bankFromRows (bankData);

        if (! read.isEmpty())
        {
            patches = read;
            bankName = tree.getProperty (bankNameId, "Bank").toString();
            ++bankSerial;
            factoryBank = -1;
        }
    }
    else if ((unsigned) bankIndex < Ovra::factoryBanks().size() && ! Ovra::factoryBanks()[(size_t) bankIndex].patches.isEmpty())
    {
        const auto& bank = Ovra::factoryBanks()[(size_t) bankIndex];
        patches = bank.patches;
        bankName = bank.name;
        ++bankSerial;
        factoryBank = bankIndex;
    }

    currentProgram = juce::jlimit (0, bankSize() - 1, storedInt (tree, programId));
    patchTrim = tree.hasProperty (trimId) ? storedTrim (tree.getProperty (trimId)) : 1.0f;

    for (const auto& id : { programId, trimId, bankNameId, bankDataId, factoryBankId })
        tree.removeProperty (id, nullptr);

    storedValuesAsNumbers (tree);
    apvts.replaceState (tree);
    announceProgramChange();
}
