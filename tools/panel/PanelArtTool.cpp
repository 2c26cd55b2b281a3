// Ovra — panel art tool: draws the 15 panel images into assets/, or previews the assembled panel.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "PanelArt.h"

#include <iostream>

namespace
{
    bool writePng (const juce::Image& image, const juce::File& file)
    {
        juce::MemoryOutputStream bytes;
        if (! juce::PNGImageFormat().writeImageToStream (image, bytes))
            return false;

        return file.replaceWithData (bytes.getData(), bytes.getDataSize());
    }

    int draw (const juce::File& assets, bool evenWithProblems)
    {
        OvraArt::PanelLayout layout;
        const auto images = OvraArt::drawAllImages (&layout);

        for (const auto& problem : layout.problems)
            std::cerr << "label: " << problem << "\n";

        if (! layout.problems.isEmpty() && ! evenWithProblems)
            return 1;

        for (const auto& r : images)
        {
            if (! writePng (r.image, assets.getChildFile (r.fileName)))
            {
                std::cerr << "cannot write " << r.fileName << "\n";
                return 1;
            }

            std::cout << r.fileName << " " << r.image.getWidth() << "x" << r.image.getHeight() << "\n";
        }

        return 0;
    }

    // The shipped PNGs, not freshly drawn ones: the preview shows what the build compiles in.
    int preview (const juce::File& assets, const juce::File& outDir)
    {
        std::vector<OvraArt::Resource> images;
        for (const auto& f : assets.findChildFiles (juce::File::findFiles, false, "*.png"))
            images.push_back ({ f.getFileName(), juce::ImageFileFormat::loadFrom (f) });

        outDir.createDirectory();
        const std::pair<float, const char*> sizes[] = { { 1.0f, "panel-preview.png" },
                                                         { 0.5f, "panel-preview-half.png" },
                                                         { 2.0f, "panel-preview-double.png" } };
        for (const auto& [scale, name] : sizes)
        {
            const auto file = outDir.getChildFile (name);
            if (! writePng (OvraArt::composePanel (images, scale), file))
                return 1;

            std::cout << file.getFullPathName() << "\n";
        }

        return 0;
    }
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI gui;
    const juce::StringArray args (argv + 1, argc - 1);

    if (args.size() >= 2 && args[0] == "draw")
        return draw (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]), args.contains ("--force"));

    if (args.size() == 3 && args[0] == "preview")
        return preview (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]),
                        juce::File::getCurrentWorkingDirectory().getChildFile (args[2]));

    std::cerr << "usage: ovra_panel_art draw <assets dir> [--force]\n"
                 "       ovra_panel_art preview <assets dir> <output dir>\n";
    return 2;
}
