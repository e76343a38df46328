// The data folder of the running program (platform/data_folder.h), as the
// windows use it.
#pragma once

#include "platform/data_folder.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>

namespace nbx {

inline QString ProgramDataFolder() {
    const std::filesystem::path program =
        QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
    return QFile::decodeName(DataFolder(program).c_str());
}

}  // namespace nbx
