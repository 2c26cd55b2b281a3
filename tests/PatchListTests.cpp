// SPDX-License-Identifier: GPL-3.0-or-later
// The patch list of banks of every size: one list up to 128 patches, groups of 64 beyond, and
// what the list shows on a 1280×800 screen.
#include "PluginEditor.h"
#include "Banks.h"
#include "MessageLoop.h"

#include <gtest/gtest.h>

#include <set>

using OvraTest::pumpUntil;

namespace
{
/** A bank of `count` patches named after the factory's with their number, at most
    `nameLength` characters long. */
void fillBank (OvraProcessor& p, int count, int nameLength)
{
    const auto& factory = Ovra::factoryBanks()[0].patches;
    p.patches.clear();

    for (int i = 0; i < count; ++i)
    {
        auto patch = factory[(size_t) (i % (int) factory.size())];
        auto name = patch.name + " " + juce::String (i + 1);
        while (name.length() < nameLength)
            name += " " + patch.name;
        patch.name = name.substring (0, nameLength).trimEnd();
        p.patches.add (patch);
    }
    p.factoryBank = -1;
    ++p.bankSerial;
}

/** A menu's entries as the list lays them out: the columns of rows, and the submenus. */
struct Layout
{
    juce::StringArray headers;
    juce::Array<int> columns { 0 };
    std::vector<std::pair<juce::String, const juce::PopupMenu*>> groups;
    juce::Array<int> ids;
    juce::StringArray texts;
    int ticked = 0;
};

Layout layoutOf (const juce::PopupMenu& menu)
{
    Layout layout;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader)
        {
            EXPECT_EQ (layout.columns.getLast(), 0) << "a header row opens its column";
            layout.headers.add (item.text);
            continue;
        }

        if (item.subMenu != nullptr)
            layout.groups.push_back ({ item.text, item.subMenu.get() });
        else
        {
            layout.ids.add (item.itemID);
            layout.texts.add (item.text);
        }

        EXPECT_TRUE (item.isEnabled);
        layout.ticked += item.isTicked ? 1 : 0;
        layout.columns.getReference (layout.columns.size() - 1)++;
        if (item.shouldBreakAfter)
            layout.columns.add (0);
    }
    return layout;
}

juce::Array<int> columnsOf (int count)
{
    juce::Array<int> columns;
    for (int left = count; left > 0; left -= 32)
        columns.add (juce::jmin (32, left));
    return columns;
}
} // namespace

//==============================================================================
TEST (PatchList, UpTo128PatchesOneListBeyondThatGroupsOf64)
{
    const auto enDash = juce::String::charToString (0x2013);

    for (const int count : { 1, 128, 129, 300, Ovra::maxBankPatches })
    {
        SCOPED_TRACE (count);
        OvraProcessor p;
        fillBank (p, count, 12);
        const int current = count - 1;
        p.setCurrentProgram (current);
        PatchDisplay display (p);
        const auto menu = display.buildPatchMenu();
        const auto top = layoutOf (menu);

        if (count <= 128)
        {
            EXPECT_TRUE (top.groups.empty());
            EXPECT_EQ (top.columns, columnsOf (count));
            EXPECT_EQ (top.headers.size(), top.columns.size());
            EXPECT_EQ (top.texts[current], juce::String (count).paddedLeft ('0', 3) + "  " + p.getProgramName (current));
            EXPECT_EQ (top.ticked, 1);
            continue;
        }

        // The groups stand in columns of 32 below the bank's name, the current patch's ticked.
        const int groups = (count + 63) / 64;
        ASSERT_EQ ((int) top.groups.size(), groups);
        EXPECT_TRUE (top.texts.isEmpty());
        EXPECT_EQ (top.columns, columnsOf (groups));
        EXPECT_EQ (top.headers[0], p.bankName);
        EXPECT_EQ (top.headers.size(), top.columns.size());
        EXPECT_EQ (top.ticked, 1);

        // Each group is laid out as a bank of its size would be, without a header; together
        // they hold every patch once, in order, with only the current one ticked.
        int next = 0, ticked = 0;
        for (int g = 0; g < groups; ++g)
        {
            const auto group = layoutOf (*top.groups[(size_t) g].second);
            const int size = juce::jmin (64, count - g * 64);
            EXPECT_EQ (top.groups[(size_t) g].first,
                       juce::String (g * 64 + 1).paddedLeft ('0', 3) + enDash + juce::String (g * 64 + size).paddedLeft ('0', 3));
            EXPECT_TRUE (group.headers.isEmpty());
            EXPECT_TRUE (group.groups.empty());
            EXPECT_EQ (group.columns, columnsOf (size));
            ASSERT_EQ (group.ids.size(), size);

            for (int i = 0; i < size; ++i, ++next)
            {
                ASSERT_EQ (group.ids[i], next + 1);
                ASSERT_EQ (group.texts[i], juce::String (next + 1).paddedLeft ('0', 3) + "  " + p.getProgramName (next));
            }
            ticked += group.ticked;
        }
        EXPECT_EQ (next, count);
        EXPECT_EQ (ticked, 1);
    }
}

//==============================================================================
namespace
{
/** A screen of 1280×800 with the editor's window in its middle; menus opened with it as their
    parent lie inside it, so that a snapshot of it shows what the screen would. */
struct Screen final : juce::Component
{
    explicit Screen (OvraProcessor& p) : editor (p)
    {
        setBounds (0, 0, 1280, 800);
        addAndMakeVisible (editor);
        editor.setTopLeftPosition (140, 200);
        setVisible (true);
        addToDesktop (0);
    }

    ~Screen() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpUntil ([this] { return getNumChildComponents() == 1; });
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff30343a)); }

    /** The menu windows open on the screen, outermost first. */
    juce::Array<juce::Component*> menus() const
    {
        juce::Array<juce::Component*> windows;
        for (auto* child : getChildren())
            if (child != &editor && child->isVisible())
                windows.add (child);
        return windows;
    }

    OvraEditor editor;
};

void press (juce::Component& menu, int key, int times = 1)
{
    for (int i = 0; i < times; ++i)
        menu.keyPressed (juce::KeyPress (key));
}

/** Checks that a menu window lies on the screen whole, shows each of its entries without
    scrolling, and gives each the width its text needs; `texts` are its entries in order. */
void expectReadable (const juce::Component& window, const juce::StringArray& texts, const juce::Component& screen)
{
    EXPECT_TRUE (screen.getLocalBounds().contains (window.getBounds())) << window.getBounds().toString();
    ASSERT_EQ (window.getNumChildComponents(), texts.size());

    for (int i = 0; i < texts.size(); ++i)
    {
        const auto* item = window.getChildComponent (i);
        int idealWidth = 0, idealHeight = 0;
        window.getLookAndFeel().getIdealPopupMenuItemSizeWithOptions (texts[i], false, -1, idealWidth, idealHeight, {});
        EXPECT_TRUE (window.getLocalBounds().contains (item->getBounds())) << texts[i] << " at " << item->getBounds().toString();
        EXPECT_GE (item->getWidth(), idealWidth) << texts[i];
    }
}

/** Every entry of a menu as its window lists them, headers included. */
juce::StringArray entriesOf (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (it.getItem().text);
    return texts;
}
} // namespace

TEST (PatchList, EveryPatchOfALargeBankCanBeReadOnA1280x800Screen)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display for the menus' windows";

    // The largest bank with the longest names a patch keeps.
    for (const auto& [count, nameLength] : { std::pair { 300, 16 }, std::pair { Ovra::maxBankPatches, Ovra::maxPatchNameLength } })
    {
        SCOPED_TRACE (count);
        OvraProcessor p;
        fillBank (p, count, nameLength);
        const int current = count - 200;   // in a full group
        p.setCurrentProgram (current);
        Screen screen (p);
        auto& display = screen.editor.getPanel().getDisplay();

        auto menu = display.buildPatchMenu();
        menu.showMenuAsync (juce::PopupMenu::Options().withParentComponent (&screen)
                                .withTargetScreenArea (display.localAreaToGlobal (display.nameArea)));
        ASSERT_EQ (screen.menus().size(), 1);

        // The current patch's group, opened from the keyboard.
        const int group = current / 64;
        press (*screen.menus()[0], juce::KeyPress::downKey, group + 1);
        press (*screen.menus()[0], juce::KeyPress::rightKey);
        ASSERT_EQ (screen.menus().size(), 2);

        const auto* groupMenu = layoutOf (menu).groups[(size_t) group].second;

        expectReadable (*screen.menus()[0], entriesOf (menu), screen);
        expectReadable (*screen.menus()[1], entriesOf (*groupMenu), screen);

        const auto shot = screen.createComponentSnapshot (screen.getLocalBounds(), true, 1.0f);
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("patch-list-" + juce::String (count) + ".png");
        juce::FileOutputStream out (file);
        out.setPosition (0);
        out.truncate();
        EXPECT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (shot, out));
        std::printf ("screenshot: %s\n", file.getFullPathName().toRawUTF8());
    }
}

//==============================================================================
namespace
{
/** The menu windows open on the desktop, outermost first. */
juce::Array<juce::Component*> desktopMenus (const juce::Component& besides)
{
    juce::Array<juce::Component*> windows;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != &besides && c->isVisible())
            windows.add (c);
    return windows;
}
} // namespace

TEST (PatchList, APatchChosenInAGroupIsSelectedUnlessTheBankWasReplaced)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display for the menus' windows";

    OvraProcessor p;
    fillBank (p, Ovra::maxBankPatches, 16);
    OvraEditor editor (p);
    editor.addToDesktop (0);
    editor.setVisible (true);
    auto& display = editor.getPanel().getDisplay();

    // Opens the list, then in group 150 (patches 9601 to 9664) highlights patch 9612 and takes it.
    const auto choose = [&] (const std::function<void()>& beforeTaking)
    {
        display.patchMenu();
        ASSERT_EQ (desktopMenus (editor).size(), 1);
        press (*desktopMenus (editor)[0], juce::KeyPress::downKey, 151);
        press (*desktopMenus (editor)[0], juce::KeyPress::rightKey);
        ASSERT_EQ (desktopMenus (editor).size(), 2);
        press (*desktopMenus (editor)[1], juce::KeyPress::downKey, 11);
        beforeTaking();
        press (*desktopMenus (editor)[1], juce::KeyPress::returnKey);
        EXPECT_TRUE (pumpUntil ([&] { return desktopMenus (editor).isEmpty(); }));
    };

    choose ([] {});
    EXPECT_TRUE (pumpUntil ([&] { return p.currentPatch() == 9611; }));
    EXPECT_TRUE (display.getTooltip().contains ("patch 9612 of 10000"));

    // The list was opened on the old bank: its item names a patch that is no longer there.
    choose ([&] { p.loadFactoryBank (1); });
    pumpUntil ([] { return false; }, 200);
    EXPECT_EQ (p.currentPatch(), 0);
    EXPECT_EQ (p.bankName, Ovra::factoryBanks()[1].name);
}
