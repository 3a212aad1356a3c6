/*
 * Converts a component stream between its binary form and an XML text, in both directions.
 * ObjectBinaryToXml hands the input's rest to TXmlWriter, which walks each object recursively: the
 * prefix flags, class and name, then one element per property with its kind in a type attribute,
 * then the child objects until a zero byte. ObjectXmlToBinary goes the other way: TXmlReader
 * drives TMyParser over the text and writes the values through TMyWriter, whose byte buffer begins
 * with a signature. Strings are ANSI in the stream and escaped UTF-8 in the XML; long strings and
 * binary values are split into indented lines that the reader joins again. Both directions stop at
 * MaxStreamDepth levels of nesting.
 */
#include "MenuXmlCore.h"

#include "framework/ComponentStreamIO.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

// ---- Tokenizer ----

char TMyParser::NextToken()
{
    // When BeginToken finds nothing more, toEOF is both stored as the token and returned.
    if (!BeginToken())
        return FToken = toEOF;
    const char c = CharAt();
    // A quoted attribute value is read raw up to the next '"', so the token string holds no quotes
    // and a value cannot contain one.
    if (c == '"') {
        Advance();
        FTokenString = ReadRawUntil('"');
        return FToken = toString;
    }
    // Element names take '-', '.' and ':' as well, so a property tag such as "font-name" stays a
    // single symbol token.
    const auto isNameChar = [](char ch) { return IsSymbolChar(ch) || ch == '-' || ch == '.' || ch == ':'; };
    if (isNameChar(c))
        return SymbolToken(isNameChar);
    return CharToken();
}

// Reads an element's text raw up to the next '<' and sets the token to '<' as if it had been read.
// The parser's current character is then the one after it, which callers test for '/' to recognise
// a closing tag.
std::string TMyParser::TextUntilTag()
{
    std::string text = ReadRawUntil('<');
    FToken = '<';
    FTokenString = "<";
    return text;
}

bool TMyParser::NextWordIs(std::string_view word) const
{
    // Counts the word's characters from the current position without consuming them and compares
    // them case-insensitively; "objects" fails against "object" because the counted length must
    // match exactly.
    size_t i = 0;
    while (IsSymbolChar(CharAt(i)) || CharAt(i) == '-')
        ++i;
    return i == word.size() && SameText(FSource.substr(FPos, i), word);
}

void TMyParser::SkipConstruct()
{
    // Called at the character after '<': a comment "!--" is skipped to its "-->", and any other
    // construct such as "?xml ...?>" up to the first '>'. The following token is then read, so the
    // caller sees the next '<'.
    if (CharAt() == '!' && CharAt(1) == '-' && CharAt(2) == '-') {
        const size_t end = FSource.find("-->", FPos + 3);
        if (end == std::string::npos)
            Error("Unexpected end of file");
        Advance(end + 3 - FPos);
    } else {
        ReadRawUntil('>');
    }
    NextToken();
}

namespace {

const std::string CRLF = "\r\n";

// Two blanks per level, so level 3 gives six.
std::string Indent(int level) { return std::string(static_cast<size_t>(level) * 2, ' '); }

// ---- Text encodings ----

// Code points of an ANSI text.
std::vector<uint32_t> CodePoints(const std::string& ansi)
{
    // On a 16-bit wchar_t, surrogate pairs become one code point: 0xD83D 0xDE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600. A high surrogate without a low one after it is kept as its
    // own value.
    const WideString wide = AnsiToWide(ansi);
    std::vector<uint32_t> out;
    for (size_t i = 0; i < wide.size(); ++i) {
        uint32_t cp = static_cast<uint32_t>(wide[i]);
        if (sizeof(wchar_t) == 2 && cp >= 0xD800 && cp < 0xDC00 && i + 1 < wide.size()) {
            const auto low = static_cast<uint32_t>(wide[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        out.push_back(cp);
    }
    return out;
}

void AppendUtf8(std::string& out, uint32_t cp)
{
    // One to four bytes by range; 0xE9 becomes 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// UTF-8 to ANSI; a broken sequence becomes "?".
std::string Utf8ToAnsi(const std::string& utf8)
{
    WideString wide;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // The lead byte sets the continuation count: 0xF0-0xF7 three, 0xE0-0xEF two, 0xC0-0xDF
        // one. A lone continuation byte or 0xF8 and above is bad, and the mask 0x3F >> extra keeps
        // only the lead's payload bits (0x1F, 0x0F or 0x07).
        int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        bool bad = (c >= 0x80 && c < 0xC0) || c >= 0xF8;
        uint32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
        size_t j = i + 1;
        // Continuation bytes are taken only while they have the 10xxxxxx form. A short sequence
        // leaves extra above 0, and i then moves on to the first byte not taken, which is read
        // again as a lead.
        for (; extra > 0 && j < utf8.size() && (static_cast<unsigned char>(utf8[j]) & 0xC0) == 0x80; --extra, ++j)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[j]) & 0x3F);
        // A truncated sequence, a value beyond U+10FFFF or a surrogate value each become one '?'.
        if (extra > 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))
            bad = true;
        if (bad) {
            wide += L'?';
        } else if (sizeof(wchar_t) == 2 && cp >= 0x10000) {
            wide += static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
            wide += static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            wide += static_cast<wchar_t>(cp);
        }
        i = j;
    }
    return WideToAnsi(wide);
}

// "&" "<" ">" as entities, character 1 as "&#160;", other control characters by number.
std::string EscapedUtf8(const uint32_t* cps, size_t count)
{
    // Character 1 is written as "&#160;", and DecodeEntities maps "&#160;" back to character 1, so
    // the value comes back the same after a round trip.
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t cp = cps[i];
        if (cp == '&')
            out += "&amp;";
        else if (cp == '<')
            out += "&lt;";
        else if (cp == '>')
            out += "&gt;";
        else if (cp == 1)
            out += "&#160;";
        else if (cp < 32)
            out += "&#" + std::to_string(cp) + ";";
        else
            AppendUtf8(out, cp);
    }
    return out;
}

// One pass over the entities: "&amp;lt;" gives "&lt;".
std::string DecodeEntities(const std::string& text)
{
    // At each '&' the table is tried in order; "& amp;" with a blank is accepted as '&' too. Any
    // other entity stays literal text.
    static const struct {
        const char* Entity;
        char Char;
    } entities[] = {{"&#160;", '\1'}, {"&amp;", '&'}, {"& amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}};
    std::string out;
    for (size_t i = 0; i < text.size();) {
        bool done = false;
        if (text[i] == '&') {
            for (const auto& e : entities) {
                const size_t n = std::strlen(e.Entity);
                if (text.compare(i, n, e.Entity) == 0) {
                    out += e.Char;
                    i += n;
                    done = true;
                    break;
                }
            }
            // A numeric reference is decoded only with one or two digits, a ';' and a value below
            // 32, so "&#9;" gives a tab. "&#160;" was already matched by the table.
            if (!done && i + 3 < text.size() && text[i + 1] == '#') {
                size_t j = i + 2;
                int code = 0;
                while (j < text.size() && j < i + 4 && text[j] >= '0' && text[j] <= '9')
                    code = code * 10 + (text[j++] - '0');
                if (j > i + 2 && j < text.size() && text[j] == ';' && code < 32) {
                    out += static_cast<char>(code);
                    i = j + 1;
                    done = true;
                }
            }
        }
        if (!done)
            out += text[i++];
    }
    return out;
}

// A date value as "yyyy-mm-dd hh:nn:ss" (".zzz" when it has milliseconds); one outside the
// years 1 to 9999 is not a date.
std::string DateText(double value)
{
    if (!std::isfinite(value) || value < -693593.0 || value >= 2958466.0)
        throw EReadError("Invalid property value");
    // The whole days count from the base date either way; the fraction is the time of day.
    auto days = static_cast<int64_t>(std::trunc(value));
    // The fraction's absolute value is the time of day: -1.25 gives day -1 and 0.25 x 86400000 =
    // 21600000 ms, that is 1899-12-29 06:00:00.
    int64_t ms = std::llround(std::fabs(value - static_cast<double>(days)) * 86400000.0);
    // Rounding can reach a whole day, as with 0.9999999999; it is carried into the next day away
    // from zero.
    if (ms >= 86400000) {
        ms = 0;
        days += value < 0 ? -1 : 1;
    }
    // Days since 1899-12-30 to a civil date (days since 0000-03-01 in 400-year eras).
    const int64_t z = days + 693959 - 60;
    // Floors the division for a negative z, so dates before the era's start fall into the era
    // before it.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    std::string text = Format("%04d-%02d-%02d %02d:%02d:%02d", static_cast<int>(year), static_cast<int>(month),
                              static_cast<int>(day), static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60),
                              static_cast<int>(ms / 1000 % 60));
    // The milliseconds appear only when they are not zero.
    if (ms % 1000)
        text += Format(".%03d", static_cast<int>(ms % 1000));
    return text;
}

// ---- Binary to XML ----

class TXmlWriter {
public:
    // Holds references to the input and the output text, so neither may be destroyed while the
    // writer is in use.
    TXmlWriter(TStreamBytes& in, std::string& out) : FIn(in), FOut(out) {}

    // Writes one object: its element opens with the inherited, inline or object word and carries
    // name, type and, when flagged, position attributes. It always closes with "</object>", and
    // the reader passes a closing tag over without checking its name.
    void Object(int level)
    {
        if (level > MaxStreamDepth)
            throw EReadError("Invalid stream format");
        uint8_t flags = 0;
        int64_t position = -1;
        FIn.Prefix(flags, position);
        const std::string className = FIn.ShortString();
        const std::string objectName = FIn.ShortString();
        FOut += Indent(level) + "<" + ObjectWord(flags);
        if (!objectName.empty())
            FOut += " name=\"" + objectName + "\"";
        FOut += " type=\"" + className + "\"";
        if (flags & ffChildPos)
            FOut += " position=\"" + std::to_string(position) + "\"";
        FOut += ">" + CRLF;
        for (std::string name = FIn.ShortString(); !name.empty(); name = FIn.ShortString()) {
            // "Font.Name" becomes the tag "font-name"; the reader turns '-' back into '.' and
            // writes "font.name".
            std::string tag = LowerCase(StringReplaceAll(name, ".", "-"));
            std::string kind;
            // Depth 0 starts the count of nested lists within this property.
            const std::string body = Value(level + 1, objectName, name, kind, 0);
            FOut += Indent(level + 1) + "<" + tag + " type=\"" + kind + "\">" + body + "</" + tag + ">" + CRLF;
        }
        // Child objects follow the properties; the zero byte that ends the object is consumed at
        // the next line.
        while (FIn.Peek() != 0)
            Object(level + 1);
        FIn.U8();
        FOut += Indent(level) + "</object>" + CRLF;
    }

private:
    static const char* ObjectWord(uint8_t flags)
    {
        return (flags & ffInherited) ? "inherited" : (flags & ffInline) ? "inline" : "object";
    }

    // Lines one level deeper than the element, each on a line of its own, and the element's
    // indentation before its closing tag.
    static std::string Lines(const std::vector<std::string>& lines, int level)
    {
        // Without lines the body is empty, giving for example an empty set element.
        if (lines.empty())
            return {};
        std::string out;
        for (const auto& line : lines)
            out += CRLF + Indent(level + 1) + line;
        // Each line is indented one level deeper than the element, and the closing tag comes after
        // the element's own indentation; at level 2 that is six blanks per line and four before
        // the closing tag.
        return out + CRLF + Indent(level);
    }

    // Up to 64 code points stay on the element's line. Longer texts are cut every 64 code points,
    // never inside a UTF-8 sequence, so 130 code points make lines of 64, 64 and 2. The result
    // begins with a line break, which JoinedPieces looks for.
    static std::string StringBody(const std::string& ansi, int level)
    {
        const std::vector<uint32_t> cps = CodePoints(ansi);
        if (cps.size() <= 64)
            return EscapedUtf8(cps.data(), cps.size());
        std::vector<std::string> pieces;
        for (size_t at = 0; at < cps.size(); at += 64)
            pieces.push_back(EscapedUtf8(cps.data() + at, std::min<size_t>(64, cps.size() - at)));
        return Lines(pieces, level);
    }

    std::string Value(int level, const std::string& objectName, const std::string& propName, std::string& kind,
                      int depth)
    {
        if (depth > MaxStreamDepth)
            throw EReadError("Invalid stream format");
        // The value's type byte chooses the kind written to the type attribute and the body's
        // form.
        const uint8_t type = FIn.U8();
        switch (type) {
        case vaNull: kind = "identifier"; return "Null";
        case vaFalse: kind = "identifier"; return "False";
        case vaTrue: kind = "identifier"; return "True";
        case vaNil: kind = "identifier"; return "nil";
        case vaIdent: kind = "identifier"; return FIn.ShortString();
        case vaInt8: case vaInt16: case vaInt32: kind = "integer"; return std::to_string(FIn.Integer(type));
        // A date is the raw bits of an 8-byte double, read low half first.
        case vaDate: kind = "date"; return DateText(std::bit_cast<double>(U64()));
        case vaString: kind = "string"; return StringBody(FIn.ShortString(), level);
        case vaLString: kind = "string"; return StringBody(FIn.Text(FIn.U32()), level);
        case vaBinary: {
            kind = "binary";
            // Two hex digits per byte and 32 bytes per line. Fewer than 32 bytes stay on the
            // element's line (empty for zero bytes); exactly 32 already go through Lines.
            const uint32_t size = FIn.U32();
            const uint8_t* bytes = FIn.Take(size);
            std::vector<std::string> lines;
            for (uint32_t i = 0; i < size; ++i) {
                if (i % 32 == 0)
                    lines.emplace_back();
                lines.back() += IntToHex(bytes[i], 2);
            }
            if (size < 32)
                return lines.empty() ? std::string() : lines[0];
            return Lines(lines, level);
        }
        case vaSet: {
            kind = "set";
            std::vector<std::string> lines;
            // A set's names end with an empty name.
            for (std::string name = FIn.ShortString(); !name.empty(); name = FIn.ShortString())
                lines.push_back("<value>" + name + "</value>");
            return Lines(lines, level);
        }
        case vaList: {
            kind = "list";
            std::vector<std::string> lines;
            // Items are read until a vaNull byte, consumed after the loop; each item recurses with
            // depth + 1 and reports its own kind.
            while (FIn.Peek() != vaNull) {
                std::string itemKind;
                const std::string body = Value(level + 1, objectName, propName, itemKind, depth + 1);
                lines.push_back("<item type=\"" + itemKind + "\">" + body + "</item>");
            }
            FIn.U8();
            return Lines(lines, level);
        }
        // Any other type byte stops the conversion with an error that names the object, the
        // property and the byte.
        default:
            throw EReadError(Format("Error reading %s%s%s: %s", objectName.c_str(), ".", propName.c_str(),
                                    std::to_string(type).c_str()));
        }
    }

    // Two 32-bit halves, low half first.
    uint64_t U64()
    {
        const uint64_t low = FIn.U32();
        return low | static_cast<uint64_t>(FIn.U32()) << 32;
    }

    TStreamBytes& FIn;
    std::string& FOut;
};

// ---- XML to binary ----

// The binary stream that the XML reader writes: the builder's values and floating-point numbers.
class TMyWriter : public TStreamBuilder {
public:
    // A number with an optional kind suffix: "c" currency, "d" date, "s" single, none extended.
    // Anything else, or a number out of its kind's range, is "Invalid property value".
    void Float(const std::string& text)
    {
        // The suffix may be upper or lower case: "1.5s" gives a single, "2d" a date, "3c" currency
        // and "4.25" extended. A leading '+' is skipped because from_chars does not accept it, and
        // the whole rest must parse.
        std::string number = Trim(text);
        char kind = 0;
        if (!number.empty() && std::strchr("cdsCDS", number.back())) {
            kind = static_cast<char>(number.back() | 0x20);
            number.pop_back();
        }
        double value = 0;
        const char* first = number.data();
        const char* last = first + number.size();
        if (first != last && *first == '+')
            ++first;
        const auto [end, error] = std::from_chars(first, last, value);
        if (first == last || error != std::errc() || end != last || !std::isfinite(value))
            throw EReadError("Invalid property value");
        switch (kind) {
        case 'c': {
            // Currency is the value times 10000, rounded to an integer: 1.23456c gives 12346.
            const double scaled = std::nearbyint(value * 10000.0);
            if (!(scaled >= -9223372036854775807.0 && scaled < 9223372036854775807.0))
                throw EReadError("Invalid property value");
            U8(vaCurrency);
            U64(static_cast<uint64_t>(static_cast<int64_t>(scaled)));
            break;
        }
        case 'd':
            U8(vaDate);
            // A date is the double's raw bits, just as TXmlWriter reads them.
            U64(std::bit_cast<uint64_t>(value));
            break;
        case 's': {
            // A value beyond float's range becomes infinite and is rejected.
            const auto single = static_cast<float>(value);
            if (!std::isfinite(single))
                throw EReadError("Invalid property value");
            U8(vaSingle);
            U32(std::bit_cast<uint32_t>(single));
            break;
        }
        default:
            U8(vaExtended);
            Extended(value);
        }
    }

private:
    // Low half first, matching TXmlWriter::U64.
    void U64(uint64_t v)
    {
        U32(static_cast<uint32_t>(v));
        U32(static_cast<uint32_t>(v >> 32));
    }
    // 80 bits: a 64-bit mantissa with its leading one, then the sign and a 15-bit exponent
    // biased by 16383.
    void Extended(double value)
    {
        // Zero keeps mantissa and exponent at 0. For 1.0, frexp gives 0.5 and e = 1, so the
        // mantissa is 0.5 x 2^64 = 0x8000000000000000 and the exponent is 16383.
        uint64_t mantissa = 0;
        unsigned exponent = 0;
        if (value != 0) {
            int e = 0;
            const double m = std::frexp(std::fabs(value), &e);  // in [0.5, 1)
            mantissa = static_cast<uint64_t>(std::ldexp(m, 64));
            exponent = static_cast<unsigned>(e - 1 + 16383);
        }
        U64(mantissa);
        // The sign sits above the exponent, and the two bytes follow the mantissa low byte first.
        const unsigned top = exponent | (std::signbit(value) ? 0x8000u : 0u);
        U8(static_cast<uint8_t>(top));
        U8(static_cast<uint8_t>(top >> 8));
    }
};

class TXmlReader {
public:
    // The parser holds its own copy of the source text.
    TXmlReader(std::string source, TMyWriter& out) : FParser(std::move(source)), FOut(out) {}

    // Before the root object it skips each leading "<?...?>" or "<!...>" construct, such as the
    // declaration and the comment that ObjectBinaryToXml writes.
    void Document()
    {
        FParser.NextToken();
        while (FParser.Token() == '<' && (PeekChar() == '?' || PeekChar() == '!'))
            FParser.SkipConstruct();
        Object(0);
    }

private:
    char PeekChar() const { return FParser.CurrentChar(); }

    bool AtObjectStart() const
    {
        return FParser.NextWordIs("object") || FParser.NextWordIs("inherited") || FParser.NextWordIs("inline");
    }

    // Attributes are read in any order and unknown ones are ignored. A position must fit in 32
    // bits, and it also sets ffChildPos.
    void Object(int level)
    {
        if (level > MaxStreamDepth)
            FParser.Error("Nesting too deep");
        FParser.CheckToken('<');
        FParser.NextToken();
        uint8_t flags = 0;
        if (FParser.TokenSymbolIs("inherited"))
            flags = ffInherited;
        else if (FParser.TokenSymbolIs("inline"))
            flags = ffInline;
        else
            FParser.CheckTokenSymbol("object");
        std::string objectName, className;
        int64_t position = -1;
        for (FParser.NextToken(); FParser.Token() != '>'; FParser.NextToken()) {
            FParser.CheckToken(TParser::toSymbol);
            const std::string attribute = FParser.TokenString();
            FParser.NextToken();
            FParser.CheckToken('=');
            FParser.NextToken();
            FParser.CheckToken(TParser::toString);
            if (SameText(attribute, "name")) {
                objectName = FParser.TokenString();
            } else if (SameText(attribute, "type")) {
                className = FParser.TokenString();
            } else if (SameText(attribute, "position")) {
                if (!TryStrToInt64(FParser.TokenString(), position) || position < INT32_MIN || position > INT32_MAX)
                    FParser.Error("Invalid integer value '" + FParser.TokenString() + "'");
                flags |= ffChildPos;
            }
        }
        // The prefix, class and name go out in the same order TXmlWriter reads them.
        FOut.Prefix(flags, position);
        FOut.ShortString(className);
        FOut.ShortString(objectName);
        // Elements that do not start with object, inherited or inline are properties. Once the
        // first child object is seen, only objects are accepted, so properties must come before
        // the children. Each of the two lists ends with a zero byte.
        FParser.NextToken();
        while (FParser.Token() == '<' && PeekChar() != '/' && !AtObjectStart())
            Property(level + 1);
        FOut.U8(0);
        while (FParser.Token() == '<' && PeekChar() != '/')
            Object(level + 1);
        FOut.U8(0);
        CloseTag();
    }

    // At a "<" token: the closing tag is passed over up to its ">".
    void CloseTag()
    {
        // The closing tag's name is not checked: everything up to '>' is skipped, and the next
        // token is read.
        FParser.CheckToken('<');
        if (PeekChar() != '/')
            FParser.Error("'/' expected");
        FParser.ReadRawUntil('>');
        FParser.NextToken();
    }

    // After the name: type="kind" and ">".
    std::string KindAttribute()
    {
        // Only a single type attribute is accepted, followed directly by '>'.
        FParser.NextToken();
        FParser.CheckTokenSymbol("type");
        FParser.NextToken();
        FParser.CheckToken('=');
        FParser.NextToken();
        FParser.CheckToken(TParser::toString);
        std::string kind = FParser.TokenString();
        FParser.NextToken();
        FParser.CheckToken('>');
        return kind;
    }

    void Property(int level)
    {
        FParser.NextToken();
        FParser.CheckToken(TParser::toSymbol);
        // A '-' in the tag becomes '.' again, undoing TXmlWriter's mapping.
        FOut.ShortString(StringReplaceAll(FParser.TokenString(), "-", "."));
        const std::string kind = KindAttribute();
        Value(kind, level, 0);
        CloseTag();
    }

    // The value after the ">" of its element; ends at the "<" of the closing tag.
    void Value(const std::string& kind, int level, int depth)
    {
        if (depth > MaxStreamDepth)
            FParser.Error("Nesting too deep");
        // Kinds are compared case-insensitively. Each branch leaves the '<' of the closing tag as
        // the token, which is checked at the end.
        if (SameText(kind, "string")) {
            // The pieces are joined first, then the entities decoded, then the UTF-8 text is
            // converted to ANSI.
            FOut.String(Utf8ToAnsi(DecodeEntities(JoinedPieces(FParser.TextUntilTag(), level))));
        } else if (SameText(kind, "identifier")) {
            const std::string word = Trim(FParser.TextUntilTag());
            if (word.empty())
                throw EReadError("Invalid property value");
            FOut.Identifier(word);
        } else if (SameText(kind, "integer")) {
            int64_t value = 0;
            if (!TryStrToInt64(Trim(FParser.TextUntilTag()), value))
                throw EReadError("Invalid property value");
            FOut.Integer(value);
        } else if (SameText(kind, "binary")) {
            Binary(FParser.TextUntilTag());
        } else if (SameText(kind, "set")) {
            FOut.U8(vaSet);
            // Each name sits in its own <value> element and only blanks may lie between them. The
            // loop ends at the property's closing tag, and an empty name ends the set.
            for (SkipToTag(); PeekChar() != '/';) {
                FParser.NextToken();
                FParser.CheckTokenSymbol("value");
                FParser.NextToken();
                FParser.CheckToken('>');
                const std::string name = Trim(FParser.TextUntilTag());
                if (name.empty())
                    throw EReadError("Invalid property value");
                FOut.ShortString(name);
                CloseTagInside();
            }
            FOut.ShortString("");
        } else if (SameText(kind, "list")) {
            FOut.U8(vaList);
            // Each <item> carries its own type attribute and is read one level deeper; vaNull ends
            // the list.
            for (SkipToTag(); PeekChar() != '/';) {
                FParser.NextToken();
                FParser.CheckTokenSymbol("item");
                Value(KindAttribute(), level + 1, depth + 1);
                CloseTagInside();
            }
            FOut.U8(vaNull);
        } else if (SameText(kind, "float")) {
            FOut.Float(FParser.TextUntilTag());
        } else {
            throw EReadError("Invalid property value");
        }
        FParser.CheckToken('<');
    }

    // A closing tag inside a value; the token before the next element is not read.
    void CloseTagInside()
    {
        // Unlike CloseTag, no token is read after the '>'; SkipToTag makes the next '<' the token
        // instead.
        FParser.CheckToken('<');
        if (PeekChar() != '/')
            FParser.Error("'/' expected");
        FParser.ReadRawUntil('>');
        SkipToTag();
    }

    // Blanks up to the next "<", which becomes the token.
    void SkipToTag()
    {
        // Anything other than blanks between elements is an invalid value.
        if (!Trim(FParser.TextUntilTag()).empty())
            throw EReadError("Invalid property value");
    }

    // A text on one line is itself; a text in pieces (it starts with a line break) joins its
    // lines, each without the indentation of its level, and without the last line's blanks.
    static std::string JoinedPieces(const std::string& raw, int level)
    {
        // A text that does not start with a line break is kept as it is. Otherwise, with the
        // object at level 0, "\r\n    abc\r\n    def\r\n  " loses up to four blanks per line and
        // its blank last line, giving "abcdef".
        if (raw.empty() || (raw[0] != '\r' && raw[0] != '\n'))
            return raw;
        const size_t indent = static_cast<size_t>(level + 1) * 2;
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t lf; (lf = raw.find('\n', start)) != std::string::npos; start = lf + 1)
            lines.push_back(raw.substr(start, lf - start));
        const std::string last = raw.substr(start);
        std::string out;
        for (size_t i = 1; i < lines.size(); ++i) {
            std::string line = lines[i];
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            size_t blanks = 0;
            while (blanks < indent && blanks < line.size() && line[blanks] == ' ')
                ++blanks;
            out += line.substr(blanks);
        }
        if (!Trim(last).empty())
            out += TrimLeft(last);
        return out;
    }

    // Hex text that HexPairsToBytes rejects stops the conversion with "Invalid binary value".
    void Binary(const std::string& text)
    {
        std::string bytes;
        if (!HexPairsToBytes(text, bytes))
            throw EReadError("Invalid binary value");
        FOut.Binary(bytes);
    }

    TMyParser FParser;
    TMyWriter& FOut;
};

}  // namespace

void ObjectBinaryToXml(TStream& input, TStream& output)
{
    TSignedStreamRest rest(input);
    // The XML declaration and the comment come first; TXmlReader::Document skips both again.
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + CRLF + "<!-- Menu layout -->" + CRLF;
    TXmlWriter(rest.In(), out).Object(0);
    output.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
}

void ObjectXmlToBinary(TStream& input, TStream& output)
{
    // The whole rest of the input is taken as the XML text; each string value is converted from
    // UTF-8 to ANSI on its own.
    const std::vector<uint8_t> bytes = ReadRest(input);
    TMyWriter out;
    // The signature is written before any object, so it starts the output.
    out.Signature();
    TXmlReader(std::string(bytes.begin(), bytes.end()), out).Document();
    output.WriteBuffer(out.Bytes.data(), static_cast<int64_t>(out.Bytes.size()));
}
