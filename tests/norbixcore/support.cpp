/*
 * Supplies the conversion tests with input bytes, a message sink and a list of the functions under
 * test. Attach in the header registers Send with the recorder as context, so the recorder must
 * outlive its registration. Send stores messages in the order that Progress later filters.
 */
#include "support.h"

namespace nbx::test {

std::string Win(std::string_view utf8) {
    std::optional<std::string> win = Iconv("UTF-8", "CP1251", utf8);
    if (!win) {
        // The failure does not stop the caller, which goes on with an empty string.
        ADD_FAILURE() << "not Windows-1251 text: " << utf8;
        return {};
    }
    return *win;
}

std::string AllBytes() {
    std::string bytes(256, '\0');
    for (int i = 0; i < 256; ++i) {
        bytes[i] = static_cast<char>(i);
    }
    return bytes;
}

void Recorder::Send(void* context, unsigned id, intptr_t wParam, intptr_t lParam) {
    auto* self = static_cast<Recorder*>(context);
    const Message message{id, wParam, lParam};
    self->messages.push_back(message);
    // The message is stored first, so nested ones follow it. The handler gets the local copy,
    // because a nested push_back may reallocate the vector.
    if (self->onMessage) {
        self->onMessage(message);  // may send nested messages
    }
}

std::vector<intptr_t> Recorder::Progress() const {
    std::vector<intptr_t> values;
    for (const Message& m : messages) {
        if (m.wParam >= 0) {
            values.push_back(m.wParam);
        }
    }
    return values;
}

std::vector<TextFunction> TextFunctions() {
    return {
        {"WinTo866", [](std::string_view s) { return lib::WinTo866(s); }},
        {"WinToKoi8", [](std::string_view s) { return lib::WinToKoi8(s); }},
        {"Koi8ToWin", [](std::string_view s) { return lib::Koi8ToWin(s); }},
        {"DosToWin", [](std::string_view s) { return lib::DosToWin(s, false); }},
        {"DosToWinDrawn", [](std::string_view s) { return lib::DosToWin(s, true); }},
        {"english", [](std::string_view s) { return lib::english(s); }},
        {"Russian", [](std::string_view s) { return lib::Russian(s); }},
    };
}

}  // namespace nbx::test
