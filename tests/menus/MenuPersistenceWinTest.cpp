/*
 * Each storage mode's round trip of a named popup menu's layout is tested here: mode 1 writes an
 * XML string to a registry value named after the menu, and modes 2, 3 and 4 write files ending in
 * .menu, .txt and .xml. The fixture builds File (Open, Save, Recent (One, Two)), Edit and Exit,
 * with every item owned by Form. Other tests cover rebuilding items from an edited layout, which
 * hints and shortcuts are written, damaged input, mode 0 and drag moves. SetUp and TearDown put
 * the mode back to 0 and clear the stored layout, so a test never sees another test's files or
 * registry values.
 */
#include "framework/Registry.h"
#include "menus/MenuPersistence.h"
#include "menus/MenuUtilsCore.h"
#include "menus/PopupMenu2000.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A form with a named menu: File (Open, Save, Recent (One, Two)), Edit, Exit.
class MenuStorage : public testing::Test {
protected:
    void SetUp() override
    {
        SetMenuStorageMode(0);
        // Menu is still null when SetUp calls this, so only the registry key is deleted here. The
        // files are removed by TearDown's call, because their names are built from the menu.
        ClearStore();
        Menu = NewComponent<TPopupMenu2000>(&Form);
        Menu->Name = "PopupMenu1";
        File = Add(Menu->Items(), "File", "&File");
        Open = Add(File, "Open", "&Open...");
        Save = Add(File, "Save", "&Save");
        Recent = Add(File, "Recent", "Recent");
        One = Add(Recent, "One", "1 a.avi");
        Two = Add(Recent, "Two", "2 b.avi");
        Edit = Add(Menu->Items(), "Edit", "&Edit");
        Exit = Add(Menu->Items(), "Exit", "E&xit");
        // Open's handler counts clicks. After each load it shows that the same object, with its
        // handler, is still in the menu: four modes give four clicks.
        Open->OnClick = [this](TObject*) { ++Clicks; };
    }
    void TearDown() override
    {
        SetMenuStorageMode(0);
        ClearStore();
    }

    // The item is owned by Form, not by its parent. Layouts find items by Name when they are read
    // back, so every item gets a name.
    TMenuItem2000* Add(TMenuItem* parent, const std::string& name, const std::string& caption)
    {
        auto* item = NewComponent<TMenuItem2000>(&Form);
        item->Name = name;
        item->Caption = caption;
        parent->Add(item);
        return item;
    }

    // Recursive: sibling names are joined by spaces and children go in parentheses. The fixture
    // gives "File(Open Save Recent(One Two)) Edit Exit". Only names are compared, never captions.
    static std::string Names(TMenuItem* parent)
    {
        std::string out;
        for (int k = 0; k < parent->Count(); ++k) {
            out += (k ? " " : "") + parent->Items(k)->Name;
            if (parent->Items(k)->Count() > 0)
                out += "(" + Names(parent->Items(k)) + ")";
        }
        return out;
    }

    static bool TessarelKeyExists()
    {
        TRegistry registry;
        return registry.KeyExists("\\Software\\Tessarel");
    }

    // File names depend on the mode, so each file-based mode is switched to in turn, its file
    // deleted, and the mode set back to 0.
    void ClearStore()
    {
        TRegistry registry;
        registry.DeleteKey("\\Software\\Tessarel");
        if (Menu)
            for (uint8_t mode : {2, 3, 4}) {
                SetMenuStorageMode(mode);
                FileDelete(MenuFileName(*Menu));
            }
        SetMenuStorageMode(0);
    }

    TComponent Form;
    TPopupMenu2000* Menu = nullptr;
    TMenuItem2000 *File, *Open, *Save, *Recent, *One, *Two, *Edit, *Exit;
    int Clicks = 0;
};

}  // namespace

TEST_F(MenuStorage, EveryModeWritesAndReadsBack)
{
    const std::string original = Names(Menu->Items());
    // Two distinct pixel values and a glyph count of 2 give the bitmap round trip something to
    // check.
    const uint32_t strip[2] = {0xFF102030u, 0x80405060u};
    TBitmap bitmap;
    bitmap.SetPixels(2, 1, strip);
    Save->SetBitmap(bitmap);
    Save->NumGlyphs = 2;
    for (uint8_t mode : {1, 2, 3, 4}) {
        SCOPED_TRACE(mode);
        SetMenuStorageMode(mode);
        SaveMenuOrder(Menu);
        // Mode 1 has no file; the stored value must begin with the XML declaration.
        if (mode == 1) {
            TRegistry registry;
            ASSERT_TRUE(registry.OpenKeyReadOnly(MenuOrderKey()));
            EXPECT_EQ(0u, registry.ReadString("PopupMenu1").find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
        } else {
            EXPECT_TRUE(FileExists(MenuFileName(*Menu))) << MenuFileName(*Menu);
        }
        // Rearranged and renamed, then the stored layout comes back; the items stay the same
        // objects, so handlers and references keep working.
        File->Remove(Save);
        // Save now sits at the top level, and loading must put it back under File between Open and
        // Recent.
        Menu->Items()->Add(Save);
        Open->SetCaption("changed");
        Two->SetChecked(true);
        Save->SetBitmap(TBitmap());
        Save->NumGlyphs = 1;
        // The load brings back structure, caption, checked state, bitmap and glyph count from what
        // was stored.
        LoadMenuOrder(Menu);
        EXPECT_EQ(original, Names(Menu->Items()));
        EXPECT_EQ("&Open...", Open->Caption);
        EXPECT_FALSE(Two->Checked);
        EXPECT_EQ(Open, File->Items(0));
        ASSERT_EQ(Save->GetBitmap().Width(), 2);
        EXPECT_EQ(std::vector<uint32_t>(strip, strip + 2),
                  std::vector<uint32_t>(Save->GetBitmap().Pixels(), Save->GetBitmap().Pixels() + 2));
        EXPECT_EQ(2, Save->NumGlyphs);
        EXPECT_TRUE(Open->GetBitmap().Empty());
        Open->Click();
    }
    EXPECT_EQ(4, Clicks);
    // The comma expression sets the mode before the file name is built.
    EXPECT_EQ(".menu", ExtractFileExt((SetMenuStorageMode(2), MenuFileName(*Menu))));
    EXPECT_EQ(".txt", ExtractFileExt((SetMenuStorageMode(3), MenuFileName(*Menu))));
    EXPECT_EQ(".xml", ExtractFileExt((SetMenuStorageMode(4), MenuFileName(*Menu))));
}

TEST_F(MenuStorage, ItemsOfALayoutAreMadeAndItemsMissingFromItFreed)
{
    SetMenuStorageMode(4);
    TMemoryStream xml;
    // The same third argument is given to both the write and the read.
    WriteMenuToStream(*Menu, xml, 3);
    std::string text(xml.Bytes().begin(), xml.Bytes().end());
    // One becomes New; Two is gone.
    const size_t one = text.find("name=\"One\"");
    // Both strings are 10 characters, so the rename keeps every other offset in the text.
    text.replace(one, 10, "name=\"New\"");
    // Searching backwards from Two's name finds its opening tag. The erase runs through the
    // 9-character closing tag plus the two characters after it. This works because Two has no
    // children.
    const size_t two = text.rfind("<object", text.find("name=\"Two\""));
    text.erase(two, text.find("</object>", two) + 11 - two);
    TMemoryStream in;
    in.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    in.SetPosition(0);
    // One and Two are freed and New is made, so the count should drop by 1.
    const int components = Form.ComponentCount();
    ReadMenuFromStream(*Menu, in, 3);
    EXPECT_EQ("File(Open Save Recent(New)) Edit Exit", Names(Menu->Items()));
    // Only the name was edited, so New keeps One's caption.
    EXPECT_EQ("1 a.avi", Recent->Items(0)->Caption);
    EXPECT_EQ(components - 1, Form.ComponentCount());  // One and Two freed, New made
    // New is a fresh item owned by Form and can be found by its name.
    EXPECT_EQ(Form.FindComponent("New"), Recent->Items(0));
}

// A hint or shortcut that the standard-command table gives the caption anyway is left out of the
// layout; one that differs from it, or an item outside the table, is written.
TEST_F(MenuStorage, HintsAndShortCutsAreWrittenOnlyWhereTheyDifferFromTheTable)
{
    const struct {
        const char* Name;
        const char* Caption;
        const char* Hint;
        const char* ShortCut;
        TShortCut Numeric;
        bool None;  // hint and shortcut set empty: explicitly none
        bool HintWritten, ShortCutWritten;
    } cases[] = {
        {"TableOnly", "&Copy", "", "", 0, false, false, false},
        {"AsTable", "&Copy", "Copies the selection to the clipboard", "Ctrl+C;Ctrl+Ins", 0, false, false, false},
        {"Differs", "&Copy", "Copies it", "Ctrl+C", 0, false, true, true},
        {"ExplicitlyNone", "&Copy", "", "", 0, true, true, true},
        {"NumericOfTable", "&Copy", "", "", ::ShortCut('C', scCtrl), false, false, true},
        {"Outside", "Zoom", "Zooms in", "Ctrl+Z", 0, false, true, true},
        {"OutsideBare", "Zoom", "", "", 0, false, false, false},
    };
    for (const auto& c : cases) {
        TMenuItem2000* item = Add(Edit, c.Name, c.Caption);
        // An empty Hint leaves the item's hint untouched.
        if (*c.Hint)
            item->SetHint(c.Hint);
        // Setting both empty marks them as explicitly none, and that is written even though the
        // table would supply them.
        if (c.None) {
            item->SetShortCut("");
            item->SetHint("");
        } else if (*c.ShortCut) {
            item->SetShortCut(c.ShortCut);
        }
        // The numeric shortcut is assigned directly after any text shortcut. The table expects its
        // shortcut written although it names a table key.
        if (c.Numeric)
            item->ShortCut = c.Numeric;
    }
    TMemoryStream xml;
    WriteMenuToStream(*Menu, xml, 3);
    const std::string text(xml.Bytes().begin(), xml.Bytes().end());
    for (const auto& c : cases) {
        const size_t start = text.find(std::string("name=\"") + c.Name + "\"");
        ASSERT_NE(std::string::npos, start) << c.Name;
        // The element runs from the name attribute to the next closing tag, which is enough for
        // childless items.
        const std::string element = text.substr(start, text.find("</object>", start) - start);
        EXPECT_EQ(c.HintWritten, element.find("<hint ") != std::string::npos) << c.Name;
        EXPECT_EQ(c.ShortCutWritten, element.find("<shortcut ") != std::string::npos) << c.Name;
    }
}

TEST_F(MenuStorage, DamagedFilesRaiseTheConvertersErrorAndLeaveTheMenu)
{
    const std::string before = Names(Menu->Items());
    const struct {
        uint8_t Mode;
        std::string Content;
        std::string Message;
    } cases[] = {
        {4, "<object type=\"TPopupMenu2000\"><object name=\"X\" type=\"TMenuItem2000\"><caption type=\"binary\">zz</caption>",
         "Invalid binary value"},
        {4, "<object type=\"TPopupMenu2000\"><object name=\"X\" type=\"TButton\"></object></object>",
         "Class TButton not found"},
        {4, "<object type=\"TPopupMenu2000\"><object name=\"File\" type=\"TMenuItem2000\"><colour type=\"integer\">1</colour></object></object>",
         "Property colour does not exist"},
        {3, "object PopupMenu1: TPopupMenu2000\r\n  object File: TMenuItem2000\r\n    Caption = 'x\r\n", "Unterminated string on line 3"},
        {2, std::string("\xFF\x0A\x00PM\x00\x30\x10\x05\x00\x00\x00TPF1\x00", 17), "Invalid stream format"},
    };
    for (const auto& c : cases) {
        SetMenuStorageMode(c.Mode);
        // If the first save fails, the directory is created and the save is tried again.
        ASSERT_TRUE(SaveFileAtomically(MenuFileName(*Menu), c.Content.data(), c.Content.size()) ||
                    (ForceDirectories(ExtractFileDir(MenuFileName(*Menu))) &&
                     SaveFileAtomically(MenuFileName(*Menu), c.Content.data(), c.Content.size())));
        try {
            LoadMenuOrder(Menu);
            ADD_FAILURE() << c.Message;
        } catch (const Exception& e) {
            EXPECT_EQ(c.Message, e.Message);
        }
        // After a failed read the structure, captions and update lock count are all as before.
        EXPECT_EQ(before, Names(Menu->Items()));
        EXPECT_EQ("&File", File->Caption);
        EXPECT_EQ(0, MenuUpdateCount());
    }
    // An empty file and a missing registry value leave the menu alone.
    SetMenuStorageMode(4);
    // An empty file is read without raising and changes nothing.
    ASSERT_TRUE(SaveFileAtomically(MenuFileName(*Menu), "", 0));
    LoadMenuOrder(Menu);
    SetMenuStorageMode(1);
    LoadMenuOrder(Menu);
    EXPECT_EQ(before, Names(Menu->Items()));
}

TEST_F(MenuStorage, ALayoutWhoseReadAndRollBackBothFailStillEndsTheUpdateLock)
{
    // An item that fails as its read ends, every time: the layout's read and the read of the
    // menu as it was both raise.
    struct TFailingItem : TMenuItem2000 {
        using TMenuItem2000::TMenuItem2000;
        // It raises after the base Loaded, so reading the stored layout and restoring the menu as
        // it was both fail.
        void Loaded() override
        {
            TMenuItem2000::Loaded();
            throw EReadError("Item failed");
        }
    };
    auto* failing = NewComponent<TFailingItem>(&Form);
    failing->Name = "Failing";
    failing->Caption = "Failing";
    Menu->Items()->Add(failing);
    SetMenuStorageMode(4);
    SaveMenuOrder(Menu);
    try {
        LoadMenuOrder(Menu);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ("Item failed", e.Message);
    }
    // The update lock is released even though the read and the rollback both raised.
    EXPECT_EQ(0, MenuUpdateCount());
}

TEST_F(MenuStorage, ModeZeroTouchesNothingAndElapsedTimeIsWrittenInModeOneOnly)
{
    // In mode 0 none of these calls may create a file or the registry key.
    StoreMenuItem(Open);
    SaveMenuOrder(Menu);
    WriteUsageClock();
    Open->Click();
    for (uint8_t mode : {2, 3, 4}) {
        SetMenuStorageMode(mode);
        EXPECT_FALSE(FileExists(MenuFileName(*Menu)));
    }
    EXPECT_FALSE(TessarelKeyExists());

    for (uint8_t mode : {2, 3, 4}) {
        SetMenuStorageMode(mode);
        WriteUsageClock();
    }
    EXPECT_FALSE(TessarelKeyExists());

    // Mode 1's usage clock writes an integer ElapsedTime but does not store the menu.
    SetMenuStorageMode(1);
    WriteUsageClock();
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(MenuOrderKey()));
    EXPECT_EQ(rdInteger, registry.GetDataType("ElapsedTime"));
    EXPECT_FALSE(registry.ValueExists("PopupMenu1"));

    // A click stores the item's menu; a menu without a name is never stored in the registry.
    Open->Click();
    // Clicking an item in mode 1 stored its menu under the menu's name.
    EXPECT_TRUE(registry.ValueExists("PopupMenu1"));
    // Once the name is cleared, the save must not write a value with an empty name.
    Menu->Name.clear();
    registry.DeleteValue("PopupMenu1");
    SaveMenuOrder(Menu);
    EXPECT_FALSE(registry.ValueExists(""));
}

TEST_F(MenuStorage, StoringAPlainItemIsRefused)
{
    TMenuItem plain(nullptr);
    // Only TMenuItem2000 can be stored, so a plain TMenuItem raises EMenuError with this message.
    try {
        StoreMenuItem(&plain);
        ADD_FAILURE();
    } catch (const EMenuError& e) {
        EXPECT_EQ("Only items of type TMenuItem2000 can be stored", e.Message);
    }
}

TEST_F(MenuStorage, MoveMenuItemWithinAndAcrossParents)
{
    SetMenuStorageMode(4);
    // Fills the shared drag state. A null target becomes AppendTarget, and a null new parent keeps
    // the item in its own parent. The names after the move are returned.
    auto move = [this](TMenuItem* dragged, TMenuItem* target, TMenuItem* newParent, bool accept = true) {
        TMenuDragState& s = MenuDragState();
        s.Dragged = dragged;
        SetDropTarget(target);
        s.TargetCode = target ? 0 : TMenuDragState::AppendTarget;
        s.NewParent = newParent;
        MoveMenuItem(accept);
        return Names(Menu->Items());
    };
    // Down within the parent lands just before the target; up takes the target's place.
    EXPECT_EQ("File(Save Open Recent(One Two)) Edit Exit", move(Open, Recent, nullptr));
    EXPECT_TRUE(FileExists(MenuFileName(*Menu)));  // the move was stored
    // Moving Recent up to Save puts it where Save was, which pushes Save and Open down.
    EXPECT_EQ("File(Recent(One Two) Save Open) Edit Exit", move(Recent, Save, nullptr));
    // Into a new parent, before the target there.
    EXPECT_EQ("File(Recent(One Open Two) Save) Edit Exit", move(Open, Two, Recent));
    // No target item: to the end of its parent.
    EXPECT_EQ("File(Recent(One Two Open) Save) Edit Exit", move(Open, nullptr, nullptr));
    // Refused drops change nothing.
    EXPECT_EQ("File(Recent(One Two Open) Save) Edit Exit", move(Open, One, nullptr, false));

    // File cannot go into Recent, which is its own descendant. The menu stays as it was, and the
    // drag state below is reset to nulls and NoTarget.
    try {
        move(File, One, Recent);
        ADD_FAILURE();
    } catch (const EMenuError& e) {
        EXPECT_EQ("Cannot move menu item into it's own submenu", e.Message);
    }
    EXPECT_EQ("File(Recent(One Two Open) Save) Edit Exit", Names(Menu->Items()));
    const TMenuDragState& s = MenuDragState();
    EXPECT_EQ(nullptr, s.Dragged);
    EXPECT_EQ(nullptr, s.Target);
    EXPECT_EQ(nullptr, s.Previous);
    EXPECT_EQ(nullptr, s.NewParent);
    EXPECT_EQ(TMenuDragState::NoTarget, s.TargetCode);

    // The dragged item's handler hears the drop first and has the last word on it.
    std::vector<bool> heard;
    bool verdict = false;
    // The handler gets the accept value given to MoveMenuItem and may overwrite it. Its answer
    // decides the move.
    Open->OnEndDrag = [&](TObject* sender, bool& accept) {
        EXPECT_EQ(Open, sender);
        heard.push_back(accept);
        accept = verdict;
    };
    // true is passed but the handler answers false, so nothing moves. heard records true here and
    // false on the next call.
    EXPECT_EQ("File(Recent(One Two Open) Save) Edit Exit", move(Open, One, nullptr, true));  // refused by it
    verdict = true;
    // false is passed, but the handler accepts, so Open moves before One inside Recent.
    EXPECT_EQ("File(Recent(Open One Two) Save) Edit Exit", move(Open, One, nullptr, false));  // accepted by it
    EXPECT_EQ((std::vector<bool>{true, false}), heard);
    Open->OnEndDrag = nullptr;
}
