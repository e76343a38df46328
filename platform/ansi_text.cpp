/*
 * Converts text in two separate ways. Document text maps one byte to one UTF-16 unit through the
 * Windows-1251 tables, while file names are decoded as UTF-8 with an escape for bytes that do not
 * decode. A relative name is joined to the current folder in escaped form, and turns back into
 * bytes only when a path is built.
 */
#include "platform/ansi_text.h"

#include "platform/ansi_codepage.h"
#include "platform/utf8_text.h"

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

namespace {

constexpr char16_t kEscapedByte = 0xDC00;

}  // namespace

QString FileNameFromBytes(std::string_view bytes) {
    QString name;
    name.reserve(static_cast<qsizetype>(bytes.size()));
    for (std::size_t at = 0; at < bytes.size();) {
        const unsigned char byte = static_cast<unsigned char>(bytes[at]);
        if (byte < 0x80) {
            name += QChar(byte);
            ++at;
        } else if (const auto character = DecodeUtf8At(bytes, at)) {
            name += QString::fromUcs4(&character->code, 1);
            at += character->length;
        } else {
            // Byte E0h becomes U+DCE0. Only one byte is passed over, so decoding starts afresh at
            // the next.
            name += QChar(static_cast<char16_t>(kEscapedByte + byte));
            ++at;
        }
    }
    return name;
}

std::string FileNameBytes(const QString& fileName) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(fileName.size()));
    const qsizetype size = fileName.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = fileName.at(i).unicode();
        if (unit >= kEscapedByte + 0x80 && unit <= kEscapedByte + 0xFF) {
            bytes += static_cast<char>(unit - kEscapedByte);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size &&
                   QChar::isLowSurrogate(fileName.at(i + 1).unicode())) {
            bytes += fileName.mid(i, 2).toStdString();
            // Skips the low half, which may itself lie in the escape range: U+1F480 is D83D DC80,
            // and DC80 read alone would add a stray byte 80h.
            ++i;
        } else {
            bytes += QString(QChar(unit)).toStdString();
        }
    }
    return bytes;
}

QString AbsoluteFileName(const QString& fileName) {
    if (fileName.isEmpty() || fileName.startsWith(QLatin1Char('/'))) {
        return fileName;
    }
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    if (error) {
        // With no current folder to be had, the name stays relative.
        return fileName;
    }
    // Not cleaned: "a/../b" need not be "b" when "a" is a link or missing.
    QString absolute = FileNameFromBytes(folder.native());
    // The root folder already ends in a slash.
    if (!absolute.endsWith(QLatin1Char('/'))) {
        absolute += QLatin1Char('/');
    }
    return absolute + fileName;
}

std::filesystem::path ToPath(const QString& fileName) {
    return std::filesystem::path(FileNameBytes(fileName));
}

}  // namespace nbx
