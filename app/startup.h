// What the program sets up before its main window exists.
#pragma once

#include "app/command_line.h"

class QApplication;
class QWidget;

namespace nbx {

// Prints the help, the version or the complaint about an unknown option and
// returns the exit status; kEdit asks for nothing to be printed.
int AnswerCommandLine(const CommandLine& commandLine);

// Title, Russian standard buttons, tool tips, the window icon and the fonts
// that the fixed layouts were drawn for.
void SetUpApplication(QApplication& application);

// Names the copies of old texts that saves cut short left behind, if any.
void ReportInterruptedSaves(QWidget* owner);

}  // namespace nbx
