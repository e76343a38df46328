// The language-independent half of the syntax highlighter: the layout of the
// RTF document (header with the font table, colour table, paragraph defaults,
// the body built from tokens, the closing group). A derived scanner supplies
// the tokens and their styles through the virtual operations; SaveToStream
// drives them in one fixed loop.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace nbx {

// The current colour of system colour number `index` as 0x00RRGGBB, the
// convention of nbx::ResolveColour. An empty function resolves every system
// colour to black, for callers without a palette.
using SystemColourFunction = std::function<std::uint32_t(int index)>;

class TqevRTFSyntax {
  public:
    // Builds the header, which declares `fontName` (8-bit Windows-1251) as
    // font 2, the font of the whole body; the colour table stays empty.
    explicit TqevRTFSyntax(std::string_view fontName = {});
    virtual ~TqevRTFSyntax() = default;

    TqevRTFSyntax(const TqevRTFSyntax&) = delete;
    TqevRTFSyntax& operator=(const TqevRTFSyntax&) = delete;

    // The escaping of a token's text for RTF; the base leaves it unchanged.
    virtual void EscapeText(std::string& text);
    // Appends the RTF piece for a token with this style index and (escaped)
    // text to `out`; the base writes "\cf<style> <text>". Appending to the
    // target instead of returning a new string keeps the body free of a
    // temporary per token.
    virtual void FormatToken(int style, std::string_view text, std::string& out);
    virtual void NextToken();
    virtual bool AtEnd();
    virtual std::string GetToken();
    virtual int GetTokenStyle();
    // One colour-table entry, "\redR\greenG\blueB;". A negative value is a
    // system colour (its low byte the number), resolved through
    // `systemColour`; any other value gives red, green and blue from its
    // three low bytes (0x00BBGGRR).
    virtual std::string ColorToRtf(std::int32_t colour,
                                   const SystemColourFunction& systemColour) const;
    // Starts scanning `text`, which ends at its first NUL byte. The text is
    // scanned in place: the caller keeps it alive and unchanged until
    // SaveToStream or GetRtf has returned.
    virtual void SetLine(const char* text, int line);
    virtual void SetText(const char* text);
    // Appends the whole document to the memory stream `stream`.
    virtual void SaveToStream(std::string& stream);
    virtual std::string GetRtf();

    // Replaces the colour table: entry 0 black, then one entry per colour in
    // the order of the style indices 1, 2, 3 ...
    void BuildColorTable(std::span<const std::int32_t> colors,
                         const SystemColourFunction& systemColour = {});

  protected:
    std::string header_;
    std::string paragraphDefaults_;
    std::string colorTable_;
};

}  // namespace nbx
