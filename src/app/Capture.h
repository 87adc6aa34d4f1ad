#pragma once

#include <functional>
#include <string>

#include "rtl/Moment.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Handles.h"
#include "vcl/SysUtils.h"

// Where the capture reads the screen through: WholeScreenDC, the device context of the whole
// screen (GetDC(nullptr)), which the system may fail to give.
using TScreenDCSource = vcl::TWindowDC (*)();
vcl::TWindowDC WholeScreenDC();
// Where the capture takes its moment from: the local clock (vcl::Now), or a fixed one in tests.
using TClock = rtl::TMoment (*)();

// A screen the system tells no size for: nothing to capture, and no file made.
inline constexpr char16_t ScreenSizeUnknownMessage[] = u"Не удалось узнать размер экрана";

// One picture of the primary monitor into a new bitmap file in the current folder: every step of
// the main window's capture routine but showing the window again.
//
// `image` is the capture image: its picture keeps the capture bitmap from one capture to the next,
// made anew only when the screen's size has changed. `keepName` receives the name of the file as
// soon as it is known, so that a failed save still tells which name it was for. A name that is
// taken already gets a number, so no file is ever replaced; a file that could not be written
// completely (its close included) is removed before the error leaves, and when it cannot be, the
// error says so, naming the file. A screen of no size raises EInvalidOperation
// ScreenSizeUnknownMessage. Without a device context for the screen it raises
// EInvalidOperation "Canvas does not allow drawing" before anything else happens.
void CaptureScreenToFile(vcl::TImage& image, const std::function<void(const std::u16string&)>& keepName,
                         TScreenDCSource screenDC = &WholeScreenDC, TClock clock = &vcl::Now);

// Makes the capture bitmap ready for the next capture, so that its making (a screen's worth of new
// memory, which the system hands out page by page as it is first written) falls into the wait
// before the capture instead of into it. Changes nothing that the capture would not; raises nothing.
void PrepareCapture(vcl::TImage& image) noexcept;
