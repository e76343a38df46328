// The highlighting command of the main window: the editor's text becomes
// Object Pascal highlighted in the colours of the syntax profile.
#include "app/main.h"

#include "app/actions.h"

#include "editor/VxRichEdit.h"
#include "syntax/pas_line_formatter.h"
#include "syntax/qevPas.h"
#include "syntax/rtf_reader.h"
#include "syntax/syntax_profile.h"

#include <QSignalBlocker>
#include <QTimer>

#include <memory>
#include <vector>

void TForm1::ApplyHighlighting() {
    if (!redit->HighlightAllowed) {
        return;
    }
    Timer2->stop();
    const std::int32_t caret = redit->SelStart();
    const std::int32_t firstVisible = redit->FirstVisibleLine();
    {
        // The change handler stays out while the content is replaced.
        const QSignalBlocker detached(redit);
        try {
            // System and invalid colours draw black, as norbix-tool draws them: a
            // desktop colour could be the background's own.
            const std::int32_t plain = SyntaxColours->Colour(nbx::SyntaxProfile::kPlain);
            const std::int32_t keyword = SyntaxColours->Colour(nbx::SyntaxProfile::kKeyword);
            const std::int32_t comment = SyntaxColours->Colour(nbx::SyntaxProfile::kComment);
            const std::int32_t literal = SyntaxColours->Colour(nbx::SyntaxProfile::kLiteral);
            nbx::TqevPasRTF converter(plain, keyword, comment, literal, {}, RtfFontName);
            const std::string text = redit->Text();
            converter.SetText(text.c_str());
            std::string rtf;
            // The state each line ends in, for what is typed later.
            std::vector<int> lineStates;
            converter.RecordLineEndRanges(&lineStates);
            converter.SaveToStream(rtf);
            nbx::RtfDocument document = nbx::ReadRtf(rtf);
            // The highlighter stops at a NUL; the text after it stays, plain.
            if (const std::size_t highlighted = document.text.size(); highlighted < text.size()) {
                document.text.append(text, highlighted);
                document.runs.push_back(
                    {.start = highlighted, .length = text.size() - highlighted});
            }
            redit->setUpdatesEnabled(false);
            redit->SetFormattedText(document);
            redit->FormatLinesAsEdited(
                std::make_unique<nbx::PasLineFormatter>(plain, keyword, comment, literal),
                lineStates);
            redit->ScrollLines(firstVisible);
            // The size box's size, and the font stored; a bad size goes unsaid.
            if (ApplySizeBox()) {
                SaveFontParams();
            }
        } catch (const std::exception&) {
            // A failure leaves the text as it is; it is not reported.
        }
        redit->setUpdatesEnabled(true);
    }
    redit->SetSelStart(caret);
    Timer2->start();
}

std::span<const TForm1::Command> TForm1::HighlightingCommands() {
    static const Command rows[] = {
        {.member = &TForm1::pascal1,
         .look = {.name = "pascal1", .caption = "Подсветка синтаксиса (pascal)"},
         .execute = &TForm1::pascal1Click,
         .needs = {.replacesText = true}},
        // The same in the editor's menu.
        {.look = {.name = "ObjectPascal1", .caption = "ObjectPascal"},
         .execute = &TForm1::pascal1Click,
         .needs = {.replacesText = true}},
    };
    return rows;
}

void TForm1::pascal1Click() {
    const bool modified = redit->Modified();
    redit->HighlightAllowed = true;
    ApplyHighlighting();
    redit->SetModified(modified);
}
