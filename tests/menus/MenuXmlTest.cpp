/*
 * Tests the converters that turn a menu's binary object stream into XML and text and back again.
 * The helpers wrap the converter functions so that each test works on plain strings and byte
 * vectors. Item builds a minimal one-object binary stream for comparisons, and ElementText cuts
 * out an element's content. The tests check the exact XML layout, round trips through every form,
 * how float suffixes and entities are parsed, and the error messages. They also check that mutated
 * or deeply nested input ends in an exception rather than a crash.
 */
#include "menus/MenuXmlCore.h"
#include "tests/support/StreamSamples.h"

#include <gtest/gtest.h>

namespace {

// Binary stream in, XML text out. The converter function is handed to the shared test helper,
// which runs it on the bytes.
std::string ToXml(const std::vector<uint8_t>& binary) { return pvltest::ConvertedText(ObjectBinaryToXml, binary); }

// XML text in, binary stream out. The input's length is passed along with its data, so the text
// needs no terminator.
std::vector<uint8_t> FromXml(const std::string& xml) { return pvltest::Converted(ObjectXmlToBinary, xml.data(), xml.size()); }

// toText picks the direction: true converts binary to text and false converts text back to binary.
// Both sides travel as std::string, so binary bytes are carried as chars.
std::string FromText(const std::string& text, bool toText)
{
    return pvltest::ConvertedText(toText ? ObjectBinaryToText : ObjectTextToBinary, text);
}

// Builds a stream of one TMenuItem2000 named Item1. Every property it holds is a string, written
// in the given order, so the tests can compare whole streams byte for byte.
std::vector<uint8_t> Item(const std::vector<std::pair<std::string, std::string>>& strings)
{
    TStreamBuilder b;
    b.Raw("TPF0", 4);
    b.ShortString("TMenuItem2000");
    b.ShortString("Item1");
    for (const auto& [name, value] : strings) {
        b.ShortString(name);
        b.String(value);
    }
    // The first zero ends Item1's property list and the second ends its empty list of child
    // objects. WriterLines shows a child object placed between the two.
    b.U8(0);
    b.U8(0);
    return b.Bytes;
}

// The text between the element's ">" and its "</".
std::string ElementText(const std::string& xml, const std::string& tag)
{
    // Searches for "<tag " with a trailing blank, so only an element with at least one attribute
    // is found, as the writer's property elements carry type.
    const size_t open = xml.find("<" + tag + " ");
    const size_t start = xml.find('>', open) + 1;
    // The content runs up to the first matching closing tag after the start, so a nested element
    // of the same name would cut it short.
    return xml.substr(start, xml.find("</" + tag + ">", start) - start);
}

}  // namespace

TEST(MenuXml, WriterLines)
{
    TStreamBuilder b;
    b.Raw("TPF0", 4);
    b.ShortString("TPopupMenu2000");
    b.ShortString("PopupMenu1");
    // A dotted property name comes out as one lower-case element name, with dashes in place of the
    // dots.
    b.ShortString("Options.Colors.Border");
    b.Integer(5);
    b.U8(0);
    b.ShortString("TMenuItem2000");
    b.ShortString("Item1");
    b.ShortString("Caption");
    // The ampersand and both angle brackets must come out as entities in the element text.
    b.String("A&B<C>");
    b.ShortString("Checked");
    // A boolean value is written as an identifier element holding True.
    b.U8(vaTrue);
    b.ShortString("Hint");
    // The 100 characters do not fit one line. They are written as 64 and then 36 characters, each
    // on its own line indented one level deeper than the element.
    b.String(std::string(64, 'a') + std::string(36, 'b'));
    b.ShortString("Data");
    // 33 bytes make 32 bytes, that is 64 hex digits, on the first line, and the last byte alone on
    // the next.
    b.Binary(std::string(33, '\xAB'));
    b.U8(0);
    b.U8(0);
    // The three zeros close Item1's properties, then Item1's children, then PopupMenu1's children.
    b.U8(0);
    const std::string xml = ToXml(b.Bytes);
    std::string hexLine;
    for (int i = 0; i < 32; ++i)
        hexLine += "AB";
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<!-- Menu layout -->\r\n"
        "<object name=\"PopupMenu1\" type=\"TPopupMenu2000\">\r\n"
        "  <options-colors-border type=\"integer\">5</options-colors-border>\r\n"
        "  <object name=\"Item1\" type=\"TMenuItem2000\">\r\n"
        "    <caption type=\"string\">A&amp;B&lt;C&gt;</caption>\r\n"
        "    <checked type=\"identifier\">True</checked>\r\n"
        "    <hint type=\"string\">\r\n"
        "      " + std::string(64, 'a') + "\r\n"
        "      " + std::string(36, 'b') + "\r\n"
        "    </hint>\r\n"
        "    <data type=\"binary\">\r\n"
        "      " + hexLine + "\r\n"
        "      AB\r\n"
        "    </data>\r\n"
        "  </object>\r\n"
        "</object>\r\n";
    EXPECT_EQ(expected, xml);
}

TEST(MenuXml, SetsListsAndFlagsAreWrittenOneLevelDeeper)
{
    // Each search checks one construct of the sample stream. A set's values are nested one level
    // below their element, an empty set stays on one line, a short binary stays inline, list items
    // are typed one by one, and an inline object carries its position.
    const std::string xml = ToXml(pvltest::SampleMenuStream());
    EXPECT_NE(std::string::npos, xml.find("  <options-flags type=\"set\">\r\n    <value>mfRaiseMenuBarItem</value>\r\n"
                                          "    <value>mfHiddenIsVisible</value>\r\n  </options-flags>\r\n"));
    EXPECT_NE(std::string::npos, xml.find("<empty type=\"set\"></empty>"));
    EXPECT_NE(std::string::npos, xml.find("<small type=\"binary\">1234</small>"));
    EXPECT_NE(std::string::npos, xml.find("    <item type=\"string\">one</item>\r\n    <item type=\"integer\">300</item>"));
    EXPECT_NE(std::string::npos, xml.find("<inline name=\"Sub\" type=\"TMenuItem2000\" position=\"3\">"));
    EXPECT_NE(std::string::npos, xml.find("<inherited type=\"TMenuItem2000\">"));
    EXPECT_NE(std::string::npos, xml.find("&#160;"));
}

TEST(MenuXml, RoundTripsThroughEveryForm)
{
    // Property names come back lower-cased; everything else as it was.
    const std::vector<uint8_t> binary = pvltest::SampleMenuStream();
    const std::string xml = ToXml(binary);
    // XML read back and written again gives the same text. The binary sizes also match, because
    // lower-casing a name does not change its length.
    EXPECT_EQ(xml, ToXml(FromXml(xml)));
    EXPECT_EQ(binary.size(), FromXml(xml).size());
    const std::string text = FromText(std::string(binary.begin(), binary.end()), true);
    const std::string back = FromText(text, false);
    // The text form, unlike XML, gives back the exact original bytes.
    EXPECT_EQ(binary, std::vector<uint8_t>(back.begin(), back.end()));
    // XML, binary, text, binary, XML again.
    const std::string viaText = FromText(FromText(std::string(binary.begin(), binary.end()), true), false);
    EXPECT_EQ(xml, ToXml(std::vector<uint8_t>(viaText.begin(), viaText.end())));
}

TEST(MenuXml, TextsComeBackWhole)
{
    const struct {
        const char* Name;
        std::string Value;
    } cases[] = {
        {"entity text", "&lt;"},
        {"non-ASCII", "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC"},
        {"100 characters", std::string(64, 'c') + std::string(36, 'd')},
        {"exactly 64", std::string(64, 'e')},
        {"blanks around", "  padded  "},
        {"line break", "one\r\ntwo"},
        {"markup", "<object name=\"x\">"},
    };
    for (const auto& c : cases) {
        // The input names the property "Caption" and the expected stream names it "caption",
        // because names come back lower-cased. Each case checks that the value survives unchanged.
        EXPECT_EQ(Item({{"caption", c.Value}}), FromXml(ToXml(Item({{"Caption", c.Value}})))) << c.Name;
    }
    // The ANSI text goes out as UTF-8: the euro sign is three bytes in the file.
    const std::string ansi = WideToAnsi(L"Gr\u00F6\u00DFe \u20AC");
    // Only the element's content is compared, so the XML declaration and the attributes play no
    // part.
    EXPECT_EQ("Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC", ElementText(ToXml(Item({{"Caption", ansi}})), "caption"));
    EXPECT_EQ(Item({{"caption", ansi}}), FromXml(ToXml(Item({{"Caption", ansi}}))));
}

// A float element takes the value type that its suffix names: "c" currency (ten-thousandths),
// "d" date, "s" single, none extended (80 bits).
TEST(MenuXml, FloatValuesTakeTheTypeTheirSuffixNames)
{
    // Wraps raw value bytes, starting with their value-type byte, as the one property "value" of
    // Item1.
    const auto stream = [](const std::vector<uint8_t>& value) {
        TStreamBuilder b;
        b.Raw("TPF0", 4);
        b.ShortString("TMenuItem2000");
        b.ShortString("Item1");
        b.ShortString("value");
        b.Raw(value.data(), value.size());
        b.U8(0);
        b.U8(0);
        return b.Bytes;
    };
    const auto xml = [](const std::string& text) {
        return "<object name=\"Item1\" type=\"TMenuItem2000\"><value type=\"float\">" + text + "</value></object>";
    };
    const struct {
        const char* Text;
        std::vector<uint8_t> Value;
    } cases[] = {
        {"1.5", {vaExtended, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x3F}},
        {"-0.75", {vaExtended, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFE, 0xBF}},
        {" 1e3 ", {vaExtended, 0, 0, 0, 0, 0, 0, 0, 0xFA, 0x08, 0x40}},
        {"0", {vaExtended, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"2.5s", {vaSingle, 0x00, 0x00, 0x20, 0x40}},
        {"12.3456C", {vaCurrency, 0x40, 0xE2, 0x01, 0, 0, 0, 0, 0}},
        {"-0.0001c", {vaCurrency, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"45000.25d", {vaDate, 0x00, 0x00, 0x00, 0x00, 0x08, 0xF9, 0xE5, 0x40}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stream(c.Value), FromXml(xml(c.Text))) << c.Text;
    // The refused texts include an empty value, an unknown suffix, a blank before the suffix, a
    // non-number and numbers out of range for their type. For example, 1e39 lies above a single's
    // largest value of about 3.4e38.
    for (const char* bad : {"", "1.5x", "abc", "1.5 s", "1e999", "1e39s", "1e300c", "nan"}) {
        try {
            FromXml(xml(bad));
            ADD_FAILURE() << bad;
        } catch (const EReadError& e) {
            EXPECT_EQ("Invalid property value", e.Message) << bad;
        }
    }
    // Back to XML: a date is written as its date and time; the other kinds have no XML form.
    EXPECT_EQ("2023-03-15 06:00:00", ElementText(ToXml(FromXml(xml("45000.25d"))), "value"));
    EXPECT_EQ("1899-12-29 12:00:00", ElementText(ToXml(FromXml(xml("-1.5d"))), "value"));
    EXPECT_NE(std::string::npos, ToXml(FromXml(xml("45000.25d"))).find("<value type=\"date\">"));
    for (const char* text : {"1.5", "2.5s", "1c"}) {
        try {
            ToXml(FromXml(xml(text)));
            ADD_FAILURE() << text;
        } catch (const EReadError& e) {
            // The expected number is the value-type byte read from the stream itself. The
            // signature takes 4 bytes, "TMenuItem2000" takes 14 and "Item1" takes 6, each with its
            // length byte, and "value" takes 6, so index 30 is the byte after the property name.
            EXPECT_EQ(Format("Error reading Item1.value: %d", FromXml(xml(text))[4 + 14 + 6 + 6]), e.Message) << text;
        }
    }
}

TEST(MenuXml, EntitiesDecodeInOnePass)
{
    const std::string xml = "<?xml version=\"1.0\"?>\r\n<!-- a > b -->\r\n<OBJECT name=\"Item1\" type=\"TMenuItem2000\" extra=\"z\">"
                            "<caption type=\"STRING\">&amp;lt; &#160;& amp;&gt;&unknown;</caption></OBJECT>";
    // Tag and type names are matched without regard to case. The XML declaration, the comment
    // holding ">" and the unknown attribute are skipped. "&amp;lt;" decodes once, to "&lt;", and
    // an unknown entity stays as written.
    EXPECT_EQ(Item({{"caption", "&lt; \x01&>&unknown;"}}), FromXml(xml));
}

TEST(MenuXml, ErrorsOfTheConverters)
{
    const struct {
        const char* Xml;
        const char* Message;
    } cases[] = {
        {"<object type=\"T\"><data type=\"binary\">0G</data></object>", "Invalid binary value"},
        {"<object type=\"T\"><data type=\"binary\">ABC</data></object>", "Invalid binary value"},
        {"<object type=\"T\"><x type=\"date\">2023-03-15</x></object>", "Invalid property value"},
        {"<object type=\"T\"><x type=\"word\">1</x></object>", "Invalid property value"},
        {"<object type=\"T\"><x type=\"integer\">4294967296</x></object>", "Invalid property value"},
        {"<object type=\"T\"><x type=\"integer\">12a</x></object>", "Invalid property value"},
    };
    for (const auto& c : cases) {
        try {
            FromXml(c.Xml);
            ADD_FAILURE() << c.Xml;
        } catch (const EReadError& e) {
            EXPECT_EQ(c.Message, e.Message) << c.Xml;
        }
    }
    // A root element other than object, or input cut off inside an element, fails in the parser
    // rather than in the value checks.
    EXPECT_THROW(FromXml("<thing type=\"T\"></thing>"), EParserError);
    EXPECT_THROW(FromXml("<object type=\"T\"><x type=\"string\">open"), EParserError);

    // A value type without an XML form names the object, the property and the type.
    std::vector<uint8_t> binary = Item({{"Caption", "x"}});
    // The byte offset counts the same way as above, with "Caption" taking 8 bytes, so this
    // overwrites Caption's value type with 13.
    binary[4 + 14 + 6 + 8] = 13;  // the Caption's value type
    try {
        ToXml(binary);
        ADD_FAILURE();
    } catch (const EReadError& e) {
        EXPECT_EQ("Error reading Item1.Caption: 13", e.Message);
    }
}

// Hostile input: every mutation gives a result or the library's error, never a crash (the
// sanitizers watch the native run).
TEST(MenuXml, MutatedInputsGiveErrorsNeverCrashes)
{
    const std::vector<uint8_t> binary = pvltest::SampleMenuStream();
    // One seed for each input form: XML, text and the raw binary.
    const std::string seeds[] = {ToXml(binary), FromText(std::string(binary.begin(), binary.end()), true),
                                 std::string(binary.begin(), binary.end())};
    std::mt19937 random(2026);
    int converted = 0, refused = 0;
    for (int run = 0; run < 6000; ++run) {
        // The form rotates with the run number, so each seed gets 2000 runs.
        const int form = run % 3;
        std::string input = seeds[form];
        // Each run applies one to four mutations before converting.
        for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n)
            pvltest::Mutate(input, random);
        try {
            if (form == 0)
                FromXml(input);
            else if (form == 1)
                FromText(input, false);
            else
                ToXml(std::vector<uint8_t>(input.begin(), input.end())), FromText(input, true);
            ++converted;
        } catch (const Exception&) {
            ++refused;
        }
    }
    // Requiring more than 100 of each outcome shows that the mutations lead to both successful
    // conversions and refusals.
    EXPECT_GT(converted, 100);
    EXPECT_GT(refused, 100);
}

TEST(MenuXml, DeepNestingIsRefused)
{
    std::string xml;
    // 200 nested object openings in XML, and 200 object lines in text, are each expected to be
    // refused with a library exception.
    for (int i = 0; i < 200; ++i)
        xml += "<object type=\"T\">";
    EXPECT_THROW(FromXml(xml), Exception);
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "object T\r\n";
    EXPECT_THROW(FromText(text, false), Exception);
}
