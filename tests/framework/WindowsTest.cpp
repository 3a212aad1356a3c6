/*
 * Drives a real TApplication and its forms on the test thread to check the window layer end to
 * end. It covers how sent and posted messages reach a window procedure, timers and Synchronize
 * served by Run, exceptions thrown in handlers, modal forms, window creation for a child whose
 * parent has no window yet, and the program's loop passing keys to a system dialog. Each test
 * builds its own application with ShowExceptions off.
 */
#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/Threads.h"
#include "tests/ui/RealInput.h"

#include <gtest/gtest.h>

namespace {
// A private message number above WM_USER that only TProbeForm answers.
constexpr UINT kPing = WM_USER + 77;

class TProbeForm : public TForm {
public:
    using TForm::TForm;
    std::vector<LPARAM> Pings;

protected:
    // kPing stops here and never reaches TForm; every other message goes on to the base window
    // procedure.
    void WndProc(TMessage& message) override
    {
        if (message.Msg == kPing) {
            Pings.push_back(message.LParam);
            message.Result = 0x1234;
            return;
        }
        TForm::WndProc(message);
    }
};

class TSyncThread : public TThread {
public:
    // The thread starts as soon as it is built, and its Synchronize lambda must run on the thread
    // that runs the message loop, so RanOn gets that thread's id.
    TSyncThread() { Start(); }
    DWORD RanOn = 0;

protected:
    void Execute() override { Synchronize([this] { RanOn = GetCurrentThreadId(); }); }
};
}

TEST(Windows, WindowProcedureReceivesPostedAndSentMessages)
{
    TApplication app;
    app.ShowExceptions = false;
    auto* form = app.CreateForm<TProbeForm>();
    form->SetCaption("Probe");
    const HWND wnd = form->Handle();
    ASSERT_NE(wnd, nullptr);
    char cls[64] = {};
    GetClassNameA(wnd, cls, sizeof cls);
    EXPECT_STREQ(cls, "TPvlForm");
    ASSERT_TRUE(PostMessageA(wnd, kPing, 0, 41));
    EXPECT_EQ(SendMessageA(wnd, kPing, 0, 42), 0x1234);
    app.ProcessMessages();
    // The sent ping is handled inside SendMessageA, before the posted one waiting in the queue is
    // dispatched, hence 42 before 41.
    EXPECT_EQ(form->Pings, (std::vector<LPARAM>{42, 41}));
    EXPECT_EQ(TWinControl::FromHandle(wnd), form);
}

TEST(Windows, TimerAndSynchronizeRunInTheMessageLoop)
{
    TApplication app;
    app.ShowExceptions = false;
    auto* form = app.CreateForm<TForm>();
    auto* timer = NewComponent<TTimer>(form);
    timer->SetInterval(20);
    int ticks = 0;
    timer->OnTimer = [&](TObject*) {
        if (++ticks == 3)
            app.Terminate();
    };
    // It is created before Run, so its Synchronize call is served by the same loop that fires the
    // timer; Run returns after the third tick.
    TSyncThread thread;
    app.ShowMainForm = false;
    app.Run();
    thread.WaitFor();
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(thread.RanOn, GetCurrentThreadId());
}

TEST(Windows, ExceptionInAHandlerIsReportedNotPropagated)
{
    TApplication app;
    app.ShowExceptions = false;
    auto* form = app.CreateForm<TForm>();
    // The throw happens inside the window procedure during SendMessageA; the test goes on only
    // because the application catches it and keeps the text.
    form->OnCloseQuery = [](TObject*, bool&) { throw Exception("handler failed"); };
    SendMessageA(form->Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(app.LastException, "handler failed");
}

TEST(Windows, ModalFormReturnsItsModalResult)
{
    TApplication app;
    app.ShowExceptions = false;
    auto* main = app.CreateForm<TForm>();
    main->Show();
    auto* dialog = app.CreateForm<TForm>();
    auto* timer = NewComponent<TTimer>(dialog);
    timer->SetInterval(30);
    bool mainDisabled = false;
    timer->OnTimer = [&](TObject*) {
        // This is sampled inside ShowModal's loop, where the main form must be disabled; it is
        // enabled again once ShowModal returns.
        mainDisabled = !IsWindowEnabled(main->Handle());
        dialog->SetModalResult(mrOk);
    };
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_TRUE(mainDisabled);
    EXPECT_TRUE(IsWindowEnabled(main->Handle()));
    EXPECT_FALSE(dialog->Visible());
}

namespace {
BOOL CALLBACK CountWindow(HWND, LPARAM count)
{
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}
}

TEST(Windows, AChildAskingFirstForItsWindowGetsOneWindow)
{
    TApplication app;
    app.ShowExceptions = false;
    auto* form = app.CreateForm<TForm>();
    auto* child = NewComponent<TPanel>(form);
    child->SetParent(form);  // the form has no window yet
    const HWND wnd = child->Handle();  // makes the form's first, which makes its children
    ASSERT_NE(wnd, nullptr);
    int windows = 0;
    EnumChildWindows(form->Handle(), CountWindow, reinterpret_cast<LPARAM>(&windows));
    // A single child window means the panel, which asked first, was not given a second window when
    // the form's window was made.
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(GetParent(wnd), form->Handle());
    EXPECT_EQ(TWinControl::FromHandle(wnd), child);
}

namespace {
// A system dialog of an edit and an OK button that is the default, as a file dialog's name box.
std::vector<WORD> EditDialogTemplate()
{
    std::vector<WORD> t;
    const auto dword = [&](DWORD v) {
        t.push_back(LOWORD(v));
        t.push_back(HIWORD(v));
    };
    const auto item = [&](DWORD style, short x, WORD id, WORD atom) {
        // Each item must start on a 4-byte boundary. The header is 12 WORDs and each item adds 13,
        // so every item after the first needs one zero pad.
        while (t.size() % 2)
            t.push_back(0);
        dword(style | WS_CHILD | WS_VISIBLE | WS_TABSTOP);
        dword(0);
        for (const short v : {x, short(10), short(60), short(14)})
            t.push_back(static_cast<WORD>(v));
        t.push_back(id);
        // 0xFFFF marks the next WORD as a predefined class ordinal instead of a class name string.
        t.push_back(0xFFFF);
        t.push_back(atom);
        t.push_back(0);  // no text
        t.push_back(0);  // no creation data
    };
    dword(WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_MODALFRAME);
    dword(0);
    // The item count, matching the three item calls below.
    t.push_back(3);
    for (const short v : {short(0), short(0), short(240), short(40)})
        t.push_back(static_cast<WORD>(v));
    t.insert(t.end(), {0, 0, 0});  // no menu, the system's class, no title
    item(ES_AUTOHSCROLL | WS_BORDER, 10, 100, 0x0081);
    item(BS_DEFPUSHBUTTON, 80, IDOK, 0x0080);
    item(BS_PUSHBUTTON, 150, IDCANCEL, 0x0080);
    return t;
}

INT_PTR CALLBACK RecordCommand(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // lParam of WM_INITDIALOG is the commands vector passed at creation; keeping it in DWLP_USER
    // lets later WM_COMMAND messages find it.
    if (message == WM_INITDIALOG)
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    else if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL))
        reinterpret_cast<std::vector<int>*>(GetWindowLongPtrA(dialog, DWLP_USER))->push_back(LOWORD(wParam));
    // TRUE only for WM_INITDIALOG, so the system sets the initial focus; every other message is
    // left to default handling.
    return message == WM_INITDIALOG;
}
}

// A loop of the program's that runs while a system dialog waits (an open's wait for its graph
// while a file dialog is up) gives the dialog its keys as the dialog's own loop does.
TEST(Windows, TheProgramsLoopGivesASystemDialogItsKeys)
{
    TApplication app;
    app.ShowExceptions = false;
    const std::vector<WORD> layout = EditDialogTemplate();
    for (const auto& [key, command] : {std::pair{VK_RETURN, IDOK}, std::pair{VK_ESCAPE, IDCANCEL}}) {
        SCOPED_TRACE(key);
        std::vector<int> commands;
        const HWND dialog = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<const DLGTEMPLATE*>(layout.data()),
                                                       nullptr, RecordCommand, reinterpret_cast<LPARAM>(&commands));
        ASSERT_NE(dialog, nullptr);
        SetFocus(GetDlgItem(dialog, 100));
        // Injected keys go to the foreground window, so the test stops if that is not the dialog.
        ASSERT_EQ(GetForegroundWindow(), dialog) << "the key would go to another window";
        // Through the input queue, as a person's key; only our loop takes it.
        pvltest::SendKey(static_cast<WORD>(key), false);
        pvltest::SendKey(static_cast<WORD>(key), true);
        // Pumps and waits in 50 ms steps until a command is recorded or 5 seconds pass; the
        // unsigned subtraction stays correct if the tick count wraps.
        for (const DWORD start = GetTickCount(); commands.empty() && GetTickCount() - start < 5000;) {
            app.ProcessMessages();
            MsgWaitForMultipleObjectsEx(0, nullptr, 50, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        }
        // One last pass takes anything queued after the final wait, so a duplicate command would
        // show in the check below.
        app.ProcessMessages();
        EXPECT_EQ(commands, std::vector<int>{command}) << "the key reached the edit as a plain key";
        DestroyWindow(dialog);
    }
}
