// StopGraph's last step, the graph's own stop, stops every filter again; a filter there that
// never comes back (this platform's parser waiting for a stream thread that a decoder holds,
// after which a player never closed) is given up like a splitter that does not stop.
#include "engine/MyDSUtils.h"
#include "tests/support/TestFilters.h"

#include <gtest/gtest.h>

#include <thread>

using namespace pvltest;

namespace {

// A filter in the middle whose stop waits until the test lets it go.
class THangingStop : public TSameTypeTransform {
public:
    explicit THangingStop(HANDLE release) : TSameTypeTransform(L"Hanging stop", nullptr, GUID_NULL), FRelease(release) {}
    HRESULT CheckInputType(const AM_MEDIA_TYPE*) override { return S_OK; }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES*) override
    {
        ALLOCATOR_PROPERTIES wanted{1, 4096, 1, 0}, actual{};
        return allocator->SetProperties(&wanted, &actual);
    }
    HRESULT STDMETHODCALLTYPE Stop() override
    {
        WaitForSingleObject(FRelease, INFINITE);
        return TSameTypeTransform::Stop();
    }

private:
    HANDLE FRelease;
};

}  // namespace

TEST(StopGraph, AGraphWhoseOwnStopNeverEndsIsGivenUp)
{
    TComInit com;
    const HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    {
        const TBCMediaType type = AudioType(8000, 1, 16);
        TTestChain<THangingStop> chain(NewComObject<THangingStop>(release), *type.Get(), {}, TTestSourceOptions{.Manual = true});
        ASSERT_EQ(chain.Connect(), S_OK);
        const ComPtr<IMediaControl> control = chain.Control();
        ASSERT_TRUE(SUCCEEDED(control->Pause()));
        // Let go well after StopGraph should have given up, so that a StopGraph that waits
        // still ends, with the stop's own result.
        std::thread releaser([release] {
            Sleep(StopGraphTimeoutMs + 15000);
            SetEvent(release);
        });
        EXPECT_EQ(StopGraph(control.Get()), VFW_E_TIMEOUT);
        SetEvent(release);
        releaser.join();
        // The given-up stop ends once let go; the graph can then go.
        OAFilterState state = State_Running;
        for (int i = 0; i < 100 && (control->GetState(50, &state), state != State_Stopped); ++i)
            Sleep(50);
        EXPECT_EQ(state, State_Stopped);
    }
    CloseHandle(release);
}
