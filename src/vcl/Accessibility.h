#pragma once

#include <windows.h>

namespace vcl {

class TForm;
class TEdit;

// Posted to a form for the default action of its control with the child id wParam: the control's
// click, run by the form's window procedure like a click, after the caller has its answer.
inline constexpr UINT AccessibleActionMessage = WM_APP + 1;

// WM_GETOBJECT for a form: for OBJID_CLIENT, an accessible object of its own whose children are the
// controls the window offers (TFormControls), in the order of its description; 0 for anything else,
// or where the system's accessibility library cannot be had, for DefWindowProc to answer with the
// system's. The library is loaded at the first question, so that a run that nobody reads costs
// nothing.
LRESULT AnswerGetObject(TForm& form, WPARAM wParam, LPARAM lParam);
// The same for an edit box: the system's object for it, named by the labels around it.
LRESULT AnswerEditGetObject(TEdit& edit, WPARAM wParam, LPARAM lParam);
// Runs the default action that AccessibleActionMessage carries, if a click could reach the control
// now (its window shown and enabled, the control offered).
void RunAccessibleAction(TForm& form, long childId);

}  // namespace vcl
