/*
 * Holds the window-free rules of the hosted menu controls: a one-line edit buffer, and the size
 * arithmetic of the text, edit, button and bitmap controls. The buffer keeps Text with a caret, a
 * selection (FSelStart, FSelLength) and a scroll offset. KeyDown and KeyPress turn keys into edits
 * through SetCaret, MoveCaret and ReplaceSelection, and report in a TResult whether the key was
 * handled, changed the text or should beep. Clipboard work goes through a passed IEditClipboard
 * and widths through a TTextWidth callback, so neither needs a device.
 */
#include "MenuControlsCore.h"

#include "MenuUtilsCore.h"
#include "framework/SysUtils.h"

#include <algorithm>

void TMenuEditBuffer::SetCaret(int position)
{
    // Every caret move without extend collapses the selection onto the caret, which the clamp
    // keeps within 0..Text.size().
    FCaret = std::clamp(position, 0, static_cast<int>(Text.size()));
    FSelStart = FCaret;
    FSelLength = 0;
}

void TMenuEditBuffer::SelectAll()
{
    FSelStart = 0;
    FSelLength = static_cast<int>(Text.size());
    // The caret ends at the selection's end: "abc" gives start 0, length 3, caret 3.
    FCaret = FSelLength;
}

void TMenuEditBuffer::MoveCaret(int position, bool extend)
{
    position = std::clamp(position, 0, static_cast<int>(Text.size()));
    if (!extend) {
        SetCaret(position);
        return;
    }
    // The anchor is the selection end opposite the caret: with start 2, length 3 and caret 2 it is
    // 5, so shift+Right to 3 leaves start 3, length 2.
    const int anchor = FSelLength == 0 ? FCaret : (FCaret == FSelStart ? FSelStart + FSelLength : FSelStart);
    FCaret = position;
    FSelStart = std::min(anchor, position);
    FSelLength = std::abs(anchor - position);
}

void TMenuEditBuffer::ReplaceSelection(const std::string& text)
{
    // An empty selection just inserts at the caret; afterwards the caret sits after the inserted
    // text with nothing selected.
    Text.replace(static_cast<size_t>(FSelStart), static_cast<size_t>(FSelLength), text);
    SetCaret(FSelStart + static_cast<int>(text.size()));
}

bool TMenuEditBuffer::Paste(IEditClipboard& clipboard)
{
    if (ReadOnly || !clipboard.HasText())
        return false;
    std::string text = clipboard.Text();
    // Control characters, line breaks among them, become blanks so the text stays one line.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 32)
            c = ' ';
    if (MaxLength > 0) {
        // Room is what MaxLength leaves once the selection is gone: MaxLength 10, Text of 8 with 3
        // selected gives 5, so a 7-character paste is cut to 5.
        const int room = std::max(0, MaxLength - (static_cast<int>(Text.size()) - FSelLength));
        text.resize(std::min(text.size(), static_cast<size_t>(room)));
    }
    ReplaceSelection(text);
    return true;
}

TMenuEditBuffer::TResult TMenuEditBuffer::KeyDown(uint16_t key, unsigned shift, IEditClipboard& clipboard)
{
    TResult r;
    const int length = static_cast<int>(Text.size());
    const bool selection = FSelLength > 0;
    const bool shiftDown = shift & ShiftKey, ctrlDown = shift & CtrlKey;
    r.Handled = true;
    // Moving or deleting past either end with no selection only beeps; with a selection these keys
    // still act on it.
    if (!selection && FCaret == 0 && (key == vkLeft || key == vkBack || key == vkHome)) {
        r.Beep = true;
        return r;
    }
    if (!selection && FCaret == length && (key == vkRight || key == vkDelete || key == vkEnd)) {
        r.Beep = true;
        return r;
    }
    if (ReadOnly && (key == vkBack || key == vkDelete)) {
        r.Beep = true;
        return r;
    }
    switch (key) {
    case vkLeft: MoveCaret(FCaret - 1, shiftDown); return r;
    case vkRight: MoveCaret(FCaret + 1, shiftDown); return r;
    case vkHome: MoveCaret(0, shiftDown); return r;
    case vkEnd: MoveCaret(length, shiftDown); return r;
    case vkBack:
        // Without a selection Backspace first selects the character before the caret, so one
        // removal path serves both cases.
        if (!selection)
            MoveCaret(FCaret - 1, true);
        ReplaceSelection("");
        r.Changed = true;
        return r;
    case vkDelete:
        if (shiftDown && selection)
            clipboard.SetText(SelText());
        // Ctrl+Delete with no selection changes nothing but still counts as handled.
        if (ctrlDown && !selection)
            return r;
        if (!selection)
            MoveCaret(FCaret + 1, true);
        ReplaceSelection("");
        r.Changed = true;
        return r;
    case vkInsert:
        if (ctrlDown && selection)
            clipboard.SetText(SelText());
        else if (shiftDown)
            r.Changed = Paste(clipboard);
        return r;
    // Without Ctrl these are letters: their characters follow as key presses.
    case 'C':
        if (!ctrlDown)
            break;
        if (selection)
            clipboard.SetText(SelText());
        return r;
    case 'X':
        if (!ctrlDown)
            break;
        if (selection && !ReadOnly) {
            clipboard.SetText(SelText());
            ReplaceSelection("");
            r.Changed = true;
        }
        return r;
    case 'V':
        if (!ctrlDown)
            break;
        r.Changed = Paste(clipboard);
        return r;
    default:
        break;
    }
    r.Handled = false;
    return r;
}

TMenuEditBuffer::TResult TMenuEditBuffer::KeyPress(char key)
{
    TResult r;
    // Control characters are left unhandled and change nothing.
    if (static_cast<unsigned char>(key) < 32)
        return r;
    r.Handled = true;
    // A full box still accepts a key when a selection would be replaced, since that frees its room
    // first.
    if (ReadOnly || (MaxLength > 0 && static_cast<int>(Text.size()) - FSelLength >= MaxLength)) {
        r.Beep = true;
        return r;
    }
    ReplaceSelection(std::string(1, key));
    r.Changed = true;
    return r;
}

void TMenuEditBuffer::KeepCaretVisible(const TTextWidth& width, int boxWidth)
{
    // Scrolls left to the caret, then right one character at a time until the text from the offset
    // to the caret fits boxWidth.
    if (FCaret < FScrollOffset)
        FScrollOffset = FCaret;
    while (FScrollOffset < FCaret &&
           width(std::string_view(Text).substr(static_cast<size_t>(FScrollOffset),
                                               static_cast<size_t>(FCaret - FScrollOffset))) > boxWidth)
        ++FScrollOffset;
    // The offset is held to at most Text.size() minus 6: ten characters allow at most 4, six or
    // fewer force 0.
    FScrollOffset = std::clamp(FScrollOffset, 0, std::max(0, static_cast<int>(Text.size()) - 6));
}

std::vector<std::string> WrapMenuText(std::string_view caption, int maxWidth, const TTextWidth& width)
{
    const std::vector<std::string> paragraphs = SplitCaptionLines(caption);  // breaks as every caption
    // Lines are fitted to maxWidth less 6, the same 6 TextControlSize adds back.
    const int limit = maxWidth - 6;
    std::vector<std::string> lines;
    for (const std::string& paragraph : paragraphs) {
        std::string line;
        size_t at = 0;
        // A line breaks only when it already holds text, so a word wider than the limit still gets
        // a line of its own.
        while (at <= paragraph.size()) {
            const size_t blank = paragraph.find(' ', at);
            const std::string word = paragraph.substr(at, blank == std::string::npos ? std::string::npos : blank - at);
            const std::string longer = line.empty() ? word : line + " " + word;
            if (!line.empty() && width(longer) > limit) {
                lines.push_back(line);
                line = word;
            } else {
                line = longer;
            }
            if (blank == std::string::npos)
                break;
            at = blank + 1;
        }
        // An empty paragraph still yields one empty line.
        lines.push_back(line);
    }
    return lines;
}

TTextControlSize TextControlSize(const std::vector<int>& lineWidths, int lineHeight, int marginLeft,
                                 int marginRight, bool ignoreMargins)
{
    TTextControlSize size;
    for (const int w : lineWidths)
        size.Width = std::max(size.Width, w);
    // Lines of 80 and 120 with margins 4 and 8 give 120 + 6 + 12 = 138.
    size.Width += 6 + (ignoreMargins ? 0 : marginLeft + marginRight);
    size.Height = static_cast<int>(lineWidths.size()) * lineHeight + 6;
    return size;
}

int EditControlWidth(int captionWidth, int textWidth, int minimumEditWidth, int minWidth, int maxWidth)
{
    // Caption 50, text 30, minimum 40, MinWidth 0 and no MaxWidth give a box of 40 and a width of
    // 50 + 40 + 5 = 95.
    int box = std::max({textWidth + 10, minimumEditWidth, minWidth});
    if (maxWidth > 0)
        box = std::min(box, maxWidth);
    return captionWidth + box + 5;
}

int EditControlHeight(int sampleHeight) { return sampleHeight + 8; }

int ButtonControlHeight(int captionHeight) { return captionHeight + 11; }

void CheckNumGlyphs(int value)
{
    if (value < 1 || value > 4)
        throw EConvertError("Value must be between 1 and 4.");
}
