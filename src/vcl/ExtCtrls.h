#pragma once

#include "vcl/Controls.h"
#include "vcl/Graphics.h"

namespace vcl {

// A picture drawn at its own size from the control's top-left corner, clipped to the control.
class TImage : public TControl {
public:
  TPicture Picture;

  // The canvas of the picture's bitmap; a picture without one first gets a bitmap of the
  // image's size.
  TCanvas& Canvas();

  bool SetProperty(const std::u16string& name, const rtl::TDescriptionValue& value, TDescriptionLoader& loader) override;
  void Paint(HDC dc) override;
};

// Ticks on the user-interface thread every Interval milliseconds while it is enabled, its interval
// is not 0 and it has a handler. Changing Enabled or Interval to a new value starts the count anew.
class TTimer : public TComponent {
public:
  TTimer();
  ~TTimer() override;
  TNotifyEvent OnTimer;

  bool Enabled() const noexcept { return enabled_; }
  unsigned Interval() const noexcept { return interval_; }
  // Raises EOutOfResources "Not enough timers available" when the system has no timer left; the
  // timer then does not run.
  void SetEnabled(bool enabled);
  void SetInterval(unsigned interval);
  bool Running() const noexcept { return running_; }

  bool SetProperty(const std::u16string& name, const rtl::TDescriptionValue& value, TDescriptionLoader& loader) override;
  void Loaded() override;
  void Tick();

private:
  void Update();
  bool enabled_ = true;
  unsigned interval_ = 1000;
  bool loaded_ = false;
  bool running_ = false;
  UINT_PTR id_;
};

}  // namespace vcl
