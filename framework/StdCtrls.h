#pragma once
// Standard controls over the system's window classes: labels, buttons, check boxes, memos,
// one-line edits, group boxes, radio buttons and list boxes.
#include "Controls.h"

#include <string>
#include <vector>

// Static text. With OnClick set it answers clicks (link labels).
class TLabel : public TWinControl {
public:
    explicit TLabel(TComponent* owner);

    // COLORREF of the text; CLR_INVALID keeps the system's.
    COLORREF FontColor = CLR_INVALID;
    // COLORREF of the background; CLR_INVALID paints the parent's face.
    COLORREF Color = CLR_INVALID;
    bool Underline = false;
    // False: an "&" is written as it is instead of marking the next letter.
    bool ShowAccelChar = true;
    // False: the label writes in its own Font (name, size, style) instead of the system's.
    bool ParentFont = true;
    // The text against the label's right edge, so a read-out that changes width stays in place.
    bool RightJustify = false;

    void SetCaption(const std::string& value) override;
    // A caption in wide characters: one the code page cannot hold (a file's real name) is kept
    // and drawn whole; Caption() has its code-page form.
    void SetWideCaption(const std::wstring& value);

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWindowHandle() override;
    bool ReflectedMessage(TMessage& message) override;
    void WndProc(TMessage& message) override;

private:
    void ApplyWideCaption();
    void PaintWideCaption();
    TBrushHandle FBrush;
    TFontHandle FFont;
    std::wstring FWideCaption;  // empty while the caption fits the code page
};

// A push button; a button with a ModalResult sets it on its form when clicked.
class TButton : public TWinControl {
public:
    explicit TButton(TComponent* owner);
    int ModalResult = 0;
    bool Default = false;
    void Click();

protected:
    void CreateParams(TCreateParams& params) override;
    bool ReflectedMessage(TMessage& message) override;
};

class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* owner);
    bool Checked() const;
    void SetChecked(bool value);
    TNotifyEvent OnChange;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWindowHandle() override;
    bool ReflectedMessage(TMessage& message) override;

private:
    bool FChecked = false;
};

// Multi-line text; Lines is the content, line by line.
class TMemo : public TWinControl {
public:
    explicit TMemo(TComponent* owner);
    TStringList Lines;
    bool ReadOnly = false;
    bool BorderVisible = true;
    bool WordWrap = true;
    COLORREF Color = CLR_INVALID;  // background; CLR_INVALID keeps the system's
    std::string Text() const;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWindowHandle() override;
    bool ReflectedMessage(TMessage& message) override;

private:
    void LinesChanged();
    TBrushHandle FBrush;
};

// One line of text.
class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* owner);
    // The text the user sees (typed text included).
    std::string Text() const;
    void SetText(const std::string& value);
    bool ReadOnly = false;
    // Characters the user may type; 0 for the system's limit.
    int MaxLength = 0;
    // Raised when the text changes, by the user or by SetText.
    TNotifyEvent OnChange;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWindowHandle() override;
    bool ReflectedMessage(TMessage& message) override;
};

// A frame with a caption around other controls; they are its children.
class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent* owner);

protected:
    void CreateParams(TCreateParams& params) override;
};

// One choice of several: checking it unchecks the radio buttons of the same parent.
class TRadioButton : public TWinControl {
public:
    explicit TRadioButton(TComponent* owner);
    bool Checked() const { return FChecked; }
    void SetChecked(bool value);
    TNotifyEvent OnChange;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWindowHandle() override;
    bool ReflectedMessage(TMessage& message) override;

private:
    void UncheckSiblings();
    bool FChecked = false;
};

// A list of texts, one selected; OnDblClick follows a double click on a line.
class TListBox : public TWinControl {
public:
    explicit TListBox(TComponent* owner);
    void SetItems(const std::vector<std::string>& items);  // nothing selected
    const std::vector<std::string>& Items() const { return FItems; }
    int ItemIndex() const;  // -1: none
    void SetItemIndex(int index);

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWindowHandle() override;

private:
    void Fill();
    std::vector<std::string> FItems;
    int FItemIndex = -1;
};
