#include "platform/log.h"

// Warnings and worse show without a rule; what is logged here is info.
Q_LOGGING_CATEGORY(lcNorbix, "norbix", QtWarningMsg)
