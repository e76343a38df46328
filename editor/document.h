// The one document of the window: which file it is, how that file is written
// and how the text on show was obtained from it. The main window owns it and
// hands it to its editor, which keeps the form and the view encoding in it:
// each undo snapshot takes both and Undo brings them back with the text.
#pragma once

#include "codepage/view_encoding.h"
#include "editor/document_form.h"
#include "platform/file_identity.h"
#include "platform/untitled.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace nbx {

struct Document {
    // The path of the document's file, or kUntitled.
    QString fileName = QString::fromLatin1(kUntitled);
    // The file as it was read or last written; nothing while there was none.
    std::optional<FileIdentity> disk;
    // The form Save writes. The editor holds its text in the form's charset,
    // so a form is changed through the editor (SetForm, SetText, ReplaceText).
    DocumentForm form;
    // How the text on show was obtained: a ViewEncodingKind.
    std::uint8_t viewEncoding = kViewWin;
    // Put back into viewEncoding when the library reports a stopped conversion.
    std::uint8_t savedViewEncoding = kViewWin;
    // The detector's verdict on the file opened last (0 when it did not run).
    int detectedCodePage = 0;
};

}  // namespace nbx
