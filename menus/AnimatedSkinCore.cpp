/*
 * Implements the skin components, which hold one menu look and push it to every registered client.
 * Setters, option changes, menu bar changes and font changes all lead to Changed. Changed skips
 * the push while the skin is loading, reading, being destroyed or designed, and otherwise runs
 * ApplySkin on each client inside the menu update bracket. Assign and StoreWindowLook set
 * csLoading so that the many setters they call stay silent, and then push once at the end.
 * Resource skins fill themselves by reading a stored component stream into a fresh skin and
 * assigning it.
 */
#include "AnimatedSkinCore.h"

#include "MenuLookCore.h"

#include <algorithm>

namespace {

// Null until SetSkinResourceLoader is called, and while it is null a resource skin keeps its
// current look.
TSkinResourceLoader ResourceLoader = nullptr;

// The constructor uses this font, so IsDefault, which compares against a fresh skin, treats this
// font as the default.
T_AM2000_Font DefaultSkinFont() { return T_AM2000_Font("MS Sans Serif", -11, clWindowText, 0); }

// Runs a push inside the family's update bracket.
template <class F> void InsideUpdate(F&& f)
{
    // The catch ends the bracket before rethrowing, so a throwing client cannot leave an update
    // open.
    BeginMenuUpdate();
    try {
        f();
    } catch (...) {
        EndMenuUpdate();
        throw;
    }
    EndMenuUpdate();
}

}  // namespace

// The base keeps no clients, so there is nothing to remove.
void T_AM2000_AnimatedSkin::RemoveClient(IAM2000SkinClient* client) { (void)client; }

// FOptions gets this skin as its owner, so each change to the options comes back through
// OptionsChanged to Changed.
TCustomAnimatedSkin2000::TCustomAnimatedSkin2000(TComponent* owner)
    : T_AM2000_AnimatedSkin(owner), FOptions(this), FFont(DefaultSkinFont())
{
    FMenuBar.OnChange = [this] { Changed(); };
    FFont.OnChange = [this] { Changed(); };
}

// Destroying sets csDestroying, so Changed pushes nothing from here on. The list is copied and
// cleared before the clients are told, so a client that calls RemoveClient from SkinFreed finds
// nothing to remove and does not disturb the loop.
TCustomAnimatedSkin2000::~TCustomAnimatedSkin2000()
{
    Destroying();
    const auto clients = FClients;
    FClients.clear();
    for (IAM2000SkinClient* c : clients)
        c->SkinFreed(*this);
}

std::string TCustomAnimatedSkin2000::Version() { return "Parvolux menus 1.0"; }

void TCustomAnimatedSkin2000::SetOpacity(int value)
{
    FOptions.SetOpacity(value);  // tells us through OptionsChanged
}

void TCustomAnimatedSkin2000::SetAnimation(T_AM2000_Animation value) { FOptions.SetAnimation(value); }
void TCustomAnimatedSkin2000::SetFlags(T_AM2000_Flags value) { FOptions.SetFlags(value); }

// The field is assigned and a push follows even when the value is unchanged.
void TCustomAnimatedSkin2000::SetFlag(bool& field, bool value)
{
    field = value;
    Changed();
}

void TCustomAnimatedSkin2000::SetCtl3D(bool value) { SetFlag(FCtl3D, value); }
void TCustomAnimatedSkin2000::SetSystemFont(bool value) { SetFlag(FSystemFont, value); }
void TCustomAnimatedSkin2000::SetParentFont(bool value) { SetFlag(FParentFont, value); }
void TCustomAnimatedSkin2000::SetSystemCtl3D(bool value) { SetFlag(FSystemCtl3D, value); }
void TCustomAnimatedSkin2000::SetSystemShadow(bool value) { SetFlag(FSystemShadow, value); }
void TCustomAnimatedSkin2000::SetSystemSelectionFade(bool value) { SetFlag(FSystemSelectionFade, value); }

// A client already in the list is not added a second time.
void TCustomAnimatedSkin2000::AddClient(IAM2000SkinClient* client)
{
    if (std::find(FClients.begin(), FClients.end(), client) == FClients.end())
        FClients.push_back(client);
}

// Every copy of the pointer is erased; a client that is not in the list leaves it unchanged.
void TCustomAnimatedSkin2000::RemoveClient(IAM2000SkinClient* client) { std::erase(FClients, client); }

// The csLoading test is what lets Assign, Loaded and StoreWindowLook gather many setter calls into
// a single push.
void TCustomAnimatedSkin2000::Changed()
{
    if (InState(csLoading | csReading | csDestroying) || Designing())
        return;
    InsideUpdate([this] {
        // The loop walks a copy because ApplySkin may add or remove clients.
        const auto clients = FClients;
        for (IAM2000SkinClient* c : clients)
            c->ApplySkin(*this);
    });
}

// Changed pushes nothing while csLoading is set, so this call carries everything read while
// loading only once that flag is clear.
void TCustomAnimatedSkin2000::Loaded()
{
    T_AM2000_AnimatedSkin::Loaded();
    Changed();
}

void TCustomAnimatedSkin2000::AssignTo(T_AM2000_Options& target) const
{
    // At design time the target is left as it is.
    if (Designing())
        return;
    InsideUpdate([&] {
        // The cast is needed because reading a part creates it. A part is passed only when it
        // exists and differs from its defaults; otherwise null is passed.
        auto& look = const_cast<T_AM2000_MenuOptions&>(FOptions);
        target.SetOpacity(look.Opacity());
        target.SetFlags(look.Flags());
        if (auto* menu = dynamic_cast<T_AM2000_MenuOptions*>(&target))
            menu->SetAnimation(look.Animation());
        target.SetSkin(look.HasPart(T_AM2000_Options::pkSkin) && !look.Skin().IsDefault() ? &look.Skin() : nullptr);
        target.SetMargins(look.HasPart(T_AM2000_Options::pkMargins) && !look.Margins().IsDefault() ? &look.Margins()
                                                                                                  : nullptr);
        target.SetTitle(look.HasPart(T_AM2000_Options::pkTitle) && !look.Title().IsDefault() ? &look.Title() : nullptr);
        target.SetColors(look.HasPart(T_AM2000_Options::pkColors) && !look.Colors().IsDefault() ? &look.Colors()
                                                                                               : nullptr);
    });
}

void TCustomAnimatedSkin2000::Assign(const TPersistent& source)
{
    // Each branch sets csLoading so the setters it calls do not push, restores the caller's own
    // csLoading bit on success or on a throw, and ends in a single Changed. For example, a skin
    // that was not loading gets the flag back as false.
    if (const auto* s = dynamic_cast<const TCustomAnimatedSkin2000*>(&source)) {
        const unsigned state = ComponentState();
        SetState(csLoading, true);  // one push at the end
        try {
            FOptions.Assign(s->FOptions);
            FMenuBar.Assign(s->FMenuBar);
            FFont.Assign(s->FFont);
            FCtl3D = s->FCtl3D;
            FSystemFont = s->FSystemFont;
            FParentFont = s->FParentFont;
            FSystemCtl3D = s->FSystemCtl3D;
            FSystemShadow = s->FSystemShadow;
            FSystemSelectionFade = s->FSystemSelectionFade;
            // The three image lists are copied as pointers and are not owned.
            Images = s->Images;
            DisabledImages = s->DisabledImages;
            HotImages = s->HotImages;
        } catch (...) {
            SetState(csLoading, (state & csLoading) != 0);
            throw;
        }
        SetState(csLoading, (state & csLoading) != 0);
    } else if (const auto* look = dynamic_cast<const T_AM2000_MenuLook*>(&source)) {
        const unsigned state = ComponentState();
        SetState(csLoading, true);
        try {
            FCtl3D = look->Ctl3D();
            FSystemCtl3D = look->SystemCtl3D;
            FSystemShadow = look->SystemShadow;
            FSystemSelectionFade = look->SystemSelectionFade;
            FParentFont = look->ParentFont();
            FSystemFont = look->SystemFont();
            if (const T_AM2000_Font* font = look->Font())
                FFont.Assign(*font);
            Images = look->Images;
            DisabledImages = look->DisabledImages;
            HotImages = look->HotImages;
            // Options are assigned only when the menu has them; otherwise the skin keeps its own
            // parts, opacity, flags and animation.
            if (const T_AM2000_Options* options = look->LookOptions())
                AssignOptions(*options);
        } catch (...) {
            SetState(csLoading, (state & csLoading) != 0);
            throw;
        }
        SetState(csLoading, (state & csLoading) != 0);
    } else if (const auto* o = dynamic_cast<const T_AM2000_Options*>(&source)) {
        const unsigned state = ComponentState();
        SetState(csLoading, true);
        AssignOptions(*o);
        SetState(csLoading, (state & csLoading) != 0);
    } else {
        // The base handles any other source, and no push follows.
        return T_AM2000_AnimatedSkin::Assign(source);
    }
    Changed();
}

void TCustomAnimatedSkin2000::AssignTo(TPersistent& dest) const
{
    // A skin target pulls this look through its own Assign, which pushes to that target's clients.
    if (auto* skin = dynamic_cast<TCustomAnimatedSkin2000*>(&dest))
        skin->Assign(*this);
    else if (auto* options = dynamic_cast<T_AM2000_Options*>(&dest))
        AssignTo(*options);
    else
        T_AM2000_AnimatedSkin::AssignTo(dest);
}

// Unlike AssignTo, a part that exists but holds its defaults is still copied; a part that is
// missing is passed as null.
void TCustomAnimatedSkin2000::AssignOptions(const T_AM2000_Options& source)
{
    auto& from = const_cast<T_AM2000_Options&>(source);  // reading a part creates it
    FOptions.SetOpacity(from.Opacity());
    FOptions.SetFlags(from.Flags());
    FOptions.SetMargins(from.HasPart(T_AM2000_Options::pkMargins) ? &from.Margins() : nullptr);
    FOptions.SetTitle(from.HasPart(T_AM2000_Options::pkTitle) ? &from.Title() : nullptr);
    FOptions.SetColors(from.HasPart(T_AM2000_Options::pkColors) ? &from.Colors() : nullptr);
    FOptions.SetSkin(from.HasPart(T_AM2000_Options::pkSkin) ? &from.Skin() : nullptr);
    // Animation is copied only from menu options; plain options leave the current animation as it
    // is.
    if (const auto* m = dynamic_cast<const T_AM2000_MenuOptions*>(&source))
        FOptions.SetAnimation(m->Animation());
}

void TCustomAnimatedSkin2000::LoadSkin()
{
    // Assigning a fresh ownerless skin resets every property, part and image list to the class
    // defaults and pushes them once.
    TAnimatedSkin2000 fresh(nullptr);
    Assign(fresh);
}

bool TCustomAnimatedSkin2000::IsDefault() const
{
    // A fresh skin supplies the default font and flags, and the options and menu bar judge their
    // own defaults; the three image lists must all be null.
    TAnimatedSkin2000 fresh(nullptr);
    auto& self = const_cast<TCustomAnimatedSkin2000&>(*this);
    return FOptions.IsDefault() && FMenuBar.IsDefault() && FFont.Equals(fresh.FFont) && FCtl3D == fresh.FCtl3D &&
           FSystemFont == fresh.FSystemFont && FParentFont == fresh.FParentFont &&
           FSystemCtl3D == fresh.FSystemCtl3D && FSystemShadow == fresh.FSystemShadow &&
           FSystemSelectionFade == fresh.FSystemSelectionFade && !self.Images && !self.DisabledImages &&
           !self.HotImages;
}

// Each entry gives a name, a getter, a setter and a test for whether it is stored. A property is
// stored only when it differs from its member default: SystemFont and SystemSelectionFade when
// false, and ParentFont, SystemCtl3D and SystemShadow when true.
void TCustomAnimatedSkin2000::ListStoredProperties(std::vector<TStoredProperty>& list)
{
    using P = T_AM2000_Options;
    // Builds the stored test for a part: the part must exist and must not hold its defaults.
    auto partStored = [this](P::PartKind kind, auto isDefault) {
        return [this, kind, isDefault] { return FOptions.HasPart(kind) && !isDefault(); };
    };
    list.push_back(ObjectProperty("Title", [this] { return &Title(); },
                                  partStored(P::pkTitle, [this] { return Title().IsDefault(); })));
    list.push_back(ObjectProperty("Colors", [this] { return &Colors(); },
                                  partStored(P::pkColors, [this] { return Colors().IsDefault(); })));
    list.push_back(ObjectProperty("Margins", [this] { return &Margins(); },
                                  partStored(P::pkMargins, [this] { return Margins().IsDefault(); })));
    list.push_back(ObjectProperty("Skin", [this] { return &Skin(); },
                                  partStored(P::pkSkin, [this] { return Skin().IsDefault(); })));
    list.push_back(ObjectProperty("MenuBar", [this] { return &FMenuBar; }, [this] { return !FMenuBar.IsDefault(); }));
    list.push_back(IntProperty("Opacity", [this] { return int64_t(Opacity()); },
                               [this](int64_t v) { SetOpacity(CheckedOpacity(v)); }, [this] { return Opacity() != 100; }));
    list.push_back(BoolProperty("Ctl3D", [this] { return FCtl3D; }, [this](bool v) { SetCtl3D(v); },
                                [this] { return !FSystemCtl3D && !FCtl3D; }));
    list.push_back(EnumProperty(
        "Animation", AnimationNames(), [this] { return int64_t(Animation()); },
        [this](int64_t v) { SetAnimation(static_cast<T_AM2000_Animation>(v)); },
        [this] { return Animation() != anDefault; }));
    list.push_back(SetProperty(
        "Flags", FlagNames(), [this] { return int64_t(Flags()); },
        [this](int64_t v) { SetFlags(static_cast<T_AM2000_Flags>(v)); }, [this] { return Flags() != 0; }));
    // Font is stored only when neither the system font nor the parent font is in use.
    list.push_back(ObjectProperty("Font", [this] { return &FFont; }, [this] { return !FSystemFont && !FParentFont; }));
    list.push_back(BoolProperty("SystemFont", [this] { return FSystemFont; }, [this](bool v) { SetSystemFont(v); },
                                [this] { return !FSystemFont; }));
    list.push_back(BoolProperty("ParentFont", [this] { return FParentFont; }, [this](bool v) { SetParentFont(v); },
                                [this] { return FParentFont; }));
    list.push_back(BoolProperty("SystemCtl3D", [this] { return FSystemCtl3D; }, [this](bool v) { SetSystemCtl3D(v); },
                                [this] { return FSystemCtl3D; }));
    list.push_back(BoolProperty("SystemShadow", [this] { return FSystemShadow; },
                                [this](bool v) { SetSystemShadow(v); }, [this] { return FSystemShadow; }));
    list.push_back(BoolProperty("SystemSelectionFade", [this] { return FSystemSelectionFade; },
                                [this](bool v) { SetSystemSelectionFade(v); }, [this] { return !FSystemSelectionFade; }));
    list.push_back(ReferenceProperty("Images"));
    list.push_back(ReferenceProperty("DisabledImages"));
    list.push_back(ReferenceProperty("HotImages"));
    // Version is never stored, and loading ignores any value it reads.
    list.push_back(StringProperty("Version", [] { return Version(); }, [](const std::string&) {}, [] { return false; }));
}

// Passing null turns off resource loading for every resource skin.
void SetSkinResourceLoader(TSkinResourceLoader loader) { ResourceLoader = loader; }

void ReadSkinResource(const uint8_t* data, size_t size, TCustomAnimatedSkin2000& into)
{
    // The stream is read into a fresh skin, which is also its root, and only a complete read
    // reaches into; that Assign then pushes once.
    TAnimatedSkin2000 fresh(nullptr);
    const size_t at = SkipResourceHeader(data, size);
    ReadComponentStream(data + at, size - at, fresh, &fresh);
    into.Assign(fresh);
}

void TResourceSkin2000::LoadSkin()
{
    std::vector<uint8_t> bytes;
    // A missing loader, or a resource it cannot find, leaves the current look in place rather than
    // resetting it.
    if (!ResourceLoader || !ResourceLoader(GetResourceName(), bytes))
        return;
    ReadSkinResource(bytes.data(), bytes.size(), *this);
}

void TResourceSkin2000::LoadOnCreate()
{
    // An ownerless skin never loads here, and neither does one that is being designed or whose
    // owner is being designed.
    if (!Designing() && Owner() && !Owner()->Designing())
        LoadSkin();
}

// LoadOnCreate runs in TMoney's own constructor body, so the virtual GetResourceName already
// resolves to TMoney's override.
TMoney::TMoney(TComponent* owner) : TResourceSkin2000(owner) { LoadOnCreate(); }

// With csLoading set, each setter below skips its push, and the closing Loaded gives a single
// push. A negative sideMargin leaves the left and right margins as they were.
void StoreWindowLook(TCustomAnimatedSkin2000& skin, T_AM2000_Animation animation, int sideMargin)
{
    using C = T_AM2000_Colors;
    using M = T_AM2000_Margins;
    // Each role in the table is set to its colour, in table order.
    const struct {
        C::Role Role;
        TColor Value;
    } colors[] = {
        {C::Border, 0x5B5B5B}, {C::Menu, 0x5B5B5B}, {C::Bevel, 0x444444}, {C::BevelShadow, 0x444444},
        {C::MenuText, clWhite}, {C::Highlight, 0x505050}, {C::Pressed, 0x505050}, {C::HighlightText, 0x7FDFFF},
        {C::PressedText, 0x7FDFFF}, {C::DisabledText, 0x919191}, {C::DisabledShadow, clNone},
        {C::LineShadow, clNone}, {C::Line, 0x707070}, {C::Sunken, 0x707070}, {C::SunkenText, 0xD8D8D8},
    };
    skin.SetState(TComponent::csLoading, true);
    for (const auto& c : colors)
        skin.Colors().Set(c.Role, c.Value);
    skin.Margins().Set(M::Border, 0);
    skin.Margins().Set(M::Bevel, 1);
    if (sideMargin >= 0) {
        skin.Margins().Set(M::Left, sideMargin);
        skin.Margins().Set(M::Right, sideMargin);
    }
    skin.SetCtl3D(false);
    // SetFlags replaces the whole set, so after this call mfNoBitmapRect is the only flag.
    skin.SetFlags(FlagBit(mfNoBitmapRect));
    skin.SetSystemFont(false);
    skin.SetSystemShadow(true);
    skin.Font().Assign(DefaultSkinFont());
    skin.SetAnimation(animation);
    skin.Loaded();
}
