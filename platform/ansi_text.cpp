#include "platform/ansi_text.h"

#include "platform/ansi_codepage.h"

#include <QFile>

namespace nbx {

QString AnsiToQString(std::string_view bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text[static_cast<qsizetype>(i)] =
            QChar(ansi::ToUnicode(static_cast<unsigned char>(bytes[i])));
    }
    return text;
}

std::string QStringToAnsi(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar ch : text) {
        bytes += static_cast<char>(ansi::FromUnicode(ch.unicode()));
    }
    return bytes;
}

std::filesystem::path ToPath(const QString& fileName) {
    return std::filesystem::path(QFile::encodeName(fileName).toStdString());
}

}  // namespace nbx
