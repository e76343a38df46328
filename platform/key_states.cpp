/*
 * A lock key's state comes from injected values when there are some, and otherwise from the X
 * server's named indicator. Whatever keeps the indicator from being read, such as a build without
 * X11, counts as off.
 */
#include "platform/key_states.h"

#include <QGuiApplication>

#if defined(NORBIX_HAVE_X11)
// Xlib's macros (None, Bool, KeyPress, ...) clash with Qt names: after Qt.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#endif

namespace nbx {
namespace {

std::optional<std::array<bool, 3>>& Injected() {
    static std::optional<std::array<bool, 3>> injected;
    return injected;
}

#if defined(NORBIX_HAVE_X11)
bool IndicatorLit(LockKey key) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return false;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 != nullptr ? x11->display() : nullptr;
    if (display == nullptr) {
        return false;
    }
    // In the order of LockKey, whose value is the index: CapsLock is 1 and picks "Caps Lock".
    static const char* const kNames[] = {"Num Lock", "Caps Lock", "Scroll Lock"};
    // Atoms live as long as the server connection, which is the program's.
    static Display* atomsOf = nullptr;
    static Atom atoms[3] = {};
    // Interning asks the server, so the atoms are kept and fetched again only for another display.
    if (atomsOf != display) {
        for (int i = 0; i < 3; ++i) {
            atoms[i] = XInternAtom(display, kNames[i], False);
        }
        atomsOf = display;
    }
    Bool lit = False;
    // Fails when the keyboard has no indicator of that name.
    if (!XkbGetNamedIndicator(display, atoms[static_cast<int>(key)], nullptr, &lit, nullptr,
                              nullptr)) {
        return false;
    }
    return lit != False;
}
#else
bool IndicatorLit(LockKey) {
    return false;
}
#endif

}  // namespace

std::int32_t GetKeyState(LockKey key) {
    // Tests whether states were injected, not their values: three times false still overrides the
    // keyboard.
    if (const auto& injected = Injected()) {
        return (*injected)[static_cast<std::size_t>(key)] ? 1 : 0;
    }
    return IndicatorLit(key) ? 1 : 0;
}

void InjectKeyStates(std::optional<std::array<bool, 3>> states) {
    Injected() = states;
}

}  // namespace nbx
