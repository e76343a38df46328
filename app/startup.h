// What the program sets up before its main window exists.
#pragma once

class QApplication;

namespace nbx {

// Title, Russian standard buttons, tool tips and the fonts that the fixed
// layouts were drawn for.
void SetUpApplication(QApplication& application);

}  // namespace nbx
