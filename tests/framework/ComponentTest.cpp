#include "framework/Classes.h"

#include <gtest/gtest.h>

TEST(Component, OwnedComponentsAreDesignedWithTheirOwner)
{
    TComponent owner;
    owner.SetDesigning(true);
    auto* designed = NewComponent<TComponent>(&owner);
    EXPECT_TRUE(designed->Designing());
    TComponent plainOwner;
    EXPECT_FALSE(NewComponent<TComponent>(&plainOwner)->Designing());
    EXPECT_FALSE(TComponent(nullptr).Designing());
}

namespace {
// Remembers the component it links to, and forgets it when told that it went.
class TLinking : public TComponent {
public:
    using TComponent::TComponent;
    TComponent* Link = nullptr;
    int Told = 0;

protected:
    void Notification(TComponent* component, bool removing) override
    {
        if (removing && component == Link) {
            Link = nullptr;
            ++Told;
        }
    }
};
}  // namespace

TEST(Component, AFreeNotificationTellsOfTheEndWhoeverOwnsEither)
{
    // Owners apart: the link is told when its component goes, once however often it asked.
    TComponent formA, formB;
    auto* holder = NewComponent<TLinking>(&formA);
    auto* linked = NewComponent<TLinking>(&formB);
    holder->Link = linked;
    linked->FreeNotification(holder);
    linked->FreeNotification(holder);
    delete linked;
    EXPECT_EQ(holder->Link, nullptr);
    EXPECT_EQ(holder->Told, 1);

    // Both ways: the linked component hears of the holder's end, and then leaves no link to it.
    auto* other = new TLinking(nullptr);
    holder->Link = other;
    other->Link = holder;
    other->FreeNotification(holder);
    delete holder;
    EXPECT_EQ(other->Link, nullptr);
    delete other;  // tells nobody: the link went with the holder

    // A link dropped is not told.
    TLinking keeper(nullptr);
    auto* gone = new TLinking(nullptr);
    keeper.Link = gone;
    gone->FreeNotification(&keeper);
    gone->RemoveFreeNotification(&keeper);
    delete gone;
    EXPECT_EQ(keeper.Told, 0);
}
