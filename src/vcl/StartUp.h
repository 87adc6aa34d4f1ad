#pragma once

#include <initializer_list>

#include "rtl/Exceptions.h"

namespace vcl {

// What the run-time library shows when an error escapes before the message loop runs.
void ShowApplicationError(const rtl::Exception& e, const void* address);
// The same box from its parts, made without the heap (it may tell of a want of memory); a message
// too long for it is cut.
void ShowApplicationErrorBox(const char* className, const wchar_t* message, const void* address) noexcept;

// Makes the C++ run time's state for the exceptions of the calling thread, which it would make at
// the thread's first throw with allocations it does not check, and the error that tells of a want
// of memory. A failure shows the Application Error box and ends the process with exit code 1.
void PrepareFirstException();

// One step of start-up, before the message loop.
using TStartUpStep = void (*)();
// Runs the steps in turn and answers 0. An exception of any kind that escapes a step ends start-up
// there: the last-chance box tells it (rtl::HandleCurrentException names it), at the step's
// address, and the answer is 1, the program's exit code.
int RunStartUp(std::initializer_list<TStartUpStep> steps) noexcept;

}  // namespace vcl
