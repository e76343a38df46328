/*
 * Settings pass through here in three steps: a key is opened, values are read or written through
 * it, and whatever went wrong is told in a message box. Opening recovers from two kinds of bad
 * file; for one of them it switches to a temporary store, which a function-level static remembers
 * so that later openings follow it. Reading goes on past a bad value: the reader takes the default
 * from the table, notes the name and leaves the telling to ReportReplaced. Callers therefore read
 * everything first and report last.
 */
#include "settings/settings_access.h"

#include "platform/dialogs.h"
#include "platform/log.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace nbx {
namespace {

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString Quoted(const QStringList& names) {
    QStringList quoted;
    for (const QString& name : names) {
        quoted << QLatin1Char('"') + name + QLatin1Char('"');
    }
    return quoted.join(QStringLiteral(", "));
}

void ShowSettingsError(QWidget* owner, const QString& text) {
    Dialogs().MessageBox(owner, text, QStringLiteral("Ошибка"), MessageIcon::Error, kButtonOk);
}

// Where the settings live this run: their file or, once that path has proved
// to name something other than a settings file, a private stand-in that
// starts from the defaults and goes with the program, so that nothing of the
// user's is moved or written.
struct SettingsPlace {
    std::filesystem::path requested;
    std::filesystem::path standInFolder;  // empty while the settings file is used

    ~SettingsPlace() { RemoveStandIn(); }
    std::filesystem::path Used() const {
        return standInFolder.empty() ? requested : standInFolder / "Norbix.reg";
    }
    void RemoveStandIn() {
        // With an error code, remove_all does not throw on a failed deletion; thrown from the
        // destructor, that would end the program.
        std::error_code ignored;
        if (!standInFolder.empty()) {
            std::filesystem::remove_all(standInFolder, ignored);
        }
        standInFolder.clear();
    }
};

SettingsPlace& Place() {
    static SettingsPlace place;
    const std::filesystem::path path = RegistryStore::DefaultPath();
    if (place.requested != path) {
        place.RemoveStandIn();
        place.requested = path;
    }
    return place;
}

// Moves the settings to a stand-in; false when none can be made.
bool UseStandIn() {
    SettingsPlace& place = Place();
    // mkdtemp overwrites the six X in place, so the pattern must be a writable string; afterwards
    // it holds the name of the folder created.
    std::string pattern = (std::filesystem::temp_directory_path() / "norbix-settings-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) {
        return false;
    }
    place.standInFolder = pattern;
    return true;
}

}  // namespace

RegistryStore ProgramSettings() {
    return RegistryStore(Place().Used());
}

// The inner handlers recover from the two known kinds of bad file. Whatever they throw themselves,
// like any other standard exception from the first Open, lands in the outer handler, which shows
// it and returns nothing, so callers must test the result.
std::optional<RegistryKey> OpenSettingsKey(QWidget* owner, bool create, std::string_view keyPath) {
    const RegistryStore store = ProgramSettings();
    try {
        try {
            return store.Open(keyPath, create);
        } catch (const ForeignSettingsFile& foreign) {
            qCInfo(lcNorbix) << foreign.what();
            if (!UseStandIn()) {
                throw;
            }
            ShowSettingsError(owner, QString::fromUtf8(foreign.what()) +
                                         QStringLiteral(". Настройки заданы по умолчанию и в этот "
                                                        "файл не записываются."));
            const RegistryStore standIn = ProgramSettings();
            standIn.Open(kSettingsKey, true).WriteValues(DefaultSettings());
            return standIn.Open(keyPath, create);
        } catch (const UnreadableSettingsFile& broken) {
            // The old file has to be out of the way before the defaults are written, because
            // `store` writes to the same path.
            const std::filesystem::path aside = store.SetAside();
            qCInfo(lcNorbix) << "unreadable settings file set aside as" << aside.c_str() << "-"
                             << broken.what();
            store.Open(kSettingsKey, true).WriteValues(DefaultSettings());
            // Without a new path there is no name to show, so the box is skipped; the log line is
            // written either way.
            if (!aside.empty()) {
                ShowSettingsError(
                    owner, QStringLiteral("Файл настроек не удалось прочитать (%1). Он сохранён "
                                          "как \"%2\"; настройки заданы по умолчанию.")
                               .arg(QString::fromUtf8(broken.what()),
                                    QString::fromStdString(aside.string())));
            }
            return store.Open(keyPath, create);
        }
    } catch (const std::exception& error) {
        ShowError(owner, QString::fromUtf8(error.what()));
        return std::nullopt;
    }
}

// Only exceptions derived from std::exception count as a failed write; anything else passes
// through to the caller.
bool WriteSetting(QWidget* owner, std::string_view name, const std::function<void()>& write) {
    try {
        write();
        return true;
    } catch (const std::exception& error) {
        ShowSettingsError(owner, QStringLiteral("Не удалось сохранить параметр \"%1\": %2")
                                     .arg(FromUtf8(name), QString::fromUtf8(error.what())));
        return false;
    }
}

// A name the table lacks gives 0. One it has must be an integer there, or std::get throws.
std::int32_t SettingsReader::Integer(std::string_view name) {
    if (const auto value = key_.ReadInteger(name)) {
        return *value;
    }
    MarkReplaced(name);
    const RegValue* fallback = DefaultSetting(name);
    return fallback ? std::get<std::int32_t>(fallback->data) : 0;
}

// Existence is tested first because Integer, behind Flag, would mark a missing value as replaced.
bool SettingsReader::AddedFlag(std::string_view name) {
    if (!key_.ValueExists(name)) {
        const RegValue* fallback = DefaultSetting(name);
        return fallback && std::get<std::int32_t>(fallback->data) != 0;
    }
    return Flag(name);
}

QString SettingsReader::Text(std::string_view name) {
    if (const auto value = key_.ReadString(name)) {
        return QString::fromStdString(*value);
    }
    MarkReplaced(name);
    const RegValue* fallback = DefaultSetting(name);
    return fallback ? QString::fromStdString(std::get<std::string>(fallback->data)) : QString();
}

std::vector<std::uint8_t> SettingsReader::Binary(std::string_view name) {
    if (auto value = key_.ReadBinary(name)) {
        return std::move(*value);
    }
    MarkReplaced(name);
    const RegValue* fallback = DefaultSetting(name);
    return fallback ? std::get<std::vector<std::uint8_t>>(fallback->data)
                    : std::vector<std::uint8_t>();
}

// `lowest` must not exceed `highest`, as std::clamp requires. In LoadParams a CP_numpart of 60000
// becomes 50000, which is then the lower bound for Cp_total: 15000 rises to 50000, and the step is
// 50000 / 50000 = 1.
std::int32_t SettingsReader::Within(std::string_view name, std::int32_t value, std::int32_t lowest,
                                    std::int32_t highest) {
    const std::int32_t within = std::clamp(value, lowest, highest);
    if (within != value) {
        moved_ << QStringLiteral("\"%1\" = %2").arg(FromUtf8(name)).arg(within);
    }
    return within;
}

void SettingsReader::MarkReplaced(std::string_view name) {
    const QString shown = FromUtf8(name);
    // Callers and table spell some names in different letter case, and a caller may mark a value
    // the reader has already marked; it is still listed once.
    if (!replaced_.contains(shown, Qt::CaseInsensitive)) {
        replaced_ << shown;
    }
}

// Both lists are left as they are, so a second call would show the same message again.
void SettingsReader::ReportReplaced(QWidget* owner) const {
    QStringList said;
    if (!replaced_.isEmpty()) {
        qCInfo(lcNorbix) << "settings values replaced by their defaults:" << replaced_;
        said << (replaced_.size() == 1
                     ? QStringLiteral("В настройках нет верного значения %1; взято значение "
                                      "по умолчанию.")
                           .arg(Quoted(replaced_))
                     : QStringLiteral("В настройках нет верных значений %1; взяты значения "
                                      "по умолчанию.")
                           .arg(Quoted(replaced_)));
    }
    if (!moved_.isEmpty()) {
        said << QStringLiteral("Значения вне допустимых пределов заменены ближайшими: %1.")
                    .arg(moved_.join(QStringLiteral(", ")));
    }
    if (!said.isEmpty()) {
        ShowSettingsError(owner, said.join(QLatin1Char(' ')));
    }
}

void CompleteDefaults(QWidget* owner, RegistryKey& key) {
    std::vector<RegValue> missing;
    QStringList names;
    for (const RegValue& value : DefaultSettings()) {
        if (!key.ValueExists(value.name)) {
            missing.push_back(value);
            if (value.name != kDefaultsMarker) {
                names << FromUtf8(value.name);
            }
        }
    }
    // The empty test comes first, as front() needs an element. All missing values go in one write,
    // and a failure names just the first of them.
    if (missing.empty() ||
        !WriteSetting(owner, missing.front().name, [&] { key.WriteValues(missing); })) {
        return;
    }
    // With everything missing this is a first start, and with only the marker missing `names` is
    // empty; both stay silent. A key lacking just SyntaxMask gets the message.
    if (missing.size() < DefaultSettings().size() && !names.isEmpty()) {
        qCInfo(lcNorbix) << "settings completed with their defaults:" << names;
        ShowSettingsError(owner, QStringLiteral("В файле настроек не хватало значений %1; они "
                                                "заданы по умолчанию.")
                                     .arg(Quoted(names)));
    }
}

}  // namespace nbx
