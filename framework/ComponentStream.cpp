/*
 * Reads and writes the binary component stream over property tables that objects fill through
 * IStoredProperties, and builds those table rows from getter and setter pairs. Writing walks the
 * table, flattens Object properties into dotted names and picks the shortest value type for each
 * value. Reading looks each dotted name up through a per-read cache of tables and turns the
 * value-type byte into a setter call, throwing EReadError on anything unexpected.
 * ReadComponentStream and WriteComponentStream handle a flat object and set a TComponent's state
 * around the work, while ReadObjectTree and WriteObjectTree recurse through children under a depth
 * limit.
 */
#include "ComponentStream.h"
#include "ComponentStreamIO.h"

#include "ColorNames.h"
#include "SysUtils.h"

#include <deque>

namespace {

// Bounds SkipValue's recursion on nested lists, so deeply nested vaList bytes raise EReadError
// instead of recursing without limit.
constexpr int MaxListDepth = 32;

[[noreturn]] void InvalidValue() { throw EReadError("Invalid property value"); }

// Bytes of a stream being read; every read is checked against what is left.
using TByteCursor = TStreamBytes;

// Each width is sign-extended: the vaInt16 bytes 0xFF 0xFF read as -1, not 65535.
int64_t ReadInteger(TByteCursor& in, uint8_t type)
{
    switch (type) {
    case vaInt8: return static_cast<int8_t>(in.U8());
    case vaInt16: return static_cast<int16_t>(in.U16());
    case vaInt32: return static_cast<int32_t>(in.U32());
    default: InvalidValue();
    }
}

// Steps over a value of any type without using it. Numbers and floats have fixed widths, strings
// and binary have a length prefix, sets run up to an empty name and lists run up to vaNull.
void SkipValue(TByteCursor& in, uint8_t type, int depth)
{
    switch (type) {
    case vaNull: case vaFalse: case vaTrue: case vaNil: return;
    case vaInt8: in.Take(1); return;
    case vaInt16: in.Take(2); return;
    case vaInt32: case vaSingle: in.Take(4); return;
    case vaCurrency: case vaDate: in.Take(8); return;
    case vaExtended: in.Take(10); return;
    case vaString: case vaIdent: in.ShortString(); return;
    case vaLString: case vaBinary: in.Take(in.U32()); return;
    case vaSet:
        // A set ends at its first empty name.
        while (!in.ShortString().empty()) {}
        return;
    case vaList:
        // depth counts the enclosing lists, so a list met at depth 32 (the 33rd nested level)
        // raises.
        if (depth >= MaxListDepth)
            InvalidValue();
        for (uint8_t t = in.U8(); t != vaNull; t = in.U8())
            SkipValue(in, t, depth + 1);
        return;
    default: InvalidValue();
    }
}

// A case-insensitive search where the first match wins; returns -1 when the name is absent.
int NameIndex(const std::vector<std::string>& names, const std::string& name)
{
    for (size_t i = 0; i < names.size(); ++i)
        if (SameText(names[i], name))
            return static_cast<int>(i);
    return -1;
}

// Reads the value-type byte, checks it against the property's kind and hands the converted value
// to the setter. A type that does not fit the kind raises EReadError before any setter runs.
void ReadValue(TByteCursor& in, const TStoredProperty& prop)
{
    const uint8_t type = in.U8();
    switch (prop.Kind) {
    case TPropKind::Integer:
        // Any of the three integer widths is accepted, whatever width the writer chose.
        prop.SetOrd(ReadInteger(in, type));
        return;
    case TPropKind::Boolean:
        if (type != vaFalse && type != vaTrue)
            InvalidValue();
        prop.SetOrd(type == vaTrue);
        return;
    case TPropKind::Enum: {
        if (type != vaIdent)
            InvalidValue();
        // The ordinal is the name's position in Names. For example, Names {"Left","Right"} with
        // the identifier "right" gives 1, since the match ignores case.
        const int index = NameIndex(prop.Names, in.ShortString());
        if (index < 0)
            InvalidValue();
        prop.SetOrd(index);
        return;
    }
    case TPropKind::Set: {
        if (type != vaSet)
            InvalidValue();
        int64_t bits = 0;
        for (std::string name = in.ShortString(); !name.empty(); name = in.ShortString()) {
            const int index = NameIndex(prop.Names, name);
            if (index < 0)
                InvalidValue();
            // Each name sets the bit of its index; for example, the names at indices 0 and 2 give
            // bits = 5.
            bits |= int64_t(1) << index;
        }
        prop.SetOrd(bits);
        return;
    }
    case TPropKind::String:
        if (type == vaString)
            prop.SetText(in.ShortString());
        else if (type == vaLString)
            prop.SetText(in.Text(in.U32()));
        else
            InvalidValue();
        return;
    case TPropKind::Binary:
        if (type != vaBinary)
            InvalidValue();
        // Binary data travels in a std::string holding the raw bytes.
        prop.SetText(in.Text(in.U32()));
        return;
    case TPropKind::Color: {
        if (type == vaIdent) {
            // An identifier must be a known colour name; otherwise the value is an integer of any
            // width, stored as a 32-bit value.
            TColor color = 0;
            if (!IdentToColor(in.ShortString(), color))
                InvalidValue();
            prop.SetOrd(color);
        } else {
            prop.SetOrd(static_cast<int32_t>(ReadInteger(in, type)));
        }
        return;
    }
    case TPropKind::Reference:
        // References are read only to keep the cursor in step, and their value is discarded.
        SkipValue(in, type, 0);
        return;
    case TPropKind::Object:
        // FindProperty returns an Object property only as the last part of a name, and such a name
        // cannot take a value.
        InvalidValue();
    }
}

// Tables of the objects met while reading, each listed once.
class TTableCache {
public:
    // Returns the cached table of an object, asking the object to list its properties only the
    // first time. Lookup is a linear search by pointer.
    const std::vector<TStoredProperty>& Of(IStoredProperties* object)
    {
        for (auto& [o, table] : FTables)
            if (o == object)
                return table;
        FTables.emplace_back(object, std::vector<TStoredProperty>());
        object->ListStoredProperties(FTables.back().second);
        return FTables.back().second;
    }

private:
    // A deque keeps earlier tables in place when more are added, so the references Of returns, and
    // pointers into them, stay valid for the whole read.
    std::deque<std::pair<IStoredProperties*, std::vector<TStoredProperty>>> FTables;  // stable references
};

// The property a dotted name leads to.
const TStoredProperty& FindProperty(IStoredProperties& root, const std::string& dotted, TTableCache& tables)
{
    // Walks the dotted name part by part. Each part before a dot must be an Object property whose
    // ObjectOf gives the next object, and the last part's property is returned. For example,
    // "Colors.Border" finds Colors in root, then Border in the object that Colors yields.
    IStoredProperties* object = &root;
    size_t start = 0;
    while (true) {
        const size_t dot = dotted.find('.', start);
        const std::string part = dotted.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        const TStoredProperty* found = nullptr;
        // There is no break, so when names repeat the last case-insensitive match in the table
        // wins.
        for (const auto& p : tables.Of(object))
            if (SameText(p.Name, part))
                found = &p;
        if (!found || (dot != std::string::npos && found->Kind != TPropKind::Object))
            throw EReadError("Property " + part + " does not exist");
        if (dot == std::string::npos)
            return *found;
        object = found->ObjectOf();
        if (!object)
            throw EReadError("Property " + part + " does not exist");
        start = dot + 1;
    }
}

// Writes a length byte and then the bytes; text longer than 255 bytes is cut to its first 255.
void WriteShortString(TStream& out, const std::string& text)
{
    const auto length = static_cast<uint8_t>(text.size() > 255 ? 255 : text.size());
    out.WriteValue(length);
    out.WriteBuffer(text.data(), length);
}

void WriteInteger(TStream& out, int64_t value)
{
    // Chooses the narrowest type: 100 fits vaInt8, 200 needs vaInt16 and 40000 needs vaInt32.
    // Values beyond 32 bits keep only their low 32 bits through the cast.
    if (value >= INT8_MIN && value <= INT8_MAX) {
        out.WriteValue(uint8_t(vaInt8));
        out.WriteValue(static_cast<int8_t>(value));
    } else if (value >= INT16_MIN && value <= INT16_MAX) {
        out.WriteValue(uint8_t(vaInt16));
        out.WriteValue(static_cast<int16_t>(value));
    } else {
        out.WriteValue(uint8_t(vaInt32));
        out.WriteValue(static_cast<int32_t>(value));
    }
}

// Writes the type byte, a 32-bit length, then the bytes.
void WriteLong(TStream& out, TValueType type, const std::string& bytes)
{
    out.WriteValue(uint8_t(type));
    out.WriteValue(static_cast<uint32_t>(bytes.size()));
    out.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

// Writes each stored property as its name (prefix plus name) followed by its value. References,
// and properties whose Stored returns false, are left out. An Object property's parts are written
// in its place with "Name." added to the prefix, so they read back through FindProperty.
void WriteProperties(TStream& out, IStoredProperties& object, const std::string& prefix)
{
    std::vector<TStoredProperty> list;
    object.ListStoredProperties(list);
    for (const auto& p : list) {
        if (p.Kind == TPropKind::Reference || (p.Stored && !p.Stored()))
            continue;
        if (p.Kind == TPropKind::Object) {
            if (IStoredProperties* part = p.ObjectOf())
                WriteProperties(out, *part, prefix + p.Name + ".");
            continue;
        }
        WriteShortString(out, prefix + p.Name);
        switch (p.Kind) {
        case TPropKind::Integer: WriteInteger(out, p.GetOrd()); break;
        case TPropKind::Boolean: out.WriteValue(uint8_t(p.GetOrd() ? vaTrue : vaFalse)); break;
        case TPropKind::Enum:
            out.WriteValue(uint8_t(vaIdent));
            // at() throws std::out_of_range when the ordinal is not an index of Names.
            WriteShortString(out, p.Names.at(static_cast<size_t>(p.GetOrd())));
            break;
        case TPropKind::Set: {
            out.WriteValue(uint8_t(vaSet));
            const int64_t bits = p.GetOrd();
            // Writes the names of the set bits in index order, then the empty name that ends the
            // set; bits beyond Names are not written.
            for (size_t i = 0; i < p.Names.size(); ++i)
                if (bits & (int64_t(1) << i))
                    WriteShortString(out, p.Names[i]);
            WriteShortString(out, "");
            break;
        }
        case TPropKind::String: {
            const std::string text = p.GetText();
            // Texts up to 255 bytes go as vaString and longer ones as vaLString with a 32-bit
            // length, so no string is cut here.
            if (text.size() <= 255) {
                out.WriteValue(uint8_t(vaString));
                WriteShortString(out, text);
            } else {
                WriteLong(out, vaLString, text);
            }
            break;
        }
        case TPropKind::Binary: WriteLong(out, vaBinary, p.GetText()); break;
        case TPropKind::Color: {
            const auto color = static_cast<TColor>(p.GetOrd());
            const std::string ident = ColorToIdent(color);
            // An empty identifier means the colour has no name, so it is written as an integer.
            if (ident.empty()) {
                WriteInteger(out, color);
            } else {
                out.WriteValue(uint8_t(vaIdent));
                WriteShortString(out, ident);
            }
            break;
        }
        case TPropKind::Object: case TPropKind::Reference: break;
        }
    }
}

// The common start of every row; the kind helpers below fill in the accessors.
TStoredProperty Row(std::string name, TPropKind kind, std::function<bool()> stored)
{
    TStoredProperty p;
    p.Name = std::move(name);
    p.Kind = kind;
    p.Stored = std::move(stored);
    return p;
}

}  // namespace

TStoredProperty IntProperty(std::string name, std::function<int64_t()> get, std::function<void(int64_t)> set,
                            std::function<bool()> stored)
{
    auto p = Row(std::move(name), TPropKind::Integer, std::move(stored));
    p.GetOrd = std::move(get);
    p.SetOrd = std::move(set);
    return p;
}

TStoredProperty BoolProperty(std::string name, std::function<bool()> get, std::function<void(bool)> set,
                             std::function<bool()> stored)
{
    auto p = Row(std::move(name), TPropKind::Boolean, std::move(stored));
    // Booleans travel as the ordinals 0 and 1, and any nonzero ordinal sets true.
    p.GetOrd = [get = std::move(get)] { return int64_t(get()); };
    p.SetOrd = [set = std::move(set)](int64_t v) { set(v != 0); };
    return p;
}

TStoredProperty EnumProperty(std::string name, std::vector<std::string> names, std::function<int64_t()> get,
                             std::function<void(int64_t)> set, std::function<bool()> stored)
{
    // Enum, Set and Color reuse IntProperty's ordinal accessors and change only the kind.
    auto p = IntProperty(std::move(name), std::move(get), std::move(set), std::move(stored));
    p.Kind = TPropKind::Enum;
    p.Names = std::move(names);
    return p;
}

TStoredProperty SetProperty(std::string name, std::vector<std::string> names, std::function<int64_t()> get,
                            std::function<void(int64_t)> set, std::function<bool()> stored)
{
    auto p = EnumProperty(std::move(name), std::move(names), std::move(get), std::move(set), std::move(stored));
    p.Kind = TPropKind::Set;
    return p;
}

TStoredProperty ColorProperty(std::string name, std::function<int64_t()> get, std::function<void(int64_t)> set,
                              std::function<bool()> stored)
{
    auto p = IntProperty(std::move(name), std::move(get), std::move(set), std::move(stored));
    p.Kind = TPropKind::Color;
    return p;
}

TStoredProperty StringProperty(std::string name, std::function<std::string()> get,
                               std::function<void(const std::string&)> set, std::function<bool()> stored)
{
    auto p = Row(std::move(name), TPropKind::String, std::move(stored));
    p.GetText = std::move(get);
    p.SetText = std::move(set);
    return p;
}

TStoredProperty BinaryProperty(std::string name, std::function<std::string()> get,
                               std::function<void(const std::string&)> set, std::function<bool()> stored)
{
    auto p = StringProperty(std::move(name), std::move(get), std::move(set), std::move(stored));
    p.Kind = TPropKind::Binary;
    return p;
}

TStoredProperty ObjectProperty(std::string name, std::function<IStoredProperties*()> get,
                               std::function<bool()> stored)
{
    auto p = Row(std::move(name), TPropKind::Object, std::move(stored));
    p.ObjectOf = std::move(get);
    return p;
}

// A reference has no accessors: readers skip its value and writers leave it out.
TStoredProperty ReferenceProperty(std::string name) { return Row(std::move(name), TPropKind::Reference, nullptr); }

void WriteComponentStream(TStream& stream, const std::string& className, const std::string& objectName,
                          IStoredProperties& root, TComponent* component)
{
    // csWriting is cleared on both the error path and the normal path, so a failed write does not
    // leave the component in the writing state.
    if (component)
        component->SetState(TComponent::csWriting, true);
    try {
        stream.WriteBuffer(StreamSignature, 4);
        WriteShortString(stream, className);
        WriteShortString(stream, objectName);
        WriteProperties(stream, root, "");
        stream.WriteValue(uint8_t(0));  // end of the properties
        stream.WriteValue(uint8_t(0));  // end of the (empty) child list
    } catch (...) {
        if (component)
            component->SetState(TComponent::csWriting, false);
        throw;
    }
    if (component)
        component->SetState(TComponent::csWriting, false);
}

void ReadComponentStream(const uint8_t* data, size_t size, IStoredProperties& root, TComponent* component)
{
    TByteCursor in(data, size);
    // The signature is checked before the component's state changes, so a bad signature leaves the
    // component untouched.
    in.Signature();
    if (component)
        component->SetState(TComponent::csLoading | TComponent::csReading, true);
    try {
        in.ShortString();  // class name
        in.ShortString();  // object name
        TTableCache tables;
        // Properties are read in stream order up to the empty name. An unknown name or a bad value
        // stops the read with EReadError, and properties read earlier stay set.
        for (std::string name = in.ShortString(); !name.empty(); name = in.ShortString())
            ReadValue(in, FindProperty(root, name, tables));
        if (in.U8() != 0)  // a skin has no children
            throw EReadError("Invalid stream format");
    } catch (...) {
        // On error both flags are cleared and Loaded is not called. On success only csReading is
        // cleared here, before Loaded runs.
        if (component)
            component->SetState(TComponent::csLoading | TComponent::csReading, false);
        throw;
    }
    if (component) {
        component->SetState(TComponent::csReading, false);
        component->Loaded();
    }
}

// Emits the fields in the header's layout order.
void WriteResourceHeader(TStream& stream, const std::string& name, uint32_t restSize)
{
    stream.WriteValue(uint8_t(0xFF));
    stream.WriteValue(uint16_t(10));
    const std::string upper = UpperCase(name);
    // size()+1 writes the NUL that terminates the name.
    stream.WriteBuffer(upper.c_str(), static_cast<int64_t>(upper.size() + 1));
    stream.WriteValue(uint16_t(0x1030));
    stream.WriteValue(restSize);
}

// Parses the same layout and returns how many bytes the header took. For example, the name "A"
// gives 1+2+2+2+4 = 11.
size_t SkipResourceHeader(const uint8_t* data, size_t size)
{
    TByteCursor in(data, size);
    if (in.U8() != 0xFF || in.U16() != 10)
        throw EReadError("Invalid stream format");
    // Skips the NUL-terminated name.
    while (in.U8() != 0) {}
    in.U16();  // memory flags
    const uint32_t rest = in.U32();
    // The declared size of the rest must fit in the bytes that remain.
    if (rest > in.Left())
        throw EReadError("Stream read error");
    return size - in.Left();
}

namespace {

// Bounds the nesting of children in both directions, so deeper trees raise EWriteError or
// EReadError; the root counts as depth 0.
constexpr int MaxTreeDepth = 64;

// Each object is written as its names, its properties and a 0, then its children recursively and a
// 0 ending the child list; ReadObject mirrors this.
void WriteObject(TStream& stream, IStoredObject& object, int depth)
{
    if (depth > MaxTreeDepth)
        throw EWriteError("Stream write error");
    WriteShortString(stream, object.StoredClassName());
    WriteShortString(stream, object.StoredObjectName());
    WriteProperties(stream, object, "");
    stream.WriteValue(uint8_t(0));
    std::vector<IStoredObject*> children;
    object.ListStoredChildren(children);
    for (IStoredObject* child : children)
        WriteObject(stream, *child, depth + 1);
    stream.WriteValue(uint8_t(0));
}

void PassPrefix(TByteCursor& in)
{
    // A prefix byte has its high four bits all set. Take(0) looks at the next byte without
    // consuming it, and an empty remainder means no prefix.
    if (in.Left() == 0 || (*in.Take(0) & 0xF0) != 0xF0)
        return;
    if (in.U8() & 0x02)  // a child position follows
        ReadInteger(in, in.U8());
}

// Reads properties up to the empty name, then child objects until a 0 byte, each into the object
// that ReadChild returns; the final U8 consumes that 0.
void ReadObject(TByteCursor& in, IStoredObject& object, int depth)
{
    if (depth > MaxTreeDepth)
        throw EReadError("Invalid stream format");
    TTableCache tables;
    for (std::string name = in.ShortString(); !name.empty(); name = in.ShortString())
        ReadValue(in, FindProperty(object, name, tables));
    while (true) {
        // Running out of bytes before the 0 that ends the child list is an error, not an end.
        if (in.Left() == 0)
            throw EReadError("Stream read error");
        // The 0 is only looked at here, so when the byte is not 0, PassPrefix and the names still
        // read it.
        if (*in.Take(0) == 0)
            break;
        PassPrefix(in);
        const std::string className = in.ShortString();
        const std::string objectName = in.ShortString();
        ReadObject(in, object.ReadChild(className, objectName), depth + 1);
    }
    in.U8();
}

}  // namespace

void WriteObjectTree(TStream& stream, IStoredObject& root)
{
    stream.WriteBuffer(StreamSignature, 4);
    WriteObject(stream, root, 0);
}

void ReadObjectTree(const uint8_t* data, size_t size, IStoredObject& root)
{
    TByteCursor in(data, size);
    in.Signature();
    // The root may carry a prefix too.
    PassPrefix(in);
    in.ShortString();  // class name
    in.ShortString();  // object name
    ReadObject(in, root, 0);
}
