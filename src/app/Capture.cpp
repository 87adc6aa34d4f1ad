#include "Capture.h"

#include <memory>

#include "capture/CaptureName.h"
#include "rtl/Exceptions.h"
#include "rtl/Text.h"
#include "vcl/Classes.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

using namespace vcl;

namespace {

// The capture image follows the screen: a bitmap of another size would scale or cut the picture.
void FitToScreen(TImage& image, int width, int height) {
  image.Width = width;
  image.Height = height;
  const TBitmap* bitmap = image.Picture.Bitmap();
  if (bitmap && (bitmap->Width() != width || bitmap->Height() != height)) image.Picture.Clear();
}

void CopyScreen(TImage& image, int width, int height, TScreenDCSource screenDCSource) {
  const TWindowDC screenDC = screenDCSource();
  // Without the screen's device context nothing can be drawn from it, nor the capture bitmap be
  // made compatible with it: the canvas's refusal, at the first capture as at any other.
  if (!screenDC) throw rtl::EInvalidOperation(rtl::messages::CanvasNoDrawing);
  if (!image.Picture.Bitmap())
    image.Picture.SetBitmap(std::make_unique<TBitmap>(image.Width, image.Height, screenDC.Get()));
  TCanvas screen(screenDC.Get());
  const TRect source = Rect(0, 0, width, height);
  const TRect dest = Rect(0, 0, image.Width, image.Height);
  TCanvas& canvas = image.Canvas();
  SystemCall<rtl::EInvalidOperation>([&] { return canvas.CopyRect(dest, screen, source); },
                                     u"Не удалось скопировать изображение экрана: ");
}

// `file` holds the file as soon as it exists, so that whatever fails after its creation finds it
// to remove.
void CreateCaptureFile(const std::u16string& name, std::unique_ptr<TFileStream>& file) {
  const auto taken = capture::CreateUnderFreeName(name, [&](const std::u16string& candidate) {
    file = TFileStream::CreateIfAbsent(candidate);
    return file != nullptr;
  });
  if (!taken)
    RaiseFCreateError(
        name, rtl::Format(u"Это имя и все его номера до (%s) уже заняты", {rtl::IntToStr(capture::MaxNumberedNames)}));
}

}  // namespace

TWindowDC WholeScreenDC() { return TWindowDC(nullptr); }

void PrepareCapture(TImage& image) noexcept {
  try {
    FitToScreen(image, Screen->Width(), Screen->Height());
    if (image.Picture.Bitmap()) return;
    const TWindowDC screenDC = WholeScreenDC();
    if (!screenDC) return;
    auto bitmap = std::make_unique<TBitmap>(image.Width, image.Height, screenDC.Get());
    bitmap->Commit();
    image.Picture.SetBitmap(std::move(bitmap));
  } catch (...) {
    // Only a head start: whatever failed here fails again in the capture, which reports it.
  }
}

void CaptureScreenToFile(TImage& image, const std::function<void(const std::u16string&)>& keepName,
                         TScreenDCSource screenDC, TClock clock) {
  const rtl::TMoment moment = clock();
  const std::u16string name = capture::CaptureFileName(moment, FormatSettings());

  const int width = Screen->Width();
  const int height = Screen->Height();
  // The system answers 0 for a size it cannot tell: a picture of nothing is no capture.
  if (width <= 0 || height <= 0) throw rtl::EInvalidOperation(ScreenSizeUnknownMessage);
  FitToScreen(image, width, height);
  CopyScreen(image, width, height, screenDC);

  keepName(name);
  std::unique_ptr<TFileStream> file;
  try {
    CreateCaptureFile(name, file);
    // Told before the write: once the picture is complete, nothing is left that can fail.
    if (file->FileName() != name) keepName(file->FileName());
    image.Picture.SaveToStream(*file);
    file->Close();
  } catch (...) {
    if (file) DiscardAndRethrow(*file);
    throw;
  }
}
