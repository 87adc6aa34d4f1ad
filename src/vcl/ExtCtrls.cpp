#include "ExtCtrls.h"

#include "rtl/Exceptions.h"
#include "vcl/Forms.h"
#include "vcl/Pictures.h"

namespace vcl {

TCanvas& TImage::Canvas() {
  if (!Picture.Bitmap()) Picture.SetBitmap(std::make_unique<TBitmap>(Width, Height));
  return Picture.Bitmap()->Canvas();
}

bool TImage::SetProperty(const std::u16string& name, const rtl::TDescriptionValue& v, TDescriptionLoader& loader) {
  if (name == u"Picture") Picture.SetGraphic(LoadPictureResource(loader.Text(v)));
  else return TControl::SetProperty(name, v, loader);
  return true;
}

void TImage::Paint(HDC dc) {
  if (const TGraphic* graphic = Picture.Graphic()) {
    const RECT clip{Left, Top, Left + Width, Top + Height};
    graphic->Draw(dc, Left, Top, clip);
  }
}

namespace {
UINT_PTR nextTimerId = 1;
}

TTimer::TTimer() : id_(nextTimerId++) {}

TTimer::~TTimer() {
  if (running_) Application->StopTimer(id_);
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Update();
}

void TTimer::SetInterval(unsigned interval) {
  if (interval == interval_) return;
  interval_ = interval;
  Update();
}

void TTimer::Update() {
  if (!loaded_) return;
  if (running_) {
    Application->StopTimer(id_);
    running_ = false;
  }
  if (enabled_ && interval_ != 0 && OnTimer) {
    if (!Application->StartTimer(id_, interval_, this)) {
      // Counted as stopped, so that the next start tries again instead of doing nothing.
      enabled_ = false;
      throw rtl::EOutOfResources(rtl::messages::NoTimers);
    }
    running_ = true;
  }
}

void TTimer::Tick() {
  if (OnTimer) OnTimer(this);
}

bool TTimer::SetProperty(const std::u16string& name, const rtl::TDescriptionValue& v, TDescriptionLoader& loader) {
  if (name == u"Enabled") enabled_ = loader.Boolean(v);
  else if (name == u"Interval") interval_ = static_cast<unsigned>(loader.Integer(v));
  else if (name == u"OnTimer") OnTimer = loader.NotifyEvent(v);
  else return TComponent::SetProperty(name, v, loader);
  return true;
}

void TTimer::Loaded() {
  loaded_ = true;
  Update();
}

}  // namespace vcl
