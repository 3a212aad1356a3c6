/*
 * Saves and restores a popup menu's item layout, and a usage clock, according to a storage mode
 * kept in one lazily built storage record. Mode 0 stores nothing, and mode 1 keeps the layout as
 * XML text in the registry and is the only mode that writes the clock back. Modes 2 to 4 write a
 * binary, text or XML file named from a path pattern. Every load goes through ApplyLayout: it
 * reads the layout dry against the property tables, snapshots the menu, then reads it for real,
 * reusing existing items by name and restoring the snapshot if the read fails. The drag functions
 * share one drag state, which MoveMenuItem empties before it moves the item and stores the changed
 * menu.
 */
#include "MenuPersistence.h"

#include "MenuBar2000.h"
#include "MenuItem2000.h"
#include "MenuUtilsCore.h"
#include "MenuXmlCore.h"
#include "PopupMenu2000.h"
#include "framework/ComponentStream.h"
#include "framework/Registry.h"
#include "framework/TextComponentStream.h"

#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <vector>

namespace {

// The TStorage constructor calls ReadClockInto, which is defined further down, so both are
// declared here first.
struct TStorage;
void ReadClockInto(TStorage& s);

// The process-wide storage record holds the registry key and file pattern with their macros
// expanded, the chosen mode, and the clock. The clock is the seconds stored earlier plus the tick
// count at which this run started counting.
struct TStorage {
    std::string Key = "\\Software\\Tessarel\\Velumen/2000\\MenuOrder\\$(APPNAME)";
    std::string Pattern = "$(APPDATA)\\$(APPNAME)\\$(MENU)";
    uint32_t StoredSeconds = 0;
    DWORD StartTick = 0;

    // 0 stores nothing, 1 uses the registry and 2 to 4 use files; it starts at 0, so nothing is
    // stored until SetMenuStorageMode is called.
    uint8_t Mode = 0;

    TStorage()
    {
        // Expansion happens once here, so MenuOrderKey and MenuOrderPattern always hand out the
        // expanded strings.
        ExpandPathMacros(Key, Pattern);
        ReadClockInto(*this);
    }
    // Unit end: the usage clock is kept in mode 1.
    ~TStorage()
    {
        // Errors are swallowed because an exception leaving a destructor during static destruction
        // would end the program.
        try {
            WriteUsageClock();
        } catch (...) {
        }
    }
};

// Unit start: expand the macros and read the clock once.
TStorage& Storage()
{
    // The record is built on the first call, so the macros are expanded and the clock is read the
    // first time anything here touches storage; it is destroyed at program exit, which writes the
    // clock.
    static TStorage storage;
    return storage;
}

// Only the first occurrence is replaced: "$(APPDATA)\\$(APPNAME)\\$(MENU)" with the name Editor
// becomes "$(APPDATA)\\Editor\\$(MENU)". False means the text was left untouched.
bool ReplaceFirst(std::string& text, const std::string& macro, const std::string& value)
{
    const size_t at = text.find(macro);
    if (at == std::string::npos)
        return false;
    text.replace(at, macro.size(), value);
    return true;
}

// Gives the running module's file name without its folder or last extension:
// "C:\\Apps\\Editor.exe" gives "Editor", and "my.tool.exe" gives "my.tool".
std::string ProgramName()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string name = path;
    const size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Returns an empty string when the shell cannot supply the folder, so the expanded pattern then
// begins with a backslash.
std::string AppDataFolder()
{
    LPITEMIDLIST list = nullptr;
    char path[MAX_PATH] = {};
    if (SHGetSpecialFolderLocation(nullptr, CSIDL_APPDATA, &list) == S_OK && list) {
        SHGetPathFromIDListA(list, path);
        // The shell allocates the item list, so it is freed with the COM task allocator.
        CoTaskMemFree(list);
    }
    return path;
}

}  // namespace

uint8_t MenuStorageMode() { return Storage().Mode; }
void SetMenuStorageMode(uint8_t mode) { Storage().Mode = mode; }
const std::string& MenuOrderKey() { return Storage().Key; }
const std::string& MenuOrderPattern() { return Storage().Pattern; }

// APPNAME goes into both strings, APPDATA only into the pattern, and the shell is asked for the
// folder only when the pattern contains that macro.
void ExpandPathMacros(std::string& key, std::string& pattern)
{
    const std::string name = ProgramName();
    ReplaceFirst(key, "$(APPNAME)", name);
    ReplaceFirst(pattern, "$(APPNAME)", name);
    if (pattern.find("$(APPDATA)") != std::string::npos)
        ReplaceFirst(pattern, "$(APPDATA)", AppDataFolder());
}

// Re-reads the stored seconds and restarts counting from now, so any time since the last
// WriteUsageClock is dropped.
void ReadUsageClock() { ReadClockInto(Storage()); }

namespace {

// Loads the ElapsedTime value; when it is missing or unreadable, StoredSeconds keeps its value,
// but StartTick always restarts.
void ReadClockInto(TStorage& s)
{
    std::string key = s.Key;
    ReplaceFirst(key, "\\$(MENU)", "");
    // RegOpenKeyExA wants a subkey path relative to HKEY_CURRENT_USER, so the leading backslash is
    // removed.
    if (!key.empty() && key[0] == '\\')
        key.erase(0, 1);
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) == ERROR_SUCCESS) {
        DWORD type = 0, value = 0, size = 0;
        // The first query only checks that the value exists and is not empty; the second reads at
        // most four bytes into a DWORD, so a larger value fails and is ignored.
        if (RegQueryValueExA(handle, "ElapsedTime", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size > 0) {
            size = sizeof value;
            if (RegQueryValueExA(handle, "ElapsedTime", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                ERROR_SUCCESS)
                s.StoredSeconds = value;
        }
        RegCloseKey(handle);
    }
    // This runs even when the key cannot be opened, so counting always starts from this moment.
    s.StartTick = GetTickCount();
}

}  // namespace

uint32_t MenuUsageClock()
{
    const TStorage& s = Storage();
    // Example: 100 stored seconds, started at tick 5000 and now at tick 65000, gives 160. The
    // unsigned DWORD subtraction keeps the elapsed time right across one wrap of the tick count.
    return s.StoredSeconds + (GetTickCount() - s.StartTick) / 1000;
}

// The type check comes before the mode check, so a wrong item type throws even with storage off;
// otherwise the whole menu that owns the item is saved.
void StoreMenuItem(TMenuItem* item)
{
    auto* skinned = dynamic_cast<TMenuItem2000*>(item);
    if (!skinned)
        throw EMenuError("Only items of type TMenuItem2000 can be stored");
    if (MenuStorageMode() == 0)
        return;
    SaveMenuOrder(skinned->OwningMenu());
}

// The elapsed seconds are folded into StoredSeconds and StartTick moves to now, so repeated calls
// count each second once. If the key can neither be opened nor created, nothing changes.
void WriteUsageClock()
{
    TStorage& s = Storage();
    if (s.Mode != 1)
        return;
    std::string key = s.Key;
    ReplaceFirst(key, "\\$(MENU)", "");
    TRegistry registry;
    if (!registry.OpenKey(key, true))
        return;
    const DWORD now = GetTickCount();
    s.StoredSeconds += (now - s.StartTick) / 1000;
    s.StartTick = now;
    const DWORD value = s.StoredSeconds;
    RegSetValueExA(registry.CurrentKey(), "ElapsedTime", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof value);
}

// ---- Layout storage ----

namespace {

// The table is indexed by mode: modes 0 and 1 have no file, 2 gives .menu, 3 .txt and 4 .xml. The
// form constants below equal the mode minus one.
const char* const Extensions[] = {"", "", ".menu", ".txt", ".xml"};
constexpr int BinaryForm = 1, TextForm = 2, XmlForm = 3;

// An item's bitmap as stored: width and height (32-bit), then the rows top-down, 4 bytes a pixel.
std::string BitmapData(const TBitmap& bitmap)
{
    const int32_t size[2] = {bitmap.Width(), bitmap.Height()};
    std::string data(reinterpret_cast<const char*>(size), sizeof size);
    // With no pixels only the 8-byte header is written; a 16 by 16 bitmap gives 8 + 1024 bytes.
    if (const uint32_t* pixels = bitmap.Pixels())
        data.append(reinterpret_cast<const char*>(pixels),
                    static_cast<size_t>(size[0]) * static_cast<size_t>(size[1]) * 4);
    return data;
}

void ReadBitmapData(TMenuItem2000& item, const std::string& data)
{
    int32_t size[2] = {};
    if (data.size() >= sizeof size)
        std::memcpy(size, data.data(), sizeof size);
    // The data must hold the header plus exactly width times height times 4 bytes. The product is
    // taken in 64 bits so large sizes cannot wrap the check, and a 0 by 0 bitmap is accepted with
    // no pixels.
    if (data.size() < sizeof size || size[0] < 0 || size[1] < 0 ||
        data.size() - sizeof size != static_cast<uint64_t>(size[0]) * static_cast<uint64_t>(size[1]) * 4)
        throw EReadError("Invalid stream format");
    std::vector<uint32_t> pixels(static_cast<size_t>(size[0]) * static_cast<size_t>(size[1]));
    if (!pixels.empty())
        std::memcpy(pixels.data(), data.data() + sizeof size, pixels.size() * 4);
    TBitmap bitmap;
    bitmap.SetPixels(size[0], size[1], pixels.data());
    item.SetBitmap(bitmap);
}

// Items taken out of the tree while a layout is read, found again by name.
class TItemPool {
public:
    // Collecting empties the whole tree under root at once, before any child is read.
    explicit TItemPool(TMenuItem* root) { Collect(root); }
    ~TItemPool()
    {
        // Items the layout did not name are freed with the pool, and their children were already
        // taken out.
        for (TMenuItem* item : FLeft)
            std::unique_ptr<TMenuItem> unused(item);  // not named by the layout
    }
    TItemPool(const TItemPool&) = delete;
    TItemPool& operator=(const TItemPool&) = delete;

    // Names match case-insensitively, and an empty name never matches, so unnamed items in a
    // layout are always new. Each item can be taken only once, so a second use of the same name
    // gets a fresh item.
    TMenuItem2000* Take(const std::string& name)
    {
        if (name.empty())
            return nullptr;
        for (auto it = FLeft.begin(); it != FLeft.end(); ++it) {
            auto* item = dynamic_cast<TMenuItem2000*>(*it);
            if (item && SameText(item->Name, name)) {
                FLeft.erase(it);
                return item;
            }
        }
        return nullptr;
    }

private:
    // Depth first, children taken out of their parents.
    void Collect(TMenuItem* parent)
    {
        // Index 0 is taken each time because the previous child was just removed. A child's
        // subtree is collected before the child itself is added, so leaves come first.
        while (parent->Count() > 0) {
            TMenuItem* child = parent->Items(0);
            parent->Remove(child);
            Collect(child);
            FLeft.push_back(child);
        }
    }
    std::vector<TMenuItem*> FLeft;
};

class TStoredItem;

// What a menu and an item share: children made or found while reading.
class TStoredNode : public IStoredObject {
public:
    // pool and read are null when only writing; ReadChild needs both.
    TStoredNode(TMenuItem* parent, TComponent* owner, TItemPool* pool, std::vector<TComponent*>* read)
        : FParent(parent), FOwner(owner), FPool(pool), FRead(read) {}

    void ListStoredChildren(std::vector<IStoredObject*>& list) override;
    IStoredObject& ReadChild(const std::string& className, const std::string& objectName) override;

protected:
    TMenuItem* FParent;
    // This component owns items created while reading.
    TComponent* FOwner;
    TItemPool* FPool;
    // Every component touched by a read is listed here, so its flags can be cleared and Loaded
    // called.
    std::vector<TComponent*>* FRead;
    // The wrappers handed to the stream code live here for as long as this node does.
    std::vector<std::unique_ptr<TStoredItem>> FChildren;
};

class TStoredItem : public TStoredNode {
public:
    TStoredItem(TMenuItem2000* item, TComponent* owner, TItemPool* pool, std::vector<TComponent*>* read)
        : TStoredNode(item, owner, pool, read), FItem(item) {}
    std::string StoredClassName() override { return "TMenuItem2000"; }
    std::string StoredObjectName() override { return FItem->Name; }

    // In this table, the third lambda, where one is given, tells the writer whether to store the
    // property at all.
    void ListStoredProperties(std::vector<TStoredProperty>& list) override
    {
        TMenuItem2000* i = FItem;
        list.push_back(StringProperty("Caption", [i] { return i->Caption; }, [i](const std::string& v) { i->SetCaption(v); }));
        list.push_back(BoolProperty("Checked", [i] { return i->Checked; }, [i](bool v) { i->SetChecked(v); }));
        list.push_back(BoolProperty("Enabled", [i] { return i->Enabled; }, [i](bool v) { i->SetEnabled(v); }));
        list.push_back(BoolProperty("Visible", [i] { return i->Visible; }, [i](bool v) { i->SetVisible(v); }));
        list.push_back(BoolProperty("RadioItem", [i] { return i->RadioItem; }, [i](bool v) { i->RadioItem = v; }));
        list.push_back(BoolProperty("AutoCheck", [i] { return i->AutoCheck; }, [i](bool v) { i->AutoCheck = v; }));
        list.push_back(BoolProperty("Default", [i] { return i->Default; }, [i](bool v) { i->Default = v; }));
        list.push_back(IntProperty("GroupIndex", [i] { return i->GroupIndex; }, [i](int64_t v) { i->GroupIndex = static_cast<int>(v); }));
        list.push_back(IntProperty("ImageIndex", [i] { return i->ImageIndex; }, [i](int64_t v) { i->SetImageIndex(static_cast<int>(v)); }));
        list.push_back(BinaryProperty("Bitmap", [i] { return BitmapData(i->GetBitmap()); },
                                      [i](const std::string& v) { ReadBitmapData(*i, v); },
                                      [i] { return i->IsBitmapStored(); }));
        list.push_back(IntProperty("NumGlyphs", [i] { return i->NumGlyphs; },
                                   [i](int64_t v) { i->NumGlyphs = static_cast<int>(v); },
                                   [i] { return i->NumGlyphs != 1; }));
        list.push_back(IntProperty("HelpContext", [i] { return i->HelpContext; }, [i](int64_t v) { i->HelpContext = static_cast<int>(v); }));
        // Tag and LastTimeUsed are written as signed 32-bit values. A Tag wider than 32 bits loses
        // its upper bits, while a LastTimeUsed above 2147483647 is written negative and reads back
        // as the same unsigned value.
        list.push_back(IntProperty("Tag", [i] { return static_cast<int64_t>(static_cast<int32_t>(i->Tag)); },
                                   [i](int64_t v) { i->Tag = static_cast<intptr_t>(v); }));
        list.push_back(StringProperty("Hint", [i] { return i->StoredHint(); }, [i](const std::string& v) {
            i->Hint = v;
            i->Changed(4);
        }, [i] { return i->HintStored(); }));
        // A shortcut held as a key is written as its text; otherwise the text the item keeps for
        // it is written.
        list.push_back(StringProperty("ShortCut", [i] {
            return i->ShortCut != 0 ? ShortCutToText(i->ShortCut) : i->StoredShortCutText();
        }, [i](const std::string& v) { i->SetShortCut(v); }, [i] { return i->ShortCutStored(); }));
        list.push_back(BoolProperty("Hidden", [i] { return i->GetHidden(); }, [i](bool v) { i->SetHidden(v); }));
        list.push_back(BoolProperty("Demotable", [i] { return i->Demotable; }, [i](bool v) { i->Demotable = v; }));
        list.push_back(IntProperty("LastTimeUsed", [i] { return static_cast<int64_t>(static_cast<int32_t>(i->LastTimeUsed)); },
                                   [i](int64_t v) { i->LastTimeUsed = static_cast<uint32_t>(v); }));
    }

private:
    TMenuItem2000* FItem;
};

void TStoredNode::ListStoredChildren(std::vector<IStoredObject*>& list)
{
    // The list is rebuilt on each listing so the wrappers match the current children; only
    // TMenuItem2000 children are listed.
    FChildren.clear();
    for (int k = 0; k < FParent->Count(); ++k)
        if (auto* child = dynamic_cast<TMenuItem2000*>(FParent->Items(k))) {
            FChildren.push_back(std::make_unique<TStoredItem>(child, FOwner, FPool, FRead));
            list.push_back(FChildren.back().get());
        }
}

// A child named in the layout is reused from the pool by name or else created, then flagged as
// loading and reading, recorded and appended, so children end up in layout order.
IStoredObject& TStoredNode::ReadChild(const std::string& className, const std::string& objectName)
{
    if (className != "TMenuItem2000")
        throw EReadError("Class " + className + " not found");
    TMenuItem2000* item = FPool->Take(objectName);
    if (!item) {
        item = NewComponent<TMenuItem2000>(FOwner);
        item->Name = objectName;
    }
    // These flags stay set until ReadBinaryInto clears them after the whole tree is read.
    item->SetState(TComponent::csLoading | TComponent::csReading, true);
    FRead->push_back(item);
    FParent->Add(item);
    FChildren.push_back(std::make_unique<TStoredItem>(item, FOwner, FPool, FRead));
    return *FChildren.back();
}

class TStoredMenu : public TStoredNode {
public:
    // New items are owned by the menu's owner, or by the menu itself when it has none.
    TStoredMenu(TCustomPopupMenu2000& menu, TItemPool* pool, std::vector<TComponent*>* read)
        : TStoredNode(menu.Items(), menu.Owner() ? menu.Owner() : &menu, pool, read), FMenu(menu) {}
    std::string StoredClassName() override { return "TPopupMenu2000"; }
    std::string StoredObjectName() override { return FMenu.Name; }
    void ListStoredProperties(std::vector<TStoredProperty>& list) override
    {
        // The menu itself stores only its options object; its items come through the child list.
        list.push_back(ObjectProperty("Options", [this] { return static_cast<IStoredProperties*>(&FMenu.RawOptions()); }));
    }

private:
    TCustomPopupMenu2000& FMenu;
};

// Writing only lists children, so no pool or read list is needed. csWriting is cleared on both the
// normal and the throwing path.
std::vector<uint8_t> BinaryOf(TCustomPopupMenu2000& menu)
{
    TStoredMenu root(menu, nullptr, nullptr);
    TMemoryStream stream;
    menu.SetState(TComponent::csWriting, true);
    try {
        WriteObjectTree(stream, root);
    } catch (...) {
        menu.SetState(TComponent::csWriting, false);
        throw;
    }
    menu.SetState(TComponent::csWriting, false);
    return stream.Bytes();
}

// Reads a binary layout into the menu: the items named in it are kept, the others freed.
void ReadBinaryInto(TCustomPopupMenu2000& menu, const std::vector<uint8_t>& bytes)
{
    // The menu is the first entry, so its flags are cleared together with the items'.
    std::vector<TComponent*> read{&menu};
    {
        // This scope ends before Loaded runs, so items the layout did not name are freed first; on
        // a throw they are freed during unwinding.
        TItemPool pool(menu.Items());
        TStoredMenu root(menu, &pool, &read);
        menu.SetState(TComponent::csLoading | TComponent::csReading, true);
        try {
            ReadObjectTree(bytes.data(), bytes.size(), root);
        } catch (...) {
            // On failure, both flags come off every component read so far before the error is
            // passed on.
            for (TComponent* c : read)
                c->SetState(TComponent::csLoading | TComponent::csReading, false);
            throw;
        }
    }
    // csReading comes off every component before any Loaded call. Only the items get Loaded here,
    // and the menu's csLoading is cleared last.
    for (TComponent* c : read)
        c->SetState(TComponent::csReading, false);
    for (TComponent* c : read)
        if (c != &menu)
            c->Loaded();
    menu.SetState(TComponent::csLoading, false);
}

// The property table of a real object with setters that change nothing.
class TDryProperties : public IStoredProperties {
public:
    explicit TDryProperties(IStoredProperties& real) : FReal(real) {}
    void ListStoredProperties(std::vector<TStoredProperty>& list) override
    {
        std::vector<TStoredProperty> real;
        FReal.ListStoredProperties(real);
        // The setters become no-ops and the getters stay; object properties are wrapped again, so
        // nested parts are read dry too.
        for (TStoredProperty& p : real) {
            p.SetOrd = [](int64_t) {};
            p.SetText = [](const std::string&) {};
            if (p.Kind == TPropKind::Object)
                p.ObjectOf = [this, get = p.ObjectOf]() -> IStoredProperties* {
                    IStoredProperties* part = get ? get() : nullptr;
                    if (!part)
                        return nullptr;
                    // Each nested wrapper is kept in FParts so the pointer returned to the reader
                    // outlives this call.
                    FParts.push_back(std::make_unique<TDryProperties>(*part));
                    return FParts.back().get();
                };
            list.push_back(std::move(p));
        }
    }

private:
    IStoredProperties& FReal;
    std::vector<std::unique_ptr<TDryProperties>> FParts;
};

// Reads a layout against the menu's and an item's tables without changing anything, so that a
// damaged layout is refused before the menu is touched.
class TDryObject : public IStoredObject {
public:
    TDryObject(IStoredProperties& table, IStoredProperties& itemTable) : FProperties(table), FItemTable(itemTable) {}
    std::string StoredClassName() override { return {}; }
    std::string StoredObjectName() override { return {}; }
    void ListStoredProperties(std::vector<TStoredProperty>& list) override { FProperties.ListStoredProperties(list); }
    void ListStoredChildren(std::vector<IStoredObject*>&) override {}
    // The class name is checked as in the real read; the object name is ignored because no item is
    // looked up.
    IStoredObject& ReadChild(const std::string& className, const std::string&) override
    {
        if (className != "TMenuItem2000")
            throw EReadError("Class " + className + " not found");
        FChildren.push_back(std::make_unique<TDryObject>(FItemTable, FItemTable));
        return *FChildren.back();
    }

private:
    TDryProperties FProperties;
    IStoredProperties& FItemTable;
    std::vector<std::unique_ptr<TDryObject>> FChildren;
};

void CheckLayout(TCustomPopupMenu2000& menu, const std::vector<uint8_t>& bytes)
{
    // The scratch item only supplies an item property table and is freed at the end. The real
    // nodes get no pool or read list because TDryObject makes its own children.
    std::unique_ptr<TMenuItem2000> scratch(NewComponent<TMenuItem2000>(nullptr));
    TStoredItem itemTable(scratch.get(), nullptr, nullptr, nullptr);
    TStoredMenu menuTable(menu, nullptr, nullptr);
    TDryObject root(menuTable, itemTable);
    // A layout the real read would reject by format or class throws here, before the menu changes.
    ReadObjectTree(bytes.data(), bytes.size(), root);
}

// Ends the update lock however the load ends.
struct TUpdateLock {
    TUpdateLock() { BeginMenuUpdate(); }
    ~TUpdateLock() { EndMenuUpdate(); }
    TUpdateLock(const TUpdateLock&) = delete;
    TUpdateLock& operator=(const TUpdateLock&) = delete;
};

// Reads the layout; a damaged one raises the reader's error and changes nothing.
void ApplyLayout(TCustomPopupMenu2000& menu, const std::vector<uint8_t>& bytes)
{
    // The dry read comes first, so a damaged layout throws before the snapshot is taken or the
    // lock is held.
    CheckLayout(menu, bytes);
    // This binary snapshot of the current layout restores the menu if the real read fails part
    // way.
    const std::vector<uint8_t> before = BinaryOf(menu);
    {
        // Menu updates are held back for the whole read and any restore.
        const TUpdateLock lock;
        try {
            ReadBinaryInto(menu, bytes);
        } catch (...) {
            try {
                // The restore uses the same read, reusing by name whatever items the failed read
                // left.
                ReadBinaryInto(menu, before);
            } catch (...) {
                // The first error says what went wrong; the menu keeps what the second read left.
            }
            throw;
        }
    }
    // This runs after the lock ends, so the refresh sees the finished layout.
    menu.RefreshIfShowing();
}

// All menus share this key, minus its menu macro; each menu is a value named after it.
std::string RegistryKey()
{
    std::string key = MenuOrderKey();
    ReplaceFirst(key, "\\$(MENU)", "");
    return key;
}

}  // namespace

std::string MenuFileName(const TCustomPopupMenu2000& menu)
{
    std::string name = MenuOrderPattern();
    const uint8_t mode = MenuStorageMode();
    // Example: a pattern ending in \\Editor\\$(MENU), a menu named PopupMenu1 and mode 4 give
    // \\Editor\\PopupMenu1.xml. Modes 5 and up add no extension.
    ReplaceFirst(name, "$(MENU)", menu.Name + (mode < 5 ? Extensions[mode] : ""));
    return name;
}

// The menu is written as binary first and then converted; any form other than TextForm gives XML.
void WriteMenuToStream(TCustomPopupMenu2000& menu, TStream& stream, int form)
{
    TMemoryStream binary;
    const std::vector<uint8_t> bytes = BinaryOf(menu);
    binary.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    binary.SetPosition(0);
    if (form == TextForm)
        ObjectBinaryToText(binary, stream);
    else
        ObjectBinaryToXml(binary, stream);
}

// The same rule applies on reading: TextForm is parsed as text and anything else as XML, and the
// result goes through ApplyLayout.
void ReadMenuFromStream(TCustomPopupMenu2000& menu, TStream& stream, int form)
{
    TMemoryStream binary;
    if (form == TextForm)
        ObjectTextToBinary(stream, binary);
    else
        ObjectXmlToBinary(stream, binary);
    ApplyLayout(menu, binary.Bytes());
}

// A binary file carries a resource header with the menu's name and length before the bytes. The
// whole file is built in memory and saved atomically, and a failed save raises a file create
// error.
void WriteMenuToFile(TCustomPopupMenu2000& menu, const std::string& fileName, int form)
{
    TMemoryStream out;
    if (form == BinaryForm) {
        const std::vector<uint8_t> bytes = BinaryOf(menu);
        WriteResourceHeader(out, menu.Name, static_cast<uint32_t>(bytes.size()));
        out.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    } else {
        WriteMenuToStream(menu, out, form);
    }
    if (!SaveFileAtomically(fileName, out.Memory(), out.Bytes().size()))
        RaiseFileCreateError(fileName);
}

void ReadMenuFromFile(TCustomPopupMenu2000& menu, const std::string& fileName, int form)
{
    TMemoryStream in;
    in.LoadFromFile(fileName);
    // An empty file counts as no layout and changes nothing.
    if (in.Bytes().empty())
        return;
    if (form == BinaryForm) {
        // The header is skipped by its own length, and the rest is applied as binary.
        const size_t at = SkipResourceHeader(in.Memory(), in.Bytes().size());
        ApplyLayout(menu, std::vector<uint8_t>(in.Bytes().begin() + static_cast<std::ptrdiff_t>(at), in.Bytes().end()));
    } else {
        // Text and XML are parsed from the first byte.
        in.SetPosition(0);
        ReadMenuFromStream(menu, in, form);
    }
}

void WriteMenuToRegistry(TCustomPopupMenu2000& menu)
{
    // The menu's name is the registry value name, so an unnamed menu is never written; the call
    // also returns silently when the key cannot be opened.
    if (menu.Name.empty())
        return;
    TRegistry registry;
    if (!registry.OpenKey(RegistryKey(), true))
        return;
    TMemoryStream xml;
    WriteMenuToStream(menu, xml, XmlForm);
    registry.WriteString(menu.Name, std::string(xml.Bytes().begin(), xml.Bytes().end()));
}

void ReadMenuFromRegistry(TCustomPopupMenu2000& menu)
{
    if (menu.Name.empty())
        return;
    TRegistry registry;
    // The key is opened with create set; a missing value, or one that is not a string, leaves the
    // menu as it is.
    if (!registry.OpenKey(RegistryKey(), true) || registry.GetDataType(menu.Name) != rdString)
        return;
    const std::string xml = registry.ReadString(menu.Name);
    if (xml.empty())
        return;
    TMemoryStream stream;
    stream.WriteBuffer(xml.data(), static_cast<int64_t>(xml.size()));
    stream.SetPosition(0);
    ReadMenuFromStream(menu, stream, XmlForm);
}

// Only modes 1 to 4 load, and the lock holds menu updates for the whole load around ApplyLayout's
// own lock. Mode 2 reads binary, 3 text and 4 XML, and a missing file changes nothing.
void LoadMenuOrder(TCustomPopupMenu2000* menu)
{
    const uint8_t mode = MenuStorageMode();
    if (!menu || mode == 0 || mode > 4)
        return;
    TUpdateLock lock;
    if (mode == 1) {
        ReadMenuFromRegistry(*menu);
        return;
    }
    const std::string fileName = MenuFileName(*menu);
    if (FileExists(fileName))
        ReadMenuFromFile(*menu, fileName, mode - 1);
}

// Uses the same modes as loading. For files, the folder is created when missing (its last level
// only), and the save is skipped silently if that fails.
void SaveMenuOrder(TCustomPopupMenu2000* menu)
{
    const uint8_t mode = MenuStorageMode();
    if (!menu || mode == 0 || mode > 4)
        return;
    if (mode == 1) {
        WriteMenuToRegistry(*menu);
        return;
    }
    const std::string fileName = MenuFileName(*menu);
    const std::string folder = ExtractFileDir(fileName);
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    if ((attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) &&
        !CreateDirectoryA(folder.c_str(), nullptr))
        return;
    WriteMenuToFile(*menu, fileName, mode - 1);
}

// ---- Moving items ----

TMenuDragState& MenuDragState()
{
    // This is the one drag state that all the drag functions share.
    static TMenuDragState state;
    return state;
}

// Previous keeps the last non-null target, so clearing the target does not overwrite it.
void SetDropTarget(TMenuItem* item)
{
    TMenuDragState& s = MenuDragState();
    if (s.Target)
        s.Previous = s.Target;
    s.Target = item;
}

namespace {

void MoveDraggedItem(TMenuDragState& s)
{
    TMenuItem* dragged = s.Dragged;
    TMenuItem* target = s.Target;
    // The end of a level is a place in it too: a drop there goes to the level that showed the mark.
    const bool atEnd = !target && s.TargetCode == TMenuDragState::AppendTarget;
    if (target || atEnd) {
        // Walks up from the target, or from the new parent for a drop at a level's end; meeting
        // the dragged item means the drop lies inside its own subtree.
        for (TMenuItem* p = target ? target : s.NewParent; p; p = p->Parent())
            if (p == dragged)
                throw EMenuError("Cannot move menu item into it's own submenu");
        // The item changes parent only when a new parent is set and differs from its current one.
        if (s.NewParent && s.NewParent != dragged->Parent()) {
            if (dragged->Parent())
                dragged->Parent()->Remove(dragged);
            s.NewParent->Add(dragged);
        }
    }
    TMenuItem* parent = dragged->Parent();
    if (!parent)
        return;
    // With no target, the min below puts the item at the end of its parent; this also happens when
    // neither a target nor an end-of-level drop is given.
    int index = 0x7FFFFFFF;
    if (target) {
        index = target->MenuIndex();
        // Taking the item out first shifts the target up by one within the same parent.
        if (target->Parent() == parent && dragged->MenuIndex() < index)
            --index;
    }
    parent->Remove(dragged);
    // Example: with A, B, C, D, dragging A (index 0) onto C (index 2) lowers the index to 1, so A
    // goes back in before C, giving B, A, C, D.
    parent->Insert(std::min(index, parent->Count()), dragged);
    // Outside design, the moved item's menu is stored under the current mode.
    if (!dragged->Designing())
        StoreMenuItem(dragged);
}

}  // namespace

void MoveMenuItem(bool accept)
{
    TMenuDragState& s = MenuDragState();
    // The shared state is copied and reset before any handler runs, so a handler or an error sees
    // no drag in progress.
    const TMenuDragState drag = s;
    s = TMenuDragState();
    // The dragged item's own handler has the last word on the drop.
    if (auto* dragged = dynamic_cast<TMenuItem2000*>(drag.Dragged); dragged && dragged->OnEndDrag)
        dragged->OnEndDrag(dragged, accept);
    // Sends every menu bar that has a window a message and rebuilds the showing popup's items; it
    // runs after both a finished and a failed move.
    auto repaint = [accept] {
        for (int k = 0; k < MenuBarCount(); ++k)
            if (TMenuBar2000* bar = MenuBarAt(k); bar->HandleAllocated())
                SendMessageA(bar->HandleOrNull(), 0x514, 11, 0);
        if (TCustomPopupMenu2000* current = CurrentPopupMenu())
            if (IPopupMenuWindow* window = current->PopupForm()) {
                window->SetWindowOption(11, 0);
                if (!accept)
                    window->SetWindowOption(15, 1);
                window->RebuildItems();
            }
    };
    // A move needs an accepted drop, a dragged item, and either a target or a target code other
    // than NoTarget.
    if (accept && drag.Dragged && (drag.Target || drag.TargetCode != TMenuDragState::NoTarget)) {
        TMenuDragState moving = drag;
        try {
            MoveDraggedItem(moving);
        } catch (...) {
            // The menus are redrawn before the error is passed on, so a failed move ends the drag
            // on screen as well.
            repaint();
            throw;
        }
    }
    repaint();
}
