// Opening a play-list item: the one road by which a file or address is opened, from the
// transport, the play list and the end of a stream.
#include "engine/CommonUnit.h"

#include "engine/GraphBuildCore.h"
#include "engine/NetAddress.h"
#include "engine/MyDSUtils.h"
#include "engine/ShownNames.h"

#include <exception>

namespace {

// Where the opened entry stands now: the build's message boxes pump messages, so the list may
// have been edited meanwhile. Found by its key, so that another entry of the same file is never
// taken for it; -1 when it is gone.
int FindEntryAgain(const IPlayList& list, int index, uint64_t key)
{
    if (list.EntryKey(index) == key)
        return index;
    return list.IndexOfKey(key);
}

}  // namespace

TInfoTags& TCommonModule::Tags()
{
    if (Services.InfoTags)
        return *Services.InfoTags;
    if (!FOwnTags)
        FOwnTags = std::make_unique<TInfoTags>();
    return *FOwnTags;
}

bool TCommonModule::PlayInList(int index, bool autoPlay)
{
    // An open that waits on the network gives way to the newer one, which follows it.
    if (CancelBuildWait([this, index, autoPlay] { PlayInList(index, autoPlay); }))
        return false;
    int listAt = -1;
    bool opened = OpenListEntry(index, autoPlay, &listAt);
    // An address that gave a play list now stands for its entries: the first of them opens.
    if (listAt >= 0)
        opened = OpenListEntry(listAt, autoPlay, nullptr);
    RunAfterBuildWait();
    return opened;
}

bool TCommonModule::OpenListEntry(int index, bool autoPlay, int* listAt)
{
    // 1.
    IPlayList* list = PlayList();
    if (FOpening || !list || index < 0 || index > list->ItemCount() - 1)
        return false;
    const TOpeningGuard opening(FOpening);

    // 2. An address that plays lets go of the network first.
    if (NetSource)
        NetSource->Abort();
    StopPlayingGraph();
    if (Services.ControlForm)
        Services.ControlForm->PrepareNewFile();

    // 3.
    TPlayListItem item;
    list->GetItem(index, item);
    const uint64_t key = list->EntryKey(index);
    uint8_t kind = tkNone;
    TSimpleTag tag;
    // Tags that cannot be read leave the title at the file's name; they do not stop the open.
    try {
        if (FileExists(item.FileName))
            Tags().ReadSimpleTags(item.FileName, kind, tag);
    } catch (const std::exception&) {
        kind = tkNone;
        tag = TSimpleTag{};
    }

    // 4. A build that throws has failed like any other: the entry, the page and no graph.
    HRESULT hr = E_UNEXPECTED;
    try {
        hr = Renderfile(AnsiToWide(item.FileName));
    } catch (const std::exception&) {
        hr = E_UNEXPECTED;
    }
    // The outcome goes to the entry as it is now, wherever it stands; nowhere when it is gone.
    list = PlayList();
    const int entry = list ? FindEntryAgain(*list, index, key) : -1;
    if (entry >= 0)
        list->GetItem(entry, item);
    // An address's own failure says more than the splitter's that met it.
    if (FAILED(hr) && hr != E_ABORT && NetSource && FAILED(NetSource->FailureCode()))
        hr = NetSource->FailureCode();
    if (hr == NetAddressIsPlayList) {
        if (listAt && entry >= 0 && ExpandAddressList(entry)) {
            FlushGraph();
            *listAt = entry;
            return false;
        }
        hr = NetResultCode({TNetError::BadAnswer, 0, {}});  // a list that names nothing to play
    }

    // 6. Failure, of the build or of the start after it: the entry marked, the page for the
    // code, and no graph left. The pages pump messages, so the entry is looked for again.
    const std::string fileName = item.FileName;
    const auto failedOpen = [&](HRESULT result, int hint) {
        // An open the person cancelled (Stop, another entry, closing) has not failed.
        if (result == E_ABORT) {
            FlushGraph();
            if (Services.ControlForm)
                Services.ControlForm->NewFileLoaded();
            return false;
        }
        IPlayList* now = PlayList();
        if (const int at = now ? FindEntryAgain(*now, hint, key) : -1; at >= 0) {
            TPlayListItem failed;
            now->GetItem(at, failed);
            failed.State = EntryStateFromResult(result);
            now->SetItem(at, failed);
            now->SetPlayingIndex(at);
        }
        if (Services.ControlForm) {
            Services.ControlForm->NewFileLoaded();
            Services.ControlForm->ClearTitleInfo();
        }
        if (Services.RenderResultForm)
            Services.RenderResultForm->ShowRenderResult(result, AnsiToWide(fileName));
        FlushGraph();
        return false;
    };
    if (FAILED(hr))
        return failedOpen(hr, entry >= 0 ? entry : index);

    // 5.1-5.2 Success: the entry and the title lines. A radio names itself as a tag would.
    const int64_t duration = GetDurication();
    if (NetSource && item.Title.empty() && kind == tkNone)
        item.Title = NetSource->Stream()->Head().Header("icy-name");
    item.State = EntryStateFromResult(hr);
    item.Length = EndlessStream() ? -1 : LengthInTenths(duration);
    const std::vector<std::wstring> lines = TitleLines(ShownRealName(item.FileName), kind, tag, item.Title);
    if (Services.ControlForm)
        Services.ControlForm->SetTitleInfo(lines);

    // 5.3
    if (entry >= 0) {
        list->SetItem(entry, item);
        list->SetPlayingIndex(entry);
    }
    if (Services.VideoForm)
        Services.VideoForm->RefreshVideo();
    if (Services.ControlForm)
        Services.ControlForm->NewFileLoaded();
    if (Services.RenderResultForm)
        Services.RenderResultForm->ShowRenderResult(hr, AnsiToWide(item.FileName));

    // 5.4 Resume a known movie.
    int64_t lastPosition = 0;
    int32_t delay = 0;
    int32_t bookmarkCount = 0;
    const bool found = CheckPrevLoaded(lastPosition, delay, bookmarkCount);
    bool resume = false;
    switch (ResumeStep(found, lastPosition, duration, ResumeMode)) {
    case TResumeStep::Resume:
        resume = true;
        break;
    case TResumeStep::Ask:
        if (IStartPlaybackForm* question = Services.StartPlaybackForm) {
            const int answer = question->ShowModal();
            resume = ResumeFromAnswer(answer, question->ContinueChecked(), question->DontShowChecked(), ResumeMode);
        }
        break;
    case TResumeStep::StartOver:
        break;
    }

    // 5.5-5.7
    if (Services.ControlForm)
        Services.ControlForm->SetAudioDelay(found ? delay : 0);
    if (resume)
        SetPosition(lastPosition);
    // A graph that will not start has not opened either.
    if (ComPtr<IMediaControl> control; autoPlay && Graph && SUCCEEDED(Graph.As(&control))) {
        const HRESULT run = control->Run();
        if (FAILED(run)) {
            // Filters it paused before the failure would keep their pins, and the graph's
            // release would wait on them.
            if (HANDLE stopping = nullptr; StopGraphAfterFailedStart(control.Get(), &stopping) == VFW_E_TIMEOUT)
                AbandonGraph(stopping);
            return failedOpen(run, entry >= 0 ? entry : index);
        }
    }

    // 5.8
    ShowOSDText(!item.Title.empty() ? AnsiToWide(item.Title) : ShownRealName(PlayingFileName), 7);
    return true;
}

void TCommonModule::PlaybackFailed(HRESULT result)
{
    if (FOpening || !Graph)
        return;
    // A graph that aborts names its reason; one that gives none has failed all the same.
    if (SUCCEEDED(result))
        result = E_FAIL;
    const TOpeningGuard opening(FOpening);
    const std::string fileName = PlayingFileName;
    IPlayList* list = PlayList();
    const int playing = list ? list->GetPlayingIndex() : -1;
    const uint64_t key = list ? list->EntryKey(playing) : 0;
    // The graph goes before the page: the frozen picture and the file are let go while it shows.
    FlushGraph();
    if (list) {
        if (const int at = FindEntryAgain(*list, playing, key); at >= 0) {
            TPlayListItem failed;
            list->GetItem(at, failed);
            failed.State = EntryStateFromResult(result);
            list->SetItem(at, failed);
            list->SetPlayingIndex(at);
        }
    }
    if (Services.ControlForm) {
        // The main window lets go of the file as a close would, then shows it failed.
        Services.ControlForm->ClearBookmarks();
        Services.ControlForm->PrepareNewFile();
        Services.ControlForm->NewFileLoaded();
        Services.ControlForm->ClearTitleInfo();
    }
    if (Services.RenderResultForm)
        Services.RenderResultForm->ShowRenderResult(result, AnsiToWide(fileName));
}
