// Ovra — panel art tool: draws the 15 panel images into assets/, or previews the editor's panel.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "PanelArt.h"
#include "PluginProcessor.h"

#include <iostream>

namespace
{
    bool writePng (const juce::Image& image, const juce::File& file)
    {
        // Encoding into memory first means a PNG that fails to encode never touches the file;
        // replaceWithData then writes the bytes.
        juce::MemoryOutputStream bytes;
        if (! juce::PNGImageFormat().writeImageToStream (image, bytes))
            return false;

        return file.replaceWithData (bytes.getData(), bytes.getDataSize());
    }

    int draw (const juce::File& assets, bool evenWithProblems)
    {
        // Returns 0 on success. It returns 1 when labels found no place (unless forced) or a file
        // cannot be written. Problems are printed even when forced.
        OvraArt::PanelLayout layout;
        const auto images = OvraArt::drawAllImages (&layout);

        for (const auto& problem : layout.problems)
            std::cerr << "label: " << problem << "\n";

        if (! layout.problems.isEmpty() && ! evenWithProblems)
            return 1;

        // Writing stops at the first file that fails, so later files keep whatever they held
        // before.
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

    // The real editor on a fresh processor, so the preview shows the compiled-in art exactly as a
    // host shows it, every control at its parameter's default.
    int preview (const juce::File& outDir)
    {
        OvraProcessor processor;
        processor.initPatch();   // every control at its parameter's default
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        outDir.createDirectory();

        // Each height is two fifths of the width (400, 200 and 800), keeping the 1000×400 panel's
        // proportions.
        const std::pair<int, const char*> sizes[] = { { 1000, "panel-preview.png" },
                                                      { 500, "panel-preview-half.png" },
                                                      { 2000, "panel-preview-double.png" } };
        for (const auto& [width, name] : sizes)
        {
            editor->setSize (width, width * 2 / 5);
            const auto file = outDir.getChildFile (name);
            if (! writePng (editor->createComponentSnapshot (editor->getLocalBounds()), file))
                return 1;

            std::cout << file.getFullPathName() << "\n";
        }

        // The processor is told about the editor before the unique_ptr deletes it at scope end.
        processor.editorBeingDeleted (editor.get());
        return 0;
    }
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI gui;
    // args leaves out the program name.
    const juce::StringArray args (argv + 1, argc - 1);

    // The assets directory must be the second argument; --force is looked for anywhere after it.
    if (args.size() >= 2 && args[0] == "draw")
        return draw (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]), args.contains ("--force"));

    if (args.size() == 2 && args[0] == "preview")
        return preview (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]));

    // Bad arguments exit with 2, which is distinct from the 1 that draw and preview return on
    // failure.
    std::cerr << "usage: ovra_panel_art draw <assets dir> [--force]\n"
                 "       ovra_panel_art preview <output dir>\n";
    return 2;
}
