/*
 * Tests the option objects of the skinned menus. An item's parts (colours, margins, title, skin)
 * stay inherited until a setter changes them. Passing a default part or null makes a part
 * inherited again. Each real change tells the owner once, except under the menu update lock. What
 * gets stored is checked by searching the written stream for property names. Opacity's range,
 * colour derivation and when the title font is stored are checked too.
 */
#include "menus/MenuOptionsCore.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Stands in for the menu or item owning the options: Changes counts OptionsChanged calls so a test
// can check that a setter notifies exactly once, and HasSkin sets what OwnerHasSkin reports.
struct TOwnerDouble : IOptionsOwner {
    int Changes = 0;
    bool HasSkin = false;
    void OptionsChanged() override { ++Changes; }
    bool OwnerHasSkin() const override { return HasSkin; }
};

// Writes the object's stored properties into a memory stream and returns its bytes as a string, so
// a test can check with find whether a property name was written at all.
std::string StoredNames(IStoredProperties& object)
{
    TMemoryStream stream;
    WriteComponentStream(stream, "T", "", object);
    const auto& b = stream.Bytes();
    return std::string(b.begin(), b.end());
}

}  // namespace

TEST(MenuOptions, ItemPartsInheritUntilChangedAndDefaultWritesInheritAgain)
{
    TOwnerDouble owner;
    T_AM2000_ItemOptions options(&owner);
    EXPECT_FALSE(options.HasOwnLook());
    options.Colors();  // reading creates the part, still inherited
    EXPECT_TRUE(options.ParentColors);

    // One colour write both clears ParentColors and notifies; Changes is 1 because the plain
    // Colors() read above did not count.
    options.Colors().Set(T_AM2000_Colors::Menu, 0x123456);
    EXPECT_FALSE(options.ParentColors);
    EXPECT_TRUE(options.HasOwnLook());
    EXPECT_EQ(owner.Changes, 1);

    T_AM2000_Colors defaults;
    // A part equal to the defaults makes colours inherited again, so Menu reads back as clMenu.
    options.SetColors(&defaults);
    EXPECT_TRUE(options.ParentColors);
    EXPECT_EQ(options.Colors().Get(T_AM2000_Colors::Menu), clMenu);

    T_AM2000_Margins margins;
    margins.Set(T_AM2000_Margins::Left, 18);
    options.SetMargins(&margins);
    EXPECT_FALSE(options.ParentMargins);
    EXPECT_EQ(options.Margins().Get(T_AM2000_Margins::Left), 18);
    // Null drops the own margins part: HasPart then reports it absent, not only inherited.
    options.SetMargins(nullptr);
    EXPECT_TRUE(options.ParentMargins);
    EXPECT_FALSE(options.HasPart(T_AM2000_Options::pkMargins));

    const int before = owner.Changes;
    // The lock covers a part setter and SetFlags alike; EndMenuUpdate must pair with it so the
    // lock does not outlive the test.
    BeginMenuUpdate();
    options.Title().SetVisible(true);
    options.SetFlags(FlagBit(mfSoftColors));
    EXPECT_EQ(owner.Changes, before);  // under the update lock the owner is not asked
    EndMenuUpdate();
}

TEST(MenuOptions, TitleAndSkinSettersTakeThePartOffTheMenusAndTellTheOwner)
{
    const std::vector<std::function<void(T_AM2000_Title&)>> titleWrites = {
        [](T_AM2000_Title& t) { t.SetPosition(atTop); },
        [](T_AM2000_Title& t) { t.SetAlignment(taCenter); },
        [](T_AM2000_Title& t) { t.SetText("Parvolux"); },
        [](T_AM2000_Title& t) { t.SetColorBegin(0x123456); },
        [](T_AM2000_Title& t) { t.SetColorEnd(0x654321); },
        [](T_AM2000_Title& t) { t.SetWidth(30); },
        [](T_AM2000_Title& t) { t.SetTextDirection(tdBackward); },
        [](T_AM2000_Title& t) { t.SetVisible(true); },
        [](T_AM2000_Title& t) { t.SetBitmap("BM"); },
        [](T_AM2000_Title& t) { t.SetGradient(grDiamond); },
        [](T_AM2000_Title& t) { t.SetGradientDirection(gdHorizontal); },
    };
    // Each write gets fresh options and owner so Changes starts at zero; Title() is read first so
    // the part exists but is still inherited before the write flips ParentTitle.
    for (size_t i = 0; i < titleWrites.size(); ++i) {
        TOwnerDouble owner;
        T_AM2000_ItemOptions options(&owner);
        options.Title();
        ASSERT_TRUE(options.ParentTitle);
        titleWrites[i](options.Title());
        EXPECT_FALSE(options.ParentTitle) << i;
        EXPECT_EQ(owner.Changes, 1) << i;
        titleWrites[i](options.Title());  // the same value again is no change
        EXPECT_EQ(owner.Changes, 1) << i;
    }
    const std::vector<std::function<void(T_AM2000_Skin&)>> skinWrites = {
        [](T_AM2000_Skin& s) { s.SetBackgroundLayout(blTile); },
        [](T_AM2000_Skin& s) { s.SetCornerWidth(4); },
        [](T_AM2000_Skin& s) { s.SetCornerHeight(4); },
        [](T_AM2000_Skin& s) { s.SetItemCornerWidth(3); },
        [](T_AM2000_Skin& s) { s.SetItemCornerHeight(3); },
    };
    // Skin setters are checked only for taking the part off the menus and notifying once; a
    // repeated write is not tried here.
    for (size_t i = 0; i < skinWrites.size(); ++i) {
        TOwnerDouble owner;
        T_AM2000_ItemOptions options(&owner);
        options.Skin();
        ASSERT_TRUE(options.ParentSkin);
        skinWrites[i](options.Skin());
        EXPECT_FALSE(options.ParentSkin) << i;
        EXPECT_EQ(owner.Changes, 1) << i;
    }
}

TEST(MenuOptions, StoredRules)
{
    TOwnerDouble owner;
    T_AM2000_MenuOptions menu(&owner);
    EXPECT_EQ(StoredNames(menu).find("Colors"), std::string::npos);  // a default part is not stored
    menu.Colors().Set(T_AM2000_Colors::Border, 0x5B5B5B);
    menu.Margins().Set(T_AM2000_Margins::Left, 18);
    menu.SetAnimation(anVertSlide);
    menu.SetFlags(FlagBit(mfNoBitmapRect));
    const std::string stored = StoredNames(menu);
    // Only changed values appear: the colour and margin by dotted path, the animation by its enum
    // name, the flag by its name; untouched members and the default Opacity and Title are left
    // out.
    for (const char* name : {"Colors.Border", "Margins.Left", "Animation", "anVertSlide", "mfNoBitmapRect"})
        EXPECT_NE(stored.find(name), std::string::npos) << name;
    for (const char* name : {"Colors.Menu", "Margins.Right", "Opacity", "Title"})
        EXPECT_EQ(stored.find(name), std::string::npos) << name;

    owner.HasSkin = true;  // a menu with a skin stores no parts
    const std::string withSkin = StoredNames(menu);
    EXPECT_EQ(withSkin.find("Colors.Border"), std::string::npos);
    EXPECT_NE(withSkin.find("Animation"), std::string::npos);

    TOwnerDouble itemOwner;  // an item's options never ask about a skin
    T_AM2000_ItemOptions item(&itemOwner);
    item.Colors().Set(T_AM2000_Colors::Menu, 1);
    item.ParentColors = true;  // marked inherited: not stored
    EXPECT_EQ(StoredNames(item).find("Colors"), std::string::npos);
    item.ParentColors = false;
    // With ParentColors false the flag itself is written alongside the colour.
    EXPECT_NE(StoredNames(item).find("Colors.Menu"), std::string::npos);
    EXPECT_NE(StoredNames(item).find("ParentColors"), std::string::npos);
}

TEST(MenuOptions, OpacityOutsideOneToHundredIsRefusedAndKept)
{
    T_AM2000_MenuOptions options;
    options.SetOpacity(40);
    // Both ends of the range are tried; each refused value throws ERangeError and the earlier 40
    // stays.
    for (int bad : {0, 101, -5}) {
        EXPECT_THROW(options.SetOpacity(bad), ERangeError) << bad;
        EXPECT_EQ(options.Opacity(), 40);
    }
    const std::vector<uint8_t> stream = {'T', 'P', 'F', '0', 0, 0, 7, 'O', 'p', 'a', 'c', 'i', 't', 'y', vaInt8, 0, 0, 0};
    // A stored Opacity that the setter refuses must make reading throw as well, again leaving 40
    // in place.
    EXPECT_THROW(ReadComponentStream(stream.data(), stream.size(), options), ERangeError);
    EXPECT_EQ(options.Opacity(), 40);
}

TEST(MenuOptions, ColorsDeriveOncePerSet)
{
    T_AM2000_MenuOptions options;
    options.SetFlags(FlagBit(mfSoftColors));
    auto& colors = options.Colors();
    colors.Set(T_AM2000_Colors::Menu, 0x000000);
    colors.Set(T_AM2000_Colors::DisabledText, 0xF0F0F0);
    colors.Set(T_AM2000_Colors::Highlight, 0x808080);
    colors.Set(T_AM2000_Colors::HighlightText, 0x00FFFF);
    // With mfSoftColors set, derivation fills Frame from Highlight and Derived25 from
    // HighlightText besides softening Menu.
    options.UpToDateColors();
    EXPECT_EQ(colors.Get(T_AM2000_Colors::Menu), 0x101010);  // 0 + Round(240 / 15)
    EXPECT_EQ(colors.Get(T_AM2000_Colors::Frame), 0x808080);
    EXPECT_EQ(colors.Get(T_AM2000_Colors::Derived25), 0x00FFFF);
    EXPECT_EQ(colors.Get(T_AM2000_Colors::Derived22), GradientStep(0, colors.Get(T_AM2000_Colors::Highlight), 3));
    const auto once = colors.Get(T_AM2000_Colors::Menu);
    // A second call must not derive again, or Menu would move on from 0x101010.
    options.UpToDateColors();
    EXPECT_EQ(colors.Get(T_AM2000_Colors::Menu), once);

    T_AM2000_MenuOptions copy;
    copy.Assign(options);  // the derived flag travels with the colours
    EXPECT_TRUE(copy.Colors().Derived());
    // The copy is already marked derived, so this call keeps Menu unchanged.
    copy.UpToDateColors();
    EXPECT_EQ(copy.Colors().Get(T_AM2000_Colors::Menu), once);
    EXPECT_EQ(copy.Flags(), FlagBit(mfSoftColors));
}

TEST(MenuOptions, TitleFontIsStoredOnlyWhenItDiffers)
{
    T_AM2000_MenuOptions options;
    options.Title().SetVisible(true);
    // A visible title stores Title.Visible, but a default font writes nothing under Title.Font;
    // changing Height makes the whole font stored, seen through its Name.
    EXPECT_EQ(StoredNames(options).find("Title.Font"), std::string::npos);
    EXPECT_NE(StoredNames(options).find("Title.Visible"), std::string::npos);
    options.Title().Font().Height = -20;
    EXPECT_NE(StoredNames(options).find("Title.Font.Name"), std::string::npos);
}
