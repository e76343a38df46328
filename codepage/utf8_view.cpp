// The UTF-8 view: a file in UTF-8 shown decoded, and saved as UTF-8 again.
#include "app/main.h"

#include "codepage/detector.h"
#include "codepage/view_encoding.h"
#include "codepage/view_switch.h"
#include "editor/VxRichEdit.h"
#include "platform/dialogs.h"
#include "platform/utf8_text.h"

bool TForm1::DecodeUtf8(std::string& bytes) {
    std::size_t missing = 0;
    std::optional<std::string> decoded = nbx::Utf8ToAnsi(bytes, &missing);
    if (!decoded) {
        // Turned into "?" the characters would be lost at the next Save.
        nbx::Dialogs().MessageBox(
            this,
            QStringLiteral("Файл \"%1\" записан в UTF-8 и содержит символы, которых нет в "
                           "кодировке Windows-1251 (первый из них - в байте %2). Он показан без "
                           "преобразования, чтобы при сохранении ничего не потерялось.")
                .arg(FileName)
                .arg(missing),
            QStringLiteral("UTF-8"), nbx::MessageIcon::Information, nbx::kButtonOk);
        return false;
    }
    Utf8Mark = bytes.starts_with(nbx::kUtf8Mark);
    bytes = std::move(*decoded);
    return true;
}

std::string TForm1::DocumentBytes(std::string_view text) const {
    if (nbx::ViewEncoding != nbx::kViewUtf8) {
        return std::string(text);
    }
    return nbx::Utf8FileBytes(text, Utf8Mark);
}

void TForm1::ShowAsUtf8() {
    if (nbx::ViewEncoding == nbx::kViewUtf8) {
        return;
    }
    // The text's bytes as the file holds them: what "Win1251" would show.
    std::string bytes = redit->Text();
    for (const nbx::Conversion conversion :
         nbx::PlanViewSwitch(nbx::kWin1251, nbx::ViewEncoding).conversions) {
        bytes = nbx::ApplyConversion(conversion, bytes, DrawDosTables, Utf8Mark);
    }
    if (!DecodeUtf8(bytes)) {
        return;
    }
    redit->BeginUndoStep();
    nbx::SavedViewEncoding = nbx::ViewEncoding;
    redit->ReplaceText(bytes);
    nbx::ViewEncoding = nbx::kViewUtf8;
}
