#pragma once

#include <windows.h>

#include <map>
#include <string>

#include "vcl/Controls.h"

namespace vcl {

class TApplication;

// Ticks on the user-interface thread every Interval milliseconds while it is enabled, its interval
// is not 0 and it has a handler. Changing Enabled or Interval to a new value starts the count anew.
// Any interval is waited out whole, also one longer than the system's timer takes.
class TTimer : public TComponent {
public:
  TTimer();
  ~TTimer() override;
  TNotifyEvent OnTimer;
  // The longest the system's timer waits (USER_TIMER_MAXIMUM, about 24.8 days); it waits no longer
  // whatever it is asked. A longer interval is waited out in equal parts, none longer than this,
  // that together are never shorter than the interval. Taken at the next start.
  unsigned MaxSystemInterval = USER_TIMER_MAXIMUM;

  bool Enabled() const noexcept { return enabled_; }
  unsigned Interval() const noexcept { return interval_; }
  // Raises EOutOfResources "Not enough timers available" when the system has no timer left; the
  // timer then does not run.
  void SetEnabled(bool enabled);
  void SetInterval(unsigned interval);
  bool Running() const noexcept { return running_; }

  bool SetProperty(const std::u16string& name, const rtl::TDescriptionValue& value,
                   TDescriptionLoader& loader) override;
  void Loaded() override;
  // The system's timer has run out once: OnTimer once the whole interval has.
  void Tick();

private:
  // The application whose thread timers tick it.
  TApplication& App() const noexcept;
  void Update();
  bool enabled_ = true;
  unsigned interval_ = 1000;
  bool loaded_ = false;
  bool running_ = false;
  unsigned parts_ = 1;      // the system's runs that make one interval
  unsigned partsLeft_ = 1;  // of the interval under way
  UINT_PTR id_ = 0;         // the system's, while running
};

// The thread timers of one application. They need no window: a timer runs as soon as it is asked
// for, also before the application's hidden window is made. Every tick enters through the guard,
// and what it raises goes to the application's error box.
class TThreadTimers {
public:
  explicit TThreadTimers(TApplication& application) noexcept : application_(application) {}
  TThreadTimers(const TThreadTimers&) = delete;
  TThreadTimers& operator=(const TThreadTimers&) = delete;
  // Stops the step of RunOnce that has not run yet; a timer stops its own.
  ~TThreadTimers();

  // Ticks `timer` every `interval` milliseconds until Stop. Answers the system's id, 0 when it has
  // none.
  UINT_PTR Start(unsigned interval, TTimer* timer);
  void Stop(UINT_PTR id) noexcept;
  // Runs the application's `step` once, at the first tick after `interval`: a tick comes after
  // every other message waiting then. Answers false when no timer could be had, and the step has
  // not run then. One such step at a time.
  bool RunOnce(unsigned interval, void (TApplication::*step)()) noexcept;

private:
  // Starts a thread timer that ticks into TimerProc, kept in the process's table.
  UINT_PTR Set(unsigned interval);
  void Kill(UINT_PTR id) noexcept;
  static void CALLBACK TimerProc(HWND, UINT, UINT_PTR id, DWORD) noexcept;
  // A thread timer comes with no window: its id tells whose it is.
  static std::map<UINT_PTR, TThreadTimers*>& Table();

  TApplication& application_;
  std::map<UINT_PTR, TTimer*> timers_;
  UINT_PTR once_ = 0;
  void (TApplication::*onceStep_)() = nullptr;
};

}  // namespace vcl
