// The settings file's text, without the file: what a text holds, read as a
// listing of its sections, values and kept lines, and the text values are
// written as.
#include "platform/registry_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using nbx::ParseRegistryText;
using nbx::RegData;
using nbx::RegDocument;
using nbx::RegEntry;
using nbx::RegSection;
using nbx::RegValue;
using nbx::SerializeRegistryText;

using Bytes = std::vector<std::uint8_t>;

// `Name = 10`, `Name = "text"` (escapes resolved), `Name = hex 0a 00`; the
// default value is named "(default)".
std::string Shown(const RegValue& value) {
    // An empty name stands for the default value, which the file writes as @. A value really named
    // @ is shown by that name, so the two stay apart in a listing.
    std::string shown = value.name.empty() ? "(default)" : value.name;
    shown += " = ";
    // The kinds are tried in turn; the last branch takes what is left as bytes, and std::get
    // throws if the value holds anything else.
    if (const auto* number = std::get_if<std::int32_t>(&value.data)) {
        shown += std::to_string(*number);
    } else if (const auto* text = std::get_if<std::string>(&value.data)) {
        // The text goes between the quotes unescaped, so a listing shows what the reader resolved:
        // a text of a single quote comes out as three quotes in a row.
        shown += '"' + *text + '"';
    } else {
        shown += "hex";
        // The blank belongs to the byte, not to the word before it, so a value of no bytes is
        // listed as a bare "hex" with nothing trailing.
        for (const std::uint8_t byte : std::get<Bytes>(value.data)) {
            // A blank, two digits and the closing zero fill the four characters exactly; a byte
            // never needs a third digit.
            char digits[4];
            std::snprintf(digits, sizeof digits, " %02x", byte);
            shown += digits;
        }
    }
    return shown;
}

// Each section under its path ("(no key)" for one whose line names no key),
// its values and, after "| ", the lines kept as they were; then the lines
// reported as skipped.
std::string Listing(const RegDocument& doc) {
    std::string listing;
    const auto list = [&](const std::vector<RegEntry>& entries) {
        for (const RegEntry& entry : entries) {
            // An entry holds either a value or a raw line. A raw line that was read with its
            // continuation carries a line break inside, so its second half appears in the listing
            // without the "| " mark.
            listing += entry.value ? "  " + Shown(*entry.value) : "  | " + entry.raw;
            listing += '\n';
        }
    };
    // The heading is left out when nothing stands before the first section, which is why a text of
    // the header alone gives an empty listing.
    if (!doc.preamble.empty()) {
        listing += "(before any section)\n";
        list(doc.preamble);
    }
    for (const RegSection& section : doc.sections) {
        listing += section.Path().empty() ? "(no key)\n" : "[" + section.Path() + "]\n";
        list(section.Entries());
    }
    // Skipped lines are listed last, apart from the entries, so a line that is both kept and
    // reported appears twice. A comment is kept but not reported, and appears once.
    for (const nbx::SkippedLine& line : doc.skipped) {
        listing += "skipped " + std::to_string(line.lineNumber) + ": " + line.text + "\n";
    }
    return listing;
}

// One input and the listing it must give; `what` is printed on failure to tell which case of the
// table it was.
struct TextCase {
    const char* what;
    std::string text;
    std::string listing;
};

TEST(RegistryFormat, ReadsSectionsAndValues) {
    // A dword is a 32-bit pattern read as a signed number: ffffffff is -1 and 80000000 is
    // -2147483648. Fewer than eight digits are allowed, and capitals count the same: 3A98 is 12288
    // + 2560 + 144 + 8 = 15000.
    const TextCase cases[] = {
        {"the three kinds and the default value",
         R"(REGEDIT4

[HKEY_CURRENT_USER\Software\Norbix]
@="default"
"Number"=dword:0000000a
"Text"="Привет"
"Bytes"=hex:0a,00,ff
)",
         R"([HKEY_CURRENT_USER\Software\Norbix]
  (default) = "default"
  Number = 10
  Text = "Привет"
  Bytes = hex 0a 00 ff
)"},
        {"dword digits",
         R"(REGEDIT4
[HKCU\X]
"AllOnes"=dword:ffffffff
"Lowest"=dword:80000000
"Highest"=dword:7fffffff
"Capitals"=DWORD:00003A98
"Short"=dword:2
"Spaced" = dword: 7 
)",
         R"([HKEY_CURRENT_USER\X]
  AllOnes = -1
  Lowest = -2147483648
  Highest = 2147483647
  Capitals = 15000
  Short = 2
  Spaced = 7
)"},
        {"hex bytes",
         R"(REGEDIT4
[HKCU\X]
"None"=hex:
"One"=hex:ff
"Loose"=HEX:0A, b ,c
)",
         R"([HKEY_CURRENT_USER\X]
  None = hex
  One = hex ff
  Loose = hex 0a 0b 0c
)"},
        {"escapes in texts: \\\" and \\\\, any other backslash as it stands",
         R"(REGEDIT4
[HKCU\X]
"Path"="C:\\Program Files\\\"Norbix\""
"Loose"="C:\dir\n"
"EndsInBackslash"="end\\"
"Quote"="\""
"Empty"=""
"Punctuation"="a;b=[c] @"
)",
         R"([HKEY_CURRENT_USER\X]
  Path = "C:\Program Files\"Norbix""
  Loose = "C:\dir\n"
  EndsInBackslash = "end\"
  Quote = """
  Empty = ""
  Punctuation = "a;b=[c] @"
)"},
        {"escapes in names",
         R"(REGEDIT4
[HKCU\X]
"a\"b"=dword:1
"C:\\x"=dword:2
"@"="a name of its own"
""="the default value"
)",
         R"([HKEY_CURRENT_USER\X]
  a"b = 1
  C:\x = 2
  @ = "a name of its own"
  (default) = "the default value"
)"},
        {"names without regard to case: the first spelling, the last data",
         R"(REGEDIT4
[HKCU\X]
"Name"=dword:1
"Шрифт"="a"
"Ёлка"="c"
"Kind"=dword:5
@="first"
"NAME"=dword:2
"шРИФТ"="b"
"ёЛКА"="d"
"kind"="now text"
""="last"
)",
         R"([HKEY_CURRENT_USER\X]
  Name = 2
  Шрифт = "b"
  Ёлка = "d"
  Kind = "now text"
  (default) = "last"
)"},
        {"key paths: roots spelled out, a section named twice read as one",
         R"(REGEDIT4
[HKEY_CURRENT_USER\Software\A]
"First"=dword:1
[hklm\x\]
[\HKU\y]
[HKCR]
[hkcc\z]
[Other Root\z]
[hkey_current_user\SOFTWARE\a]
"Second"=dword:2
"first"=dword:3
)",
         R"([HKEY_CURRENT_USER\Software\A]
  First = 3
  Second = 2
[HKEY_LOCAL_MACHINE\x]
[HKEY_USERS\y]
[HKEY_CLASSES_ROOT]
[HKEY_CURRENT_CONFIG\z]
[Other Root\z]
)"},
        {"comments kept where they stand, blank lines dropped",
         R"(REGEDIT4
; before any section

[HKCU\X]

   ; indented
"A"=dword:1
;"B"=dword:2

)",
         R"((before any section)
  | ; before any section
[HKEY_CURRENT_USER\X]
  |    ; indented
  A = 1
  | ;"B"=dword:2
)"},
        {"a binary value over continuation lines",
         R"(REGEDIT4
[HKCU\X]
"Font"=hex:0a,00,\
  43,6f,\
	75 , 72
"Name"=hex:\
  ff
)",
         R"([HKEY_CURRENT_USER\X]
  Font = hex 0a 00 43 6f 75 72
  Name = hex ff
)"},
        {"CR LF line ends and a byte-order mark",
         "\xEF\xBB\xBFREGEDIT4\r\n\r\n[HKCU\\X]\r\n\"A\"=\"x\"\r\n\"B\"=hex:01,\\\r\n  02\r\n",
         R"([HKEY_CURRENT_USER\X]
  A = "x"
  B = hex 01 02
)"},
        {"blank lines and blanks around the header",
         "\n  \n\t REGEDIT4  \n[HKCU\\X]\n\"A\"=dword:1", "[HKEY_CURRENT_USER\\X]\n  A = 1\n"},
        {"a blank text", "  \r\n\n", ""},
        {"the header alone", "REGEDIT4", ""},
    };
    // In the key path case the last section differs from the first only in case, so its values
    // join the first: "Second" is added after "First", and "first" puts 3 over the 1 while the old
    // spelling and place stay.
    for (const TextCase& c : cases) {
        // Comparing whole listings also checks that nothing was skipped, since a reported line
        // would add a "skipped" line to the end.
        EXPECT_EQ(Listing(ParseRegistryText(c.text)), c.listing) << c.what;
    }
}

// Each line between two good values of a key: kept in its place, reported
// with its line number, read as no value, and the lines around it unharmed.
TEST(RegistryFormat, LinesThatAreNoValueAreKeptAndReported) {
    // In the last of these, the name runs on past the escaped quote to the quote before x, so no
    // equals sign follows it. "TooLong" has nine digits where a dword holds eight, and the typed
    // forms hex(7) and hex(2) are not taken for plain bytes.
    const char* const lines[] = {
        "this is no value",
        R"("Bad"=dword:xyz)",
        R"("TooLong"=dword:123456789)",
        R"("NoDigits"=dword:)",
        R"("Signed"=dword:-1)",
        R"("Open"="never closed)",
        R"("Trailing"="text" junk)",
        R"("Unquoted"=text)",
        R"("Multi"=hex(7):61,00,00,00)",
        R"("Expand"=hex(2):61,00)",
        R"("BadHex"=hex:0a,zz)",
        R"("Wide"=hex:0a,123)",
        R"("Gap"=hex:0a,,0b)",
        R"("TrailingComma"=hex:0a,)",
        // Its continuation would start the next value: it has none.
        R"("Cut"=hex:0a,\)",
        R"("NoData"=)",
        R"("NoEquals" "x")",
        R"(Bare=dword:1)",
        R"(@x="a")",
        R"("Name)",
        // A hand-written path ending in a backslash escapes its closing quote.
        R"("C:\dir\"="x")",
    };
    for (const char* line : lines) {
        const std::string text = "REGEDIT4\n[HKCU\\X]\n\"Before\"=dword:1\n" + std::string(line) +
                                 "\n\"After\"=dword:2\n";
        // "After" must still be read as 2: a reader that took the line after "Cut" for its
        // continuation would lose a good value with the bad one.
        EXPECT_EQ(Listing(ParseRegistryText(text)), "[HKEY_CURRENT_USER\\X]\n  Before = 1\n  | " +
                                                        std::string(line) +
                                                        "\n  After = 2\nskipped 4: " + line + "\n")
            << line;
    }
}

TEST(RegistryFormat, ValuesOutsideAKeyAreKeptAndReported) {
    const TextCase cases[] = {
        {"a value before any section",
         R"(REGEDIT4
"Orphan"=dword:1
[HKCU\X]
)",
         R"((before any section)
  | "Orphan"=dword:1
[HKEY_CURRENT_USER\X]
skipped 2: "Orphan"=dword:1
)"},
        {"a continuation read with its line, both kept as one",
         R"(REGEDIT4
[HKCU\X]
"Cut"=hex:0a,\
  zz
"After"=dword:2
)",
         R"([HKEY_CURRENT_USER\X]
  | "Cut"=hex:0a,\
  zz
  After = 2
skipped 3: "Cut"=hex:0a,\
  zz
)"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(Listing(ParseRegistryText(c.text)), c.listing) << c.what;
    }

    // A section line that names no key: it and the lines up to the next
    // section are kept together, unread, and the key named again later goes
    // on where it was.
    const char* const headers[] = {
        "[]", R"([\])", R"([HKCU\X)", R"([-HKCU\Good])", R"([HKCU\\Good])", R"([HKCU\Good] ; c)",
    };
    // The form with a minus, which in such files asks for a key to be deleted, deletes nothing
    // here: "A" is still listed under the key afterwards.
    for (const char* header : headers) {
        const std::string text = "REGEDIT4\n[HKCU\\Good]\n\"A\"=dword:1\n" + std::string(header) +
                                 "\n\"B\"=dword:2\n; note\n[HKCU\\Good]\n\"C\"=dword:3\n";
        EXPECT_EQ(Listing(ParseRegistryText(text)),
                  "[HKEY_CURRENT_USER\\Good]\n  A = 1\n  C = 3\n(no key)\n  | " +
                      std::string(header) + "\n  | \"B\"=dword:2\n  | ; note\nskipped 4: " +
                      header + "\nskipped 5: \"B\"=dword:2\n")
            << header;
    }
}

TEST(RegistryFormat, TextThatCannotBeReadAtAllIsRefused) {
    // The length of 10 is given because the text starts with a zero byte, at which a plain C
    // string would end. One byte-order mark is passed over; a second one counts as part of the
    // first line and spoils the header.
    const struct {
        const char* what;
        std::string text;
        const char* reason;
    } cases[] = {
        {"no header", "[HKCU\\X]\n\"A\"=dword:1\n", "первая строка не REGEDIT4"},
        {"another header", "REGEDIT5\n", "первая строка не REGEDIT4"},
        {"the header of a newer export", "Windows Registry Editor Version 5.00\n",
         "первая строка не REGEDIT4"},
        {"the header in small letters", "regedit4\n", "первая строка не REGEDIT4"},
        {"bytes before the header", std::string("\0\x01REGEDIT4", 10), "первая строка не REGEDIT4"},
        {"a byte-order mark twice", "\xEF\xBB\xBF\xEF\xBB\xBFREGEDIT4\n",
         "первая строка не REGEDIT4"},
        {"a header in another code page", "REGEDIT4\xCF\n", "первая строка не REGEDIT4"},
    };
    for (const auto& c : cases) {
        // The exception is caught by hand because its message is checked too, not just its type.
        try {
            ParseRegistryText(c.text);
            // Reached only when the text was accepted, which would otherwise let the case pass
            // unnoticed.
            ADD_FAILURE() << c.what << ": read";
        } catch (const nbx::MalformedRegistryText& error) {
            // Both sides are C strings, so the characters must be compared; EXPECT_EQ would
            // compare the pointers.
            EXPECT_STREQ(error.what(), c.reason) << c.what;
        }
    }
}

// The text of a document holding one value in the key HKEY_CURRENT_USER\X.
std::string TextOf(const RegValue& value) {
    RegDocument doc;
    // The path is given with its root spelled out, as the reader would store it. emplace_back
    // returns the new section, so the value goes straight into it.
    doc.sections.emplace_back("HKEY_CURRENT_USER\\X").AddValue(value);
    return SerializeRegistryText(doc);
}

TEST(RegistryFormat, WritesEachKindAndReadsItBack) {
    // The default value is written as a bare @, and a value whose name is the character @ gets
    // quotes. Without that difference the two would be read back as the same value.
    const struct {
        RegValue value;
        std::string line;
    } cases[] = {
        {{"Number", 10}, R"("Number"=dword:0000000a)"},
        {{"Negative", -1}, R"("Negative"=dword:ffffffff)"},
        {{"Lowest", std::numeric_limits<std::int32_t>::min()}, R"("Lowest"=dword:80000000)"},
        {{"", std::string("default")}, R"(@="default")"},
        {{"@", std::string("at")}, R"("@"="at")"},
        {{"Path", std::string(R"(C:\Program Files\"Norbix")")},
         R"("Path"="C:\\Program Files\\\"Norbix\"")"},
        {{"EndsInBackslash", std::string("end\\")}, R"("EndsInBackslash"="end\\")"},
        {{R"(a"b\c)", 1}, R"("a\"b\\c"=dword:00000001)"},
        {{"Пусто", std::string()}, R"("Пусто"="")"},
        {{"  Blanks\t", std::string(" ; [x] = @ ")}, "\"  Blanks\t\"=\" ; [x] = @ \""},
        {{"None", Bytes{}}, R"("None"=hex:)"},
        {{"Bytes", Bytes{0x0a, 0x00, 0xff}}, R"("Bytes"=hex:0a,00,ff)"},
    };
    for (const auto& c : cases) {
        const std::string text = TextOf(c.value);
        // A blank line follows the header and another closes the section, hence the two line ends
        // after the value.
        EXPECT_EQ(text, "REGEDIT4\n\n[HKEY_CURRENT_USER\\X]\n" + c.line + "\n\n");
        // The expected listing is made from the value itself, so name, kind and data must all
        // survive the way out and back.
        EXPECT_EQ(Listing(ParseRegistryText(text)),
                  "[HKEY_CURRENT_USER\\X]\n  " + Shown(c.value) + "\n")
            << c.line;
    }
}

TEST(RegistryFormat, LongBinaryValuesWrapAtEightyColumns) {
    // The start "B"=hex: takes 8 columns and a byte with its comma 3, so 23 bytes and the
    // backslash come to 8 + 69 + 1 = 78. One byte more would make 81, so bytes 17 and 18 go to the
    // next line, after two blanks.
    Bytes bytes(25);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i);
    }
    EXPECT_EQ(TextOf({"B", bytes}),
              "REGEDIT4\n\n[HKEY_CURRENT_USER\\X]\n"
              "\"B\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\n"
              "  17,18\n\n");

    // A name too long to leave room for a byte breaks the line at once.
    const std::string name(80, 'n');
    // A name is never split, so here the limit gives way: the first line is 88 columns long, with
    // quotes, =hex: and the backslash, though it holds no byte at all.
    EXPECT_EQ(TextOf({name, Bytes{1, 2}}),
              "REGEDIT4\n\n[HKEY_CURRENT_USER\\X]\n\"" + name + "\"=hex:\\\n  01,02\n\n");

    // A thousand bytes run over many continuation lines, so a fault at a join has many chances to
    // show.
    Bytes many(1000);
    for (std::size_t i = 0; i < many.size(); ++i) {
        // The multiplier is odd, so all 256 byte values come up before any repeats, and a lost or
        // swapped neighbour changes the data. The cast keeps the low eight bits: for i = 7, 259 +
        // 11 = 270 becomes 14.
        many[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    const std::string text = TextOf({"Many", many});
    std::size_t start = 0;
    // Measures from one line end to the next, the line end itself not counted. The text ends with
    // a line end, so the last line is measured as well.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
    }
    const RegDocument doc = ParseRegistryText(text);
    // An assertion, as the lines below index into what it counts; a value broken into several
    // entries would stop the test here.
    ASSERT_EQ(doc.sections.size(), 1u);
    ASSERT_EQ(doc.sections[0].Entries().size(), 1u);
    EXPECT_EQ(doc.sections[0].Entries()[0].value->data, RegData(many));
}

TEST(RegistryFormat, WritesTheDocumentBackAsItWasRead) {
    // Mixes lines that are read and rewritten with lines that are kept as they are, and names one
    // key twice in different case, so one text shows what a rewrite changes and what it leaves.
    const std::string text = R"(REGEDIT4
; by hand
"Orphan"=dword:1
[HKCU\Software\A]
"Loose"="C:\dir"
"Short"=dword:2
this is no value


[HKEY_CURRENT_USER\Software\B]
"X"=HEX:0A,\
  0B
[]
"Unread"=dword:1
[hkey_current_user\software\a]
"short"=dword:3
; end
)";
    // Values come out in the writer's own form: the root spelled out, the backslash doubled, the
    // dword padded to eight digits, the wrapped hex joined in small letters. Kept lines are
    // untouched. The reopened key's "short" has replaced the 2 by 3, and its "; end" has moved up
    // to the end of that key.
    const std::string written = R"(REGEDIT4

; by hand
"Orphan"=dword:1

[HKEY_CURRENT_USER\Software\A]
"Loose"="C:\\dir"
"Short"=dword:00000003
this is no value
; end

[HKEY_CURRENT_USER\Software\B]
"X"=hex:0a,0b

[]
"Unread"=dword:1

)";
    EXPECT_EQ(SerializeRegistryText(ParseRegistryText(text)), written);
    // What it writes it reads the same and writes unchanged.
    const RegDocument again = ParseRegistryText(written);
    // Without this the file could change a little with each saving even when no setting did.
    EXPECT_EQ(SerializeRegistryText(again), written);
    // The four are "Orphan", the line that is no value, [] and "Unread"; the two comments are not
    // counted.
    EXPECT_EQ(again.skipped.size(), 4u);
}

// A kept line ending in a backslash had no continuation where it stood: a
// blank line or a section line came next. Written back, it must not take the
// kept line after it for one, which could even make a value of the two.
TEST(RegistryFormat, KeptLineEndingInABackslashStaysApartFromTheNextOne) {
    // Both lines are kept as two separate entries, each with its own "| " mark, rather than as one
    // entry with a line break inside.
    const std::string kept = R"([HKEY_CURRENT_USER\X]
  | "A"=hex:0a,\
  |   0b
)";
    // The section line names the key that is already open, so the line after it lands in the same
    // section and all three variants must be written alike.
    for (const std::string between : {"", "[HKCU\\X]", "  \t"}) {
        const std::string text = "REGEDIT4\n[HKCU\\X]\n\"A\"=hex:0a,\\\n" + between + "\n  0b\n";
        const std::string written = SerializeRegistryText(ParseRegistryText(text));
        // The blank line the writer puts in is what keeps the two apart. Without it the next
        // reading would find "A" with the bytes 0a 0b, a value the file never held.
        EXPECT_EQ(written, "REGEDIT4\n\n[HKEY_CURRENT_USER\\X]\n\"A\"=hex:0a,\\\n\n  0b\n\n")
            << between;
        EXPECT_EQ(Listing(ParseRegistryText(written)),
                  kept + "skipped 4: \"A\"=hex:0a,\\\nskipped 6:   0b\n")
            << between;
    }
}

// A line in another code page (a hand edit in Windows-1251, say) is a bad
// line, kept as it was; every other line is read.
TEST(RegistryFormat, ALineThatIsNoUtf8IsSkippedAndTheRestRead) {
    // CF and D0 each open a two-byte sequence and need a byte from 80 to BF next; here F0, a quote
    // or a bracket follows. C0 AF has the right shape but spells a slash in more bytes than it
    // needs.
    const struct {
        const char* what;
        std::string line;
    } cases[] = {
        {"Windows-1251 text", "\"FontExample\"=\"\xCF\xF0\xE8\xE2\xE5\xF2\""},
        {"a malformed UTF-8 sequence", "\"FontExample\"=\"\xC0\xAF\""},
        {"a sequence cut short", "\"FontExample\"=\"\xD0\""},
        {"a section name", "[HKCU\\\xCF]"},
    };
    for (const auto& c : cases) {
        const std::string text =
            "REGEDIT4\n[HKCU\\X]\n\"A\"=dword:00000001\n" + c.line + "\n\"B\"=\"два\"\n";
        RegDocument doc = ParseRegistryText(text);
        // The path is given in small letters because FindSection compares folded paths and does
        // not fold its argument.
        RegSection* section = doc.FindSection("hkey_current_user\\x");
        ASSERT_NE(section, nullptr) << c.what;
        EXPECT_NE(section->FindValue("a"), nullptr) << c.what;
        EXPECT_EQ(section->FindValue("fontexample"), nullptr) << c.what;
        // One report is expected for the bad section name too. Unlike [] it does not put the lines
        // after it outside a key, or "B" would be reported as a second line.
        ASSERT_EQ(doc.skipped.size(), 1u) << c.what;
        // The fourth line, after the header, the section and "A".
        EXPECT_EQ(doc.skipped[0].lineNumber, 4u) << c.what;
        EXPECT_EQ(doc.skipped[0].text, c.line) << c.what;
        // The rewrite keeps the bad line as it was.
        EXPECT_NE(SerializeRegistryText(doc).find(c.line), std::string::npos) << c.what;
    }
}

// A lone CR ends a line, as some editors leave them: a file of CR line
// ends is read whole, and so is one where a CR comes before a CR LF.
TEST(RegistryFormat, ALoneCarriageReturnEndsALine) {
    // In the second text the CR after "A" ends its line and the CR LF then ends an empty one,
    // which is dropped. If a lone CR were part of the line, the whole first text would be a single
    // line and its header refused.
    for (const std::string& text : {
             std::string("REGEDIT4\r[HKCU\\X]\r\"A\"=dword:00000001\r\"B\"=dword:2\r"),
             std::string("REGEDIT4\r\n[HKCU\\X]\r\n\"A\"=dword:00000001\r\r\n\"B\"=dword:2\r\n"),
         }) {
        RegDocument doc = ParseRegistryText(text);
        RegSection* section = doc.FindSection("hkey_current_user\\x");
        ASSERT_NE(section, nullptr);
        EXPECT_NE(section->FindValue("a"), nullptr);
        EXPECT_NE(section->FindValue("b"), nullptr);
        EXPECT_TRUE(doc.skipped.empty());
        // The first writing already pads dword:2 to eight digits, so it is compared with a second
        // writing and not with the input.
        EXPECT_EQ(SerializeRegistryText(ParseRegistryText(SerializeRegistryText(doc))),
                  SerializeRegistryText(doc));
    }
}

TEST(RegistryFormat, SectionFindsItsValuesWithoutRegardToCase) {
    RegSection section("HKEY_CURRENT_USER\\X");
    EXPECT_EQ(section.FoldedPath(), "hkey_current_user\\x");
    section.AddValue({"Alpha", 1});
    // A kept line takes a place among the entries, so a value's place in the list is not its
    // number among the values.
    section.KeepLine("; between");
    section.AddValue({"Бета", 2});
    section.AddValue({"Gamma", 3});
    // The lookup goes by the folded name, while the value found still carries the spelling it was
    // added with.
    EXPECT_EQ(section.FindValue("бета")->value->name, "Бета");
    // Latin letters spelling the same word are a different name.
    EXPECT_EQ(section.FindValue("beta"), nullptr);

    // Removing a value tells whether it was there, so the second call finds nothing and is
    // harmless.
    EXPECT_TRUE(section.RemoveValue("бета"));
    EXPECT_FALSE(section.RemoveValue("бета"));
    // The values after the removed one are still found.
    ASSERT_NE(section.FindValue("gamma"), nullptr);
    // Gamma has moved from the fourth place to the third; a lookup that still went by its old
    // place would miss it or return another entry.
    EXPECT_EQ(section.FindValue("gamma")->value->data, RegData(3));

    RegDocument doc;
    // The section is copied in, so it must be found in the document without any further
    // registration.
    doc.sections.push_back(section);
    // What comes back points into the document's own vector, so adding sections may move them and
    // leave the pointer dangling.
    EXPECT_EQ(doc.FindSection("hkey_current_user\\x"), &doc.sections[0]);
    EXPECT_EQ(doc.FindSection("HKEY_CURRENT_USER\\X"), nullptr);  // takes a folded path
    // Removing the value leaves the comment next to it where it stood.
    EXPECT_EQ(SerializeRegistryText(doc),
              "REGEDIT4\n\n[HKEY_CURRENT_USER\\X]\n\"Alpha\"=dword:00000001\n; between\n"
              "\"Gamma\"=dword:00000003\n\n");
}

TEST(RegistryFormat, FoldCase) {
    // Cyrillic capitals lie at two distances from their small letters: А is U+0410 and а U+0430,
    // 32 apart, but Ё is U+0401 and ё U+0451, 80 apart, so both rows are needed. Bytes that are no
    // UTF-8 pass through unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"Software\\Quorvane NORBIX_1", "software\\quorvane norbix_1"},
        {"ШРИФТ Шрифт", "шрифт шрифт"},
        {"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ", "абвгдежзийклмнопрстуфхцчшщъыьэюя"},
        {"ЁЂЃЄЅІЇЈЉЊЋЌЍЎЏ", "ёђѓєѕіїјљњћќѝўџ"},
        // Only Latin and Cyrillic letters fold.
        {"ÄÖÜ ΑΒΓ", "ÄÖÜ ΑΒΓ"},
        {"\xFF\xD0", "\xFF\xD0"},
        {"", ""},
    };
    for (const auto& [text, folded] : cases) {
        EXPECT_EQ(nbx::FoldCase(text), folded) << text;
    }
}

TEST(RegistryFormat, NormaliseKeyPath) {
    // A short root is replaced only when it is the whole first part, so HKCUX stays. Backslashes
    // at either end are dropped, but a doubled one inside leaves an empty part and is refused.
    // Blanks and letter case are kept, which is why sections are compared by their folded paths.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"HKCU\\Software", "HKEY_CURRENT_USER\\Software"},
        {"hklm", "HKEY_LOCAL_MACHINE"},
        {"HkCr\\x", "HKEY_CLASSES_ROOT\\x"},
        {"hku\\x", "HKEY_USERS\\x"},
        {"HKCC\\x", "HKEY_CURRENT_CONFIG\\x"},
        {"\\\\HKCU\\X\\\\", "HKEY_CURRENT_USER\\X"},
        {"hkey_current_user\\X", "hkey_current_user\\X"},
        {"HKCUX\\a", "HKCUX\\a"},
        {"Раздел\\подраздел", "Раздел\\подраздел"},
        {"HKCU\\ x ", "HKEY_CURRENT_USER\\ x "},
        {"", std::nullopt},
        {"\\", std::nullopt},
        {"-HKCU\\X", std::nullopt},
        {"HKCU\\\\X", std::nullopt},
        {"HKCU\\a\nb", std::nullopt},
        {"HKCU\\a\rb", std::nullopt},
        {"HKCU\\\xCF", std::nullopt},
    };
    for (const auto& [path, normal] : cases) {
        EXPECT_EQ(nbx::NormaliseKeyPath(path), normal) << path;
    }
}

TEST(RegistryFormat, StorableText) {
    EXPECT_TRUE(nbx::IsStorableText(""));
    // Quotes and backslashes can be stored because the writer escapes them; the tab and the
    // semicolon stand as they are inside the quotes.
    EXPECT_TRUE(nbx::IsStorableText("Привет, \"мир\" \\ \t;"));
    // Four bytes for U+1F600: characters beyond the first 65536 are allowed.
    EXPECT_TRUE(nbx::IsStorableText("\xF0\x9F\x98\x80"));
    // The format has no escape for a line break, as \n in a text stays a backslash and an n, so a
    // real one would cut the value's line in two.
    EXPECT_FALSE(nbx::IsStorableText("two\nlines"));
    // The reader ends a line at a lone CR as well.
    EXPECT_FALSE(nbx::IsStorableText("a\rb"));
    EXPECT_FALSE(nbx::IsStorableText("\xCF\xF0\xE8"));      // Windows-1251
    // The bytes decode to U+D800, which is half of a UTF-16 pair and no character by itself.
    EXPECT_FALSE(nbx::IsStorableText("\xED\xA0\x80"));      // a surrogate
    // The two bytes decode to 41, the letter A, which has a one-byte form.
    EXPECT_FALSE(nbx::IsStorableText("\xC1\x81"));          // overlong
    // Decodes to U+110000, the first number past the end, so the upper limit is tested right at
    // its edge.
    EXPECT_FALSE(nbx::IsStorableText("\xF4\x90\x80\x80"));  // past U+10FFFF
}

}  // namespace
