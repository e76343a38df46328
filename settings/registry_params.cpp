// The main window's settings: the defaults of the first start, loading them
// into the window, and the single values it writes back.
#include "app/main.h"

#include "editor/VxRichEdit.h"
#include "editor/wheel_speed.h"
#include "platform/ansi_codepage.h"
#include "platform/dialogs.h"
#include "settings/VxPosSave.h"
#include "settings/colour_text.h"
#include "settings/params.h"
#include "settings/settings_access.h"
#include "settings/settings_records.h"
#include "settings/system_colours.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStatusBar>
#include <QTimer>

namespace {

QString FromAnsi(const std::string& bytes) {
    QString text;
    for (const char byte : bytes) {
        text += QChar(nbx::ansi::ToUnicode(static_cast<unsigned char>(byte)));
    }
    return text;
}

std::string ToAnsi(const QString& text) {
    std::string bytes;
    for (const QChar ch : text) {
        bytes += static_cast<char>(nbx::ansi::FromUnicode(ch.unicode()));
    }
    return bytes;
}

}  // namespace

void TForm1::CreateDefRegParams() {
    auto key = nbx::OpenSettingsKey(this, true);
    if (!key || key->ValueExists(nbx::kDefaultsMarker)) {
        return;
    }
    nbx::WriteSetting(this, nbx::DefaultSettings().front().name,
                      [&] { key->WriteValues(nbx::DefaultSettings()); });
}

void TForm1::LoadParams(int n) {
    const bool modified = redit->Modified();
    const auto key = nbx::OpenSettingsKey(this, true);
    if (!key) {
        return;
    }
    nbx::SettingsReader values(*key);
    nbx::WheelSpeed = static_cast<std::uint8_t>(values.Integer("WheelSpeed") & 0xFF);
    if (n == 0) {
        ApplyFontParams(values);
    }
    DrawDosTables = values.Flag("DrawDosTables");
    SampleStep = values.Integer("Cp_total");
    SampleLength = values.Integer("CP_numpart");
    if (SampleLength < 1) {
        // A hand-edited divisor of 0 or less would divide by zero.
        values.MarkReplaced("CP_numpart");
        SampleLength = std::get<std::int32_t>(nbx::DefaultSetting("CP_numpart")->data);
    }
    SampleStep /= SampleLength;
    AutoDetectCP = values.Flag("AutoDetectCP");
    ShowCPDlg = values.Flag("ShowCPDlg");
    redit->SetWordWrap(values.Flag("WordWrap"));
    // The mark of "Перенос по словам", the tool bars and the view actions'
    // marks follow "WordWrap", "StdBar", "FormatBar", "MenuBar" and "EncBar"
    // here once the menus and bars exist.
    NewStatusBar1->setVisible(values.Flag("StatBar"));
    FontExample = values.Text("FontExample").left(20);
    FilterIndex = values.Integer("FilterIndex");
    SyntaxFile = values.Text("SyntaxFile");
    redit->SyntaxFilePath = QCoreApplication::applicationDirPath() + QDir::separator() + SyntaxFile;
    AutoSyntax = values.Flag("AutoSyntax");
    const QString editColor = values.Text("EditColor");
    auto colour = nbx::TextToColor(editColor.toStdString());
    if (!colour) {
        values.MarkReplaced("EditColor");
        colour = nbx::TextToColor(std::get<std::string>(nbx::DefaultSetting("EditColor")->data));
    }
    redit->SetBackgroundColour(nbx::PaintColour(*colour));
    ShowFullPath = values.Flag("ShowFullPath");
    SyntaxMask = values.Text("SyntaxMask");
    const std::int32_t autosaveDelay = values.Integer("AutoSaveDelay");
    if (autosaveDelay > 0) {
        AutosaveTimer->start(autosaveDelay);
    } else {
        AutosaveTimer->stop();
    }
    values.ReportReplaced(this);
    LoadSyntaxProfile();
    UpdateCaption();
    redit->SetModified(modified);
}

void TForm1::LoadSyntaxProfile() {
    const QString& path = redit->SyntaxFilePath;
    if (!QFile::exists(path)) {
        nbx::Dialogs().messageBox(this, QStringLiteral("Файл параметров синтаксиса не найден!"),
                                  QStringLiteral("Ошибка"), nbx::MessageIcon::Error,
                                  nbx::kButtonOk);
        return;
    }
    try {
        nbx::ReadSyntaxProfile(std::filesystem::path(QFile::encodeName(path).toStdString()),
                               SyntaxColours);
    } catch (const nbx::FileError& error) {
        nbx::ShowError(this, QString::fromUtf8(error.what()));
    }
}

void TForm1::LoadFontParams() {
    const auto key = nbx::OpenSettingsKey(this, true);
    if (!key) {
        return;
    }
    nbx::SettingsReader values(*key);
    ApplyFontParams(values);
    values.ReportReplaced(this);
}

// Shared by LoadFontParams and LoadParams, so that one loading reports the
// values it replaced once.
void TForm1::ApplyFontParams(nbx::SettingsReader& values) {
    auto record = nbx::FontRecord::Decode(values.Binary("Font"));
    if (!record) {
        values.MarkReplaced("Font");
        record = nbx::FontRecord{};
    }
    redit->setUpdatesEnabled(false);
    QFont font(FromAnsi(record->faceName));
    font.setPointSize(record->size > 0 ? record->size : nbx::FontRecord{}.size);
    font.setBold(record->style & nbx::FontRecord::kBold);
    font.setItalic(record->style & nbx::FontRecord::kItalic);
    font.setUnderline(record->style & nbx::FontRecord::kUnderline);
    font.setStrikeOut(record->style & nbx::FontRecord::kStrikeOut);
    redit->SetEditorFont(font, nbx::PaintColour(record->colour, nbx::kSysWindowText));
    redit->setUpdatesEnabled(true);
}

void TForm1::SaveFontParams() {
    const QFont font = redit->EditorFont();
    nbx::FontRecord record;
    record.size = font.pointSize();
    record.faceName = ToAnsi(font.family()).substr(0, nbx::FontRecord::kMaxNameLength);
    record.style = static_cast<std::uint8_t>((font.bold() ? nbx::FontRecord::kBold : 0) |
                                             (font.italic() ? nbx::FontRecord::kItalic : 0) |
                                             (font.underline() ? nbx::FontRecord::kUnderline : 0) |
                                             (font.strikeOut() ? nbx::FontRecord::kStrikeOut : 0));
    record.colour = nbx::ValueOfColour(redit->FontColour());
    if (auto key = nbx::OpenSettingsKey(this, true)) {
        nbx::WriteSetting(this, "Font", [&] { key->WriteBinary("Font", record.Encode()); });
    }
}

void TForm1::StoreFilterIndex(std::int32_t index) {
    if (auto key = nbx::OpenSettingsKey(this, true)) {
        nbx::WriteSetting(this, "FilterIndex", [&] { key->WriteInteger("FilterIndex", index); });
    }
    FilterIndex = index;
}

void TForm1::N28Click() {
    TParamForm dialog(this);
    nbx::Dialogs().execModal(dialog);
}
