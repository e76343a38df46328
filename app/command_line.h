// What the editor's command line asks for; Qt's strings, no windows.
#pragma once

#include <QString>
#include <QStringList>

namespace nbx {

// What the command line asks of the program.
struct CommandLine {
    enum class Request { kEdit, kHelp, kVersion, kUnknownOption };
    Request request = Request::kEdit;
    // kEdit: the file to open; empty for none.
    QString file;
    // kUnknownOption: the option as given.
    QString option;
};

// `arguments` are those after the program's name. Options come before the
// file; "--" ends them, so that a file named like an option can be opened.
// The first other argument is the file, and what follows it is ignored.
CommandLine ReadCommandLine(const QStringList& arguments);

// How many of the program's arguments, its name first, the toolkit may
// take its options from: those before "--". `arguments` are those after
// the name.
int ToolkitArgumentCount(const QStringList& arguments);

}  // namespace nbx
