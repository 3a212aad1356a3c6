/*
 * A bar that resizes the visible sibling with the same alignment that touches it, by dragging with
 * the left button. MouseDown starts a drag and captures the mouse, MouseMove passes the offset
 * from the press point to MoveBy, and MouseUp ends the drag. ResizedControl finds the neighbour:
 * for alLeft the sibling whose right edge meets the bar, for alRight the one whose left edge does;
 * any other alignment finds none. MoveBy clamps the new width, realigns the parent and then raises
 * OnMoved.
 */
#include "Splitter.h"

#include "Graphics.h"
#include "WinHandles.h"

#include <algorithm>

TSplitter::TSplitter(TComponent* owner) : TCustomControl(owner)
{
    FWidth = 3;
    FHeight = 100;
    SetAlign(alLeft);
}

void TSplitter::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    // The east-west sizing cursor is used whatever the alignment.
    params.Cursor = LoadCursorA(nullptr, IDC_SIZEWE);
}

void TSplitter::Paint(HDC dc)
{
    RECT r = ClientRect();
    const TBrushHandle brush(CreateSolidBrush(ColorToRGB(Color())));
    FillRect(dc, &r, brush.Get());
}

TControl* TSplitter::ResizedControl() const
{
    const TWinControl* parent = Parent();
    if (!parent)
        return nullptr;
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        if (c == this || !c->Visible() || c->Align() != Align())
            continue;
        // A sibling counts only when its edge meets the bar exactly; a one-pixel gap leaves
        // nothing to resize.
        if (Align() == alLeft && c->Left() + c->Width() == Left())
            return c;
        if (Align() == alRight && c->Left() == Left() + Width())
            return c;
    }
    return nullptr;
}

void TSplitter::MoveBy(int dx)
{
    TControl* resized = ResizedControl();
    TWinControl* parent = Parent();
    if (!resized || !parent || dx == 0)
        return;
    // Room left in the client beside the resized control, the splitter and the rest.
    const int client = parent->ClientRect().Width();
    // For alRight the control lies to the right of the bar, so moving right shrinks it.
    const int grow = Align() == alLeft ? dx : -dx;
    // The outer max keeps the upper bound at or above MinSize, since std::clamp needs lo <= hi.
    // For example, with MinSize 30, client 600 and bar 3, the bound is 567, and a 100-wide control
    // dragged 20 right on alLeft becomes 120.
    const int width = std::clamp(resized->Width() + grow, MinSize, std::max(MinSize, client - Width() - MinSize));
    // A clamped width that does not change causes no realign and no OnMoved.
    if (width == resized->Width())
        return;
    resized->SetBounds(resized->Left(), resized->Top(), width, resized->Height());
    parent->Realign();
    if (OnMoved)
        OnMoved(this);
}

void TSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft) {
        FDragging = true;
        FDownX = x;
        SetCapture(Handle());
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TSplitter::MouseMove(TShiftState shift, int x, int y)
{
    // The bar moves under the mouse, so the grip point stays where it was pressed.
    if (FDragging)
        MoveBy(x - FDownX);
    TCustomControl::MouseMove(shift, x, y);
}

void TSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (FDragging && button == mbLeft) {
        FDragging = false;
        ReleaseCapture();
    }
    TCustomControl::MouseUp(button, shift, x, y);
}
