// Ovra — what a host state holds that Ovra knows.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoredState.h"

#include "OutsideXml.h"
#include "Params.h"

#include <array>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Ovra
{

namespace
{
    const char* const rootProperties[] = { "program", "trim", "factoryBank", "bankName", "bankData" };

    /** The row of a parameter id, looked up in constant time, as a state may hold millions. */
    int rowOfId (const char* id)
    {
        static const auto rows = []
        {
            std::unordered_map<std::string_view, int> byId;
            for (int row = 0; row < numParams; ++row)
                byId.emplace (paramDefs[row].id, row);
            return byId;
        }();

        const auto found = rows.find (id);
        return found != rows.end() ? found->second : -1;
    }

    /** A stored parameter value that a float can hold, read as a number so that JUCE never
        reads the text itself. */
    std::optional<double> storedValue (const char* text)
    {
        if (text == nullptr)
            return std::nullopt;

        const double v = readNumber (juce::String::fromUTF8 (text));
        return std::isfinite ((float) v) ? std::optional<double> (v) : std::nullopt;
    }

    /** The known parameters in the order of their first appearance, each with its last value. */
    struct StoredParameters
    {
        std::vector<int> order;
        std::array<bool, numParams> seen {};
        std::array<std::optional<double>, numParams> values {};

        void add (int row, std::optional<double> value)
        {
            if (! seen[(size_t) row])
                order.push_back (row);

            seen[(size_t) row] = true;
            values[(size_t) row] = value;
        }
    };
} // namespace

std::optional<juce::ValueTree> readStoredState (const void* data, int sizeInBytes, const juce::Identifier& type)
{
    const auto text = binaryXmlText (data, sizeInBytes);
    if (! text.has_value())
        return std::nullopt;

    juce::ValueTree root;
    StoredParameters parameters;

    const bool read = visitOutsideXml (text->data(), text->size(), [&] (const OutsideElement& element)
    {
        if (element.depth == 0)
        {
            if (! element.tag.equalsIgnoreCase (type.toString()))
                return;

            root = juce::ValueTree (element.tag);
            for (const auto* property : rootProperties)
                if (const auto* value = element.find (property))
                    root.setProperty (property, juce::String::fromUTF8 (value), nullptr);
        }
        else if (element.depth == 1 && element.tag.equalsIgnoreCase ("PARAM"))
        {
            const auto* id = element.find ("id");
            if (const int row = id != nullptr ? rowOfId (id) : -1; row >= 0)
                parameters.add (row, storedValue (element.find ("value")));
        }
    });

    if (! read || ! root.isValid())
        return std::nullopt;

    for (const int row : parameters.order)
    {
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", paramDefs[row].id, nullptr);
        if (const auto& value = parameters.values[(size_t) row])
            child.setProperty ("value", *value, nullptr);
        root.appendChild (child, nullptr);
    }

    return root;
}

} // namespace Ovra
