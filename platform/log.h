// The program's one logging category, "norbix", for what was skipped or
// repaired on the way: a missing translation, a font not found, a settings
// file set aside. Quiet by default; QT_LOGGING_RULES="norbix.info=true"
// shows it.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcNorbix)
