// The application's main form: the window whose closing ends the program, that secondary
// windows stay above and that the error report flashes. Set once by the wizard.
#pragma once

class QWidget;

namespace fvd {

QWidget* MainForm();
void SetMainForm(QWidget* form);  // nullptr when the form goes away

}  // namespace fvd
