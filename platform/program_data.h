// The data folder of the running program (platform/data_folder.h), as the
// windows use it.
#pragma once

#include "platform/data_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace nbx {

inline QString ProgramDataFolder() {
    const std::filesystem::path program =
        QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
    return QFile::decodeName(DataFolder(program).c_str());
}

// Where syntax profiles are found: the user's own folder
// ($XDG_DATA_HOME/norbix), which a profile of the same name there wins,
// then the program's.
inline QStringList SyntaxProfileFolders() {
    return {QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                QStringLiteral("/norbix"),
            ProgramDataFolder()};
}

// The profile file of that name in the first of those folders that has it;
// in the program's folder when none has.
inline QString SyntaxProfilePath(const QString& fileName) {
    for (const QString& folder : SyntaxProfileFolders()) {
        const QString path = folder + QLatin1Char('/') + fileName;
        if (QFile::exists(path)) {
            return path;
        }
    }
    return ProgramDataFolder() + QLatin1Char('/') + fileName;
}

}  // namespace nbx
