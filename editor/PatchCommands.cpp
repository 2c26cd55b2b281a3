// Ovra — the patch commands: factory banks, patch and bank files, rename and initialise. The work
// is the processor's; the display shows the outcome on its next poll.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "PatchDisplay.h"

#include "Banks.h"
#include "FileAccess.h"
#include "Popups.h"

namespace
{
// Menu item ids. Factory banks take ids from 100 up, so bank b is item 100 + b; the command ids
// must stay below 100 so that the two ranges never overlap.
enum CommandId
{
    // Starts at 1 because a dismissed JUCE popup menu returns 0, which commandChosen lets fall
    // through to its default case and ignore.
    loadCommand = 1,
    savePatchCommand,
    saveBankCommand,
    renameCommand,
    initialiseCommand,
    firstFactoryBank = 100
};

// Save choosers list the files too, so the user sees what exists and can pick one to replace.
constexpr int saveChooserFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                 | juce::FileBrowserComponent::warnAboutOverwriting;
} // namespace

// The user's documents folder plus "Ovra"; commandChosen creates it before every command so each
// chooser opens there.
juce::File PatchDisplay::patchFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Ovra");
}

// Each factory bank item reads as its name and patch count, for example "Name (32 patches)", and
// is ticked when its index equals the processor's factoryBank.
juce::PopupMenu PatchDisplay::buildCommandsMenu() const
{
    juce::PopupMenu banks;
    const auto& factory = Ovra::factoryBanks();

    for (int b = 0; b < (int) factory.size(); ++b)
        banks.addItem (firstFactoryBank + b,
                       factory[(size_t) b].name + " (" + juce::String (factory[(size_t) b].patches.size()) + " patches)",
                       true, processor.factoryBank == b);

    juce::PopupMenu menu;
    menu.addSubMenu ("Factory banks", banks);
    menu.addSeparator();
    menu.addItem (loadCommand, "Load patch or bank (.vstpreset, .xmlpreset, .xmlbank)...");
    menu.addItem (savePatchCommand, "Save patch (.xmlpreset)...");
    menu.addItem (saveBankCommand, "Save bank (.xmlbank)...");
    menu.addSeparator();
    menu.addItem (renameCommand, "Rename patch...");
    menu.addItem (initialiseCommand, "Initialise patch");
    return menu;
}

void PatchDisplay::commandsMenu()
{
    // The menu opens against the commands area, converted to screen coordinates, and its result
    // comes back through showMenuFrom's callback.
    Ovra::showMenuFrom (*this, buildCommandsMenu(), juce::PopupMenu::Options().withTargetScreenArea (localAreaToGlobal (commandsArea)),
                        [] (PatchDisplay& display, int result) { display.commandChosen (result); });
}

void PatchDisplay::commandChosen (int result)
{
    const auto folder = patchFolder();
    // createDirectory leaves an existing folder as it is; it runs for every result, including
    // rename, initialise and a dismissed menu.
    folder.createDirectory();

    // Bank ids lie outside the switch's cases, so they are tested first: result 103 loads factory
    // bank 3.
    if (result >= firstFactoryBank)
    {
        processor.loadFactoryBank (result - firstFactoryBank);
        return;
    }

    switch (result)
    {
        case loadCommand:
            launchChooser ("Load patch or bank", folder, "*.vstpreset;*.xmlpreset;*.xmlbank",
                           juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                           [this] (const juce::File& file) { showErrorIfAny (loadChosenFile (file)); });
            break;

        case savePatchCommand:
            // The suggested file is the shown patch name made legal for a file name, with the
            // extension added.
            launchChooser ("Save patch", folder.getChildFile (juce::File::createLegalFileName (shownName) + ".xmlpreset"),
                           "*.xmlpreset", saveChooserFlags,
                           [this] (const juce::File& file) { saveAfterAsking (file, "xmlpreset", &PatchDisplay::savePatchTo); });
            break;

        case saveBankCommand:
            launchChooser ("Save bank", folder.getChildFile (juce::File::createLegalFileName (processor.bankName) + ".xmlbank"),
                           "*.xmlbank", saveChooserFlags,
                           [this] (const juce::File& file) { saveAfterAsking (file, "xmlbank", &PatchDisplay::saveBankTo); });
            break;

        case renameCommand:     renamePatch(); break;
        case initialiseCommand: processor.initPatch(); break;
        default:                break;
    }
}

// The chooser lives in the display: closing the editor destroys it, and its callback never runs.
void PatchDisplay::launchChooser (const juce::String& title, const juce::File& initial, const juce::String& patterns,
                                  int chooserFlags, std::function<void (const juce::File&)> chosen)
{
    // Assigning a new chooser destroys any earlier one the display still holds.
    chooser = std::make_unique<juce::FileChooser> (title, initial, patterns);
    chooser->launchAsync (chooserFlags, [this, chosen] (const juce::FileChooser& fc)
                          {
                              // The window is repainted before the result is used, as in the other
                              // dialog callbacks of this file.
                              Ovra::repaintWindowOf (*this);
                              // A cancelled chooser gives an empty File; loadChosenFile,
                              // savePatchTo and saveBankTo each return no error for it, so nothing
                              // happens.
                              chosen (fc.getResult());
                          });
    // The component that is modal right after launchAsync receives the chooser's keys.
    Ovra::setUpFileChooserKeys (juce::Component::getCurrentlyModalComponent());
}

juce::String PatchDisplay::loadChosenFile (const juce::File& file)
{
    // A file that doesn't exist, or a cancelled chooser, loads nothing and returns no message.
    if (! file.existsAsFile())
        return {};

    juce::String error;
    // An empty string means success; otherwise the processor's error text is returned to be shown.
    return processor.loadPatchFile (file, error) ? juce::String() : error;
}

// The chooser asked about the name as typed; when the extension makes it another file that
// exists, that file is asked about too.
void PatchDisplay::saveAfterAsking (const juce::File& chosen, const juce::String& extension,
                                    juce::String (PatchDisplay::*save) (const juce::File&))
{
    // The name as the user typed it, with the extension applied; for example, "Pad" becomes
    // "Pad.xmlpreset".
    const auto target = Ovra::withSaveExtension (chosen, extension);

    // The file is saved without asking when the chooser was cancelled, when the typed name already
    // had the extension, or when the extended file doesn't exist yet.
    if (chosen == juce::File() || target == chosen || ! target.exists())
    {
        // The save method adds the extension itself, so chosen is passed on as typed.
        showErrorIfAny ((this->*save) (chosen));
        return;
    }

    // The box is asynchronous and the editor may close before it is answered, so the callback
    // checks a safe pointer instead of using this.
    juce::Component::SafePointer<PatchDisplay> safeThis (this);
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "File already exists",
                                        "There's already a file called: " + target.getFullPathName()
                                            + "\n\nAre you sure you want to overwrite it?",
                                        "Overwrite", "Cancel", nullptr,
                                        juce::ModalCallbackFunction::create ([safeThis, chosen, save] (int result)
                                        {
                                            auto* display = safeThis.getComponent();
                                            if (display == nullptr)
                                                return;

                                            Ovra::repaintWindowOf (*display);
                                            // showOkCancelBox reports 1 for Overwrite and 0 for
                                            // Cancel; only Overwrite saves.
                                            if (result != 0)
                                                display->showErrorIfAny ((display->*save) (chosen));
                                        }));
}

juce::String PatchDisplay::savePatchTo (const juce::File& file)
{
    // An empty file is a cancelled chooser: nothing is saved, and no error is shown.
    if (file == juce::File())
        return {};

    return processor.savePatchFile (Ovra::withSaveExtension (file, "xmlpreset")) ? juce::String()
                                                                                 : "The patch could not be saved there.";
}

juce::String PatchDisplay::saveBankTo (const juce::File& file)
{
    if (file == juce::File())
        return {};

    return processor.saveBankFile (Ovra::withSaveExtension (file, "xmlbank")) ? juce::String()
                                                                              : "The bank could not be saved there.";
}

void PatchDisplay::renamePatch()
{
    // The patch index and bank serial are taken now, so the rename goes to the patch and bank the
    // dialog was opened for.
    const int index = processor.currentPatch();
    const std::uint32_t serial = processor.bankSerial.load();

    // The shown patch number counts from 1, while index counts from 0.
    auto* window = new juce::AlertWindow ("Rename patch", "Name for patch " + juce::String (index + 1) + ":",
                                          juce::MessageBoxIconType::NoIcon, this);
    window->addTextEditor ("name", shownName, {}, false);
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The name goes to the patch the dialog was opened for, whatever is selected meanwhile; the
    // safe pointer is empty when the editor has closed first.
    juce::Component::SafePointer<PatchDisplay> safeThis (this);
    // The final true has the window deleted when it is dismissed, so it is created with new and
    // not kept anywhere.
    window->enterModalState (true, juce::ModalCallbackFunction::create ([safeThis, window, index, serial] (int result)
                             {
                                 if (auto* display = safeThis.getComponent())
                                 {
                                     Ovra::repaintWindowOf (*display);
                                     display->renameChosen (result, window->getTextEditorContents ("name"), index, serial);
                                 }
                             }),
                             true);

    // Typing replaces the old name at once.
    Ovra::keepFocusOn (*window, *window->getTextEditor ("name"));
}

void PatchDisplay::renameChosen (int result, const juce::String& newName, int programIndex, std::uint32_t bankSerial)
{
    // Button id 1 is OK. A changed bankSerial means a different bank was loaded while the dialog
    // was open, and the name is dropped so it doesn't land on another bank's patch.
    if (result != 1 || bankSerial != processor.bankSerial.load())
        return;

    processor.changeProgramName (programIndex, newName);
}

void PatchDisplay::showError (const juce::String& message)
{
    // Like a menu, the box may leave a piece of itself painted over the panel as it closes.
    juce::Component::SafePointer<PatchDisplay> display (this);
    // Empty button text leaves the box with JUCE's default button, and the callback only repaints.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Ovra", message, {}, nullptr,
                                            juce::ModalCallbackFunction::create ([display] (int)
                                            {
                                                // The display may have been closed before the box
                                                // was dismissed, so it is repainted only if it still
                                                // exists.
                                                if (display != nullptr)
                                                    Ovra::repaintWindowOf (*display);
                                            }));
}
