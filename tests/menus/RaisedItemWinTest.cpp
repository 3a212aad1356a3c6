// The raised-item window on its own: its background, a picture of the skin or the highlight.
#include "tests/menus/ScreenParts.h"
#include "menus/MenuOptionsCore.h"
#include "menus/RaisedItemForm.h"
#include "tests/support/TestSupport.h"
#include "tests/menus/ScreenParts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using menutest::ScreenPixel;

// A stored bitmap file, its left half one colour and its right half another.
std::string Halves(int width, int height, COLORREF left, COLORREF right)
{
    std::vector<std::vector<uint8_t>> rows;
    for (int y = 0; y < height; ++y) {
        std::vector<uint8_t>& row = rows.emplace_back();
        for (int x = 0; x < width; ++x) {
            const COLORREF c = x < width / 2 ? left : right;
            row.insert(row.end(), {GetBValue(c), GetGValue(c), GetRValue(c)});
        }
    }
    const std::vector<uint8_t> file = pvltest::BitmapFile(width, -height, 24, {}, rows);
    return std::string(file.begin(), file.end());
}

}  // namespace

TEST(RaisedItem, ItsBackgroundIsTheSkinsPictureStretchedOverTheWindowOrElseTheHighlight)
{
    const COLORREF blue = RGB(0, 0, 200), green = RGB(0, 200, 0), highlight = RGB(200, 0, 0);
    const struct {
        std::string Picture;
        COLORREF Left, Right;
    } cases[] = {
        {"", highlight, highlight},
        {Halves(4, 2, blue, green), blue, green},  // 4 x 2 stretched to 120 x 40
    };
    for (const auto& c : cases) {
        T_AM2000_Options options;
        options.Colors().Set(T_AM2000_Colors::Highlight, static_cast<TColor>(highlight));
        options.Skin().Set(T_AM2000_Skin::RaisedItemBackground, c.Picture);
        T_AM2000_RaisedItemForm raised(nullptr, options, false);
        raised.SetItem(nullptr, TRect(200, 200, 320, 240));
        raised.ShowItem();
        const TRect at(raised.Left(), raised.Top(), raised.Left() + raised.Width(), raised.Top() + raised.Height());
        const int middle = (at.top + at.bottom) / 2, frame = raised.FrameWidth();
        EXPECT_EQ(ScreenPixel(at.left + frame + 10, middle), c.Left) << c.Picture.size();
        EXPECT_EQ(ScreenPixel(at.right - frame - 10, middle), c.Right) << c.Picture.size();
        raised.HideItem();
    }
}
