// Ovra — the plug-in state the host stores: the parameter tree with the bank and program.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "PluginProcessor.h"

#include "StoredState.h"

#include <string_view>

namespace
{
const juce::Identifier programId ("program"), trimId ("trim"), factoryBankId ("factoryBank"),
    bankNameId ("bankName"), bankDataId ("bankData"), paramType ("PARAM"), idId ("id"), valueId ("value");

/** The rows of a stored bank, split one at a time; empty when the text or its rows hold more than
    a bank may, which no state of ours does. */
juce::Array<Ovra::Patch> bankFromRows (const juce::String& bankData)
{
    const std::string_view text (bankData.toRawUTF8(), bankData.getNumBytesAsUTF8());
    if (text.size() > Ovra::maxBankDataBytes)
        return {};

    juce::Array<Ovra::Patch> read;

    // LF, CR LF and a lone CR all end a row; ours end in LF, which is found fastest.
    for (size_t start = 0; start < text.size();)
    {
        auto row = text.substr (start, text.find ('\n', start) - start);
        row = row.substr (0, row.find ('\r'));
        start += row.size() + 1;

        // patchFromBankRow would refuse a row without a comma: a text of empty rows passes unread.
        if (row.find (',') == std::string_view::npos)
            continue;

        Ovra::Patch patch;
        if (! Ovra::patchFromBankRow (juce::String (juce::CharPointer_UTF8 (row.data()), juce::CharPointer_UTF8 (row.data() + row.size())), patch))
            continue;

        if (read.size() == Ovra::maxBankPatches)
            return {};

        read.add (patch);
    }

    return read;
}

/** The stored trim. One that no factory bank has, or that is not a number, came from no state of
    ours and reads as neutral; text without a number reads as 0, and so as neutral too. */
float storedTrim (const juce::var& stored)
{
    const auto t = (float) Ovra::readNumber (stored.toString());
    return t >= Ovra::minFactoryTrim && t <= Ovra::maxFactoryTrim ? t : 1.0f;
}

/** An int property as juce::var reads one from text (its leading whole number), without wrapping. */
int storedInt (const juce::ValueTree& tree, const juce::Identifier& id)
{
    return Ovra::readLeadingInt (tree.getProperty (id, 0).toString());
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

void OvraProcessor::holdEveryValue (juce::ValueTree& tree) const
{
    // The parameter tree gives a parameter whose child has no value its default, and one without
    // a child keeps its value, but in either case the child it keeps holds no value until the
    // parameter next changes: a save meanwhile would lose it. Write down what each will hold.
    for (int row = 0; row < Ovra::numParams; ++row)
    {
        const auto& def = Ovra::paramDefs[row];
        auto child = tree.getChildWithProperty (idId, def.id);

        if (! child.isValid())
        {
            child = juce::ValueTree (paramType);
            child.setProperty (idId, def.id, nullptr);
            child.setProperty (valueId, rawValue (row), nullptr);
            tree.appendChild (child, nullptr);
        }
        else if (! child.hasProperty (valueId))
        {
            child.setProperty (valueId, def.defaultValue, nullptr);
        }
    }
}

void OvraProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Only what Ovra knows is read: unknown elements and properties would otherwise be kept in
    // the parameter tree and written into every later state.
    auto stored = Ovra::readStoredState (data, sizeInBytes, apvts.state.getType());
    if (! stored.has_value())
        return;

    auto& tree = *stored;
    const auto bankData = tree.getProperty (bankDataId).toString();
    const int bankIndex = storedInt (tree, factoryBankId);

    if (bankData.isNotEmpty())
    {
        const auto read = bankFromRows (bankData);

        if (! read.isEmpty())
        {
            patches = read;
            bankName = Ovra::keptName (tree.getProperty (bankNameId, "Bank").toString());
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

    holdEveryValue (tree);
    apvts.replaceState (tree);
    announceProgramChange();
}
