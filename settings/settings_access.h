// Opening the program's settings for the windows: a broken settings file is
// set aside and replaced by the defaults, a failed write is reported naming
// the value, and a value that is missing or of another kind reads as its
// default.
#pragma once

#include "platform/registry_store.h"
#include "settings/settings_defaults.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string_view>

class QWidget;

namespace nbx {

// The store at its place for the current user.
RegistryStore ProgramSettings();

// Opens `keyPath` of the program's store. A file that cannot be parsed is
// renamed aside, the defaults are written, and the user is told where the
// old file went; any other failure is reported and gives nothing.
std::optional<RegistryKey> OpenSettingsKey(QWidget* owner, bool create,
                                           std::string_view keyPath = kSettingsKey);

// Writes the defaults that `key` lacks, leaving the values it has; where it
// had some but not all (a file cut short, or edited by hand), the user is
// told which were added.
void CompleteDefaults(QWidget* owner, RegistryKey& key);

// Runs `write`; a failure is shown in an error box naming the value.
// Returns whether it succeeded.
bool WriteSetting(QWidget* owner, std::string_view name, const std::function<void()>& write);

// Reads the values of an opened key; one of the table that is missing or of
// another kind reads as its default, and the reader remembers which.
class SettingsReader {
  public:
    explicit SettingsReader(const RegistryKey& key) : key_(key) {}

    std::int32_t Integer(std::string_view name);
    // `value` of `name` brought into [lowest, highest]; the reader remembers
    // a value it moved.
    std::int32_t Within(std::string_view name, std::int32_t value, std::int32_t lowest,
                        std::int32_t highest);
    bool Flag(std::string_view name) { return Integer(name) != 0; }
    // A flag that settings written before it existed lack: missing, it reads as
    // its default without a word; of another kind, it is replaced as any other.
    bool AddedFlag(std::string_view name);
    QString Text(std::string_view name);
    std::vector<std::uint8_t> Binary(std::string_view name);
    // For records that decode only at their own length.
    void MarkReplaced(std::string_view name);

    // One message naming every value that was replaced or moved, if any.
    void ReportReplaced(QWidget* owner) const;

  private:
    const RegistryKey& key_;
    QStringList replaced_;
    QStringList moved_;  // "name" = the value taken
};

}  // namespace nbx
