// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <iostream>
#include <sstream>
#include <string>

namespace OvraTest
{
/** Holds back, while it lives, the one report that a Debug build of JUCE writes to std::cerr about
    input a test sends on purpose, and passes every other line on when it ends. */
class ExpectedJuceReport
{
public:
    explicit ExpectedJuceReport (std::string line) : expected (std::move (line)) {}

    ~ExpectedJuceReport()
    {
        std::cerr.rdbuf (saved);
        std::istringstream lines (captured.str());
        for (std::string line; std::getline (lines, line);)
            if (line != expected)
                std::cerr << line << '\n';
    }

    ExpectedJuceReport (const ExpectedJuceReport&) = delete;
    ExpectedJuceReport& operator= (const ExpectedJuceReport&) = delete;

private:
    std::string expected;
    std::ostringstream captured;
    std::streambuf* saved = std::cerr.rdbuf (captured.rdbuf());
};
} // namespace OvraTest
