#include "editor/document_form.h"

#include <cstring>

namespace nbx {

void LineEndCounts::Count(std::string_view bytes) {
    std::size_t at = 0;
    if (pendingCr) {
        pendingCr = false;
        if (!bytes.empty() && bytes[0] == '\n') {
            ++crLf;
            at = 1;
        } else {
            ++cr;
        }
    }
    const char* data = bytes.data();
    const std::size_t size = bytes.size();
    while (at < size) {
        // Line ends are rare beside the other bytes: find each with memchr.
        const void* nextCr = std::memchr(data + at, '\r', size - at);
        const std::size_t crAt =
            nextCr ? static_cast<std::size_t>(static_cast<const char*>(nextCr) - data) : size;
        for (const void* lfp = std::memchr(data + at, '\n', crAt - at); lfp;
             lfp = std::memchr(data + at, '\n', crAt - at)) {
            ++lf;
            at = static_cast<std::size_t>(static_cast<const char*>(lfp) - data) + 1;
        }
        if (crAt == size) {
            break;
        }
        if (crAt + 1 == size) {
            pendingCr = true;
            break;
        }
        if (data[crAt + 1] == '\n') {
            ++crLf;
            at = crAt + 2;
        } else {
            ++cr;
            at = crAt + 1;
        }
    }
}

LineEnd LineEndCounts::MostFrequent(LineEnd fallback) const {
    const std::size_t lone = cr + (pendingCr ? 1 : 0);
    if (crLf == 0 && lone == 0 && lf == 0) {
        return fallback;
    }
    if (crLf >= lf && crLf >= lone) {
        return LineEnd::kCrLf;
    }
    return lf >= lone ? LineEnd::kLf : LineEnd::kCr;
}

bool LineEndCounts::Mixed() const {
    const std::size_t lone = cr + (pendingCr ? 1 : 0);
    return (crLf > 0) + (lone > 0) + (lf > 0) > 1;
}

std::string WithLineEnds(std::string_view text, LineEnd lineEnd) {
    if (lineEnd == LineEnd::kCrLf) {
        return std::string(text);
    }
    const char single = lineEnd == LineEnd::kLf ? '\n' : '\r';
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t cr = text.find('\r', at);
        if (cr == std::string_view::npos) {
            out.append(text.substr(at));
            break;
        }
        out.append(text.substr(at, cr - at));
        out += single;
        at = cr + (cr + 1 < text.size() && text[cr + 1] == '\n' ? 2 : 1);
    }
    return out;
}

const char* LineEndName(LineEnd lineEnd) {
    switch (lineEnd) {
        case LineEnd::kLf:
            return "LF";
        case LineEnd::kCr:
            return "CR";
        case LineEnd::kCrLf:
            break;
    }
    return "CR LF";
}

const char* EncodingName(FileEncoding encoding) {
    switch (encoding) {
        case FileEncoding::kCp866:
            return "DOS";
        case FileEncoding::kKoi8r:
            return "KOI";
        case FileEncoding::kUtf8:
            return "UTF-8";
        case FileEncoding::kUtf16Le:
            return "UTF-16LE";
        case FileEncoding::kUtf16Be:
            return "UTF-16BE";
        case FileEncoding::kWin1251:
            break;
    }
    return "WIN";
}

}  // namespace nbx
