// The main window's settings: the defaults of the first start, loading them
// into the window, and the single values it writes back.
#include "app/main.h"

#include "editor/VxRichEdit.h"
#include "platform/ansi_text.h"
#include "platform/dialogs.h"
#include "platform/program_data.h"
#include "settings/VxPosSave.h"
#include "settings/colour_text.h"
#include "settings/params.h"
#include "settings/settings_access.h"
#include "settings/settings_records.h"
#include "settings/system_colours.h"
#include "syntax/syntax_profile.h"

#include <QFile>
#include <QFileInfo>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <array>

void TForm1::CreateDefRegParams() {
    auto key = nbx::OpenSettingsKey(this, true);
    if (!key || key->ValueExists(nbx::kDefaultsMarker)) {
        return;
    }
    // Values already there stay: a file cut before the marker keeps them.
    nbx::CompleteDefaults(this, *key);
}

void TForm1::LoadParams(FontLoading font) {
    const bool modified = redit->Modified();
    const auto key = nbx::OpenSettingsKey(this, true);
    if (!key) {
        return;
    }
    nbx::SettingsReader values(*key);
    WheelSpeed = static_cast<std::uint8_t>(values.Integer("WheelSpeed") & 0xFF);
    if (font == FontLoading::kLoad) {
        ApplyFontParams(values);
    }
    DrawDosTables = values.Flag("DrawDosTables");
    SampleLength = values.Integer("CP_numpart");
    if (SampleLength < 1) {
        // A hand-edited divisor of 0 or less would divide by zero.
        values.MarkReplaced("CP_numpart");
        SampleLength = std::get<std::int32_t>(nbx::DefaultSetting("CP_numpart")->data);
    }
    // Within what the options offer, and no larger divisor than the amount
    // it divides: a step of 0 would turn the recognition off unseen.
    SampleLength = values.Within("CP_numpart", SampleLength, 1, nbx::kMaxSampledText);
    SampleStep =
        values.Within("Cp_total", values.Integer("Cp_total"), SampleLength, nbx::kMaxSampledText) /
        SampleLength;
    AutoDetectCP = values.Flag("AutoDetectCP");
    DetectWholeText = values.AddedFlag("DetectWholeText");
    ShowCPDlg = values.Flag("ShowCPDlg");
    // Settings of older versions lack it: off, without a word.
    HtmlJavaScript = key->ReadInteger("HtmlJavaScript").value_or(0) != 0;
    // The form of new documents: absent from settings written before there
    // was one, which is no fault; a value out of range is.
    if (const auto encoding = key->ReadInteger("NewFileEncoding")) {
        if (*encoding >= 0 && *encoding <= static_cast<int>(nbx::FileEncoding::kUtf16Be)) {
            NewFileForm.encoding = static_cast<nbx::FileEncoding>(*encoding);
            NewFileForm.byteOrderMark = NewFileForm.encoding >= nbx::FileEncoding::kUtf16Le;
        } else {
            values.MarkReplaced("NewFileEncoding");
        }
    }
    if (const auto lineEnd = key->ReadInteger("NewFileLineEnd")) {
        if (*lineEnd >= 0 && *lineEnd <= static_cast<int>(nbx::LineEnd::kCr)) {
            NewFileForm.lineEnd = static_cast<nbx::LineEnd>(*lineEnd);
        } else {
            values.MarkReplaced("NewFileLineEnd");
        }
    }
    redit->SetWordWrap(values.Flag("WordWrap"));
    N35->setChecked(redit->WordWrap());
    ShowBarsFromSettings(values.Flag("StdBar"), values.Flag("FormatBar"), values.Flag("StatBar"),
                         values.Flag("MenuBar"), values.Flag("EncBar"));
    FontExample = values.Text("FontExample").left(20);
    FilterIndex = values.Integer("FilterIndex");
    SyntaxFile = values.Text("SyntaxFile");
    redit->SyntaxFilePath = nbx::SyntaxProfilePath(SyntaxFile);
    AutoSyntax = values.Flag("AutoSyntax");
    const QString editColor = values.Text("EditColor");
    auto colour = nbx::TextToColour(editColor.toStdString());
    if (!colour) {
        values.MarkReplaced("EditColor");
        colour = nbx::TextToColour(std::get<std::string>(nbx::DefaultSetting("EditColor")->data));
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
    // A highlighted view takes the colours of a newly chosen profile at once.
    ApplyHighlighting();
    UpdateCaption();
    redit->SetModified(modified);
}

void TForm1::LoadSyntaxProfile() {
    const QString& path = redit->SyntaxFilePath;
    if (!QFile::exists(path)) {
        nbx::Dialogs().MessageBox(this, QStringLiteral("Файл параметров синтаксиса не найден!"),
                                  QStringLiteral("Ошибка"), nbx::MessageIcon::Error,
                                  nbx::kButtonOk);
        return;
    }
    try {
        nbx::ReadSyntaxProfile(nbx::ToPath(path), *SyntaxColours);
        const auto records = {nbx::SyntaxProfile::kPlain, nbx::SyntaxProfile::kKeyword,
                              nbx::SyntaxProfile::kComment, nbx::SyntaxProfile::kLiteral};
        if (std::any_of(records.begin(), records.end(),
                        [&](auto record) { return SyntaxColours->Colour(record) < 0; })) {
            nbx::Dialogs().MessageBox(
                this,
                QStringLiteral("Профиль синтаксиса \"") + QFileInfo(path).fileName() +
                    QStringLiteral("\" задаёт системный или недопустимый цвет; такой текст "
                                   "показывается чёрным."),
                nbx::kApplicationTitle, nbx::MessageIcon::Warning, nbx::kButtonOk);
        }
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
    if (!record || record->size < nbx::kMinFontSize || record->size > nbx::kMaxFontSize) {
        values.MarkReplaced("Font");
        record = nbx::FontRecord{};
    }
    redit->setUpdatesEnabled(false);
    QFont font(nbx::AnsiToQString(record->faceName));
    font.setPointSize(record->size);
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
    record.faceName = nbx::QStringToAnsi(font.family()).substr(0, nbx::FontRecord::kMaxNameLength);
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
    nbx::Dialogs().ExecModal(dialog);
}

namespace {

// Slots of the bars in the record of their places.
constexpr int kBarSlots = 4;

}  // namespace

void TForm1::LoadPanels() {
    const auto key = nbx::OpenSettingsKey(this, true);
    if (!key) {
        return;
    }
    const auto bytes = key->ReadBinary("Panels");
    // Until the window has closed once the bars keep their first places.
    const auto record = bytes ? nbx::PanelsRecord::Decode(*bytes) : std::nullopt;
    if (!record) {
        return;
    }
    // The band container is the window's top tool-bar area: the bars keep
    // their rows and their order within a row; Qt packs them from the left.
    QToolBar* const bars[kBarSlots] = {MenuBar1, ToolBar1, ToolBar2, ToolBar3};
    std::array<int, kBarSlots> order{0, 1, 2, 3};
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return std::pair(record->tops[a], record->lefts[a]) <
               std::pair(record->tops[b], record->lefts[b]);
    });
    std::array<bool, kBarSlots> shown{};
    for (int i = 0; i < kBarSlots; ++i) {
        shown[i] = !bars[i]->isHidden();
        removeToolBarBreak(bars[i]);
        removeToolBar(bars[i]);
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && record->tops[order[i]] != record->tops[order[i - 1]]) {
            addToolBarBreak();
        }
        addToolBar(Qt::TopToolBarArea, bars[order[i]]);
        bars[order[i]]->setVisible(shown[order[i]]);
    }
}

void TForm1::SavePanels() {
    nbx::PanelsRecord record;
    QToolBar* const bars[kBarSlots] = {MenuBar1, ToolBar1, ToolBar2, ToolBar3};
    for (int i = 0; i < kBarSlots; ++i) {
        record.tops[i] = bars[i]->y();
        record.lefts[i] = bars[i]->x();
    }
    if (auto key = nbx::OpenSettingsKey(this, true)) {
        nbx::WriteSetting(this, "Panels", [&] { key->WriteBinary("Panels", record.Encode()); });
    }
}
