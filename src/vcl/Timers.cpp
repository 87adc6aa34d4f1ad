#include "Timers.h"

#include <algorithm>
#include <cstdint>

#include "rtl/Exceptions.h"
#include "vcl/Application.h"
#include "vcl/DescriptionLoader.h"
#include "vcl/WindowBinding.h"

namespace vcl {

TTimer::TTimer() = default;

TTimer::~TTimer() {
  if (running_) App().StopTimer(id_);
}

TApplication& TTimer::App() const noexcept {
  TApplication* application = OwnerApplication();
  return application ? *application : *Application;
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
    App().StopTimer(id_);
    running_ = false;
  }
  if (enabled_ && interval_ != 0 && OnTimer) {
    // Asked for more, the system would wait its longest and tick early: the interval is cut in
    // equal parts instead, rounded up, so that the parts never add up to less than the interval.
    const unsigned longest = std::clamp<unsigned>(MaxSystemInterval, 1, USER_TIMER_MAXIMUM);
    parts_ = (interval_ - 1) / longest + 1;
    partsLeft_ = parts_;
    const auto part = static_cast<unsigned>((std::uint64_t{interval_} + parts_ - 1) / parts_);
    // All or nothing: a timer that did not start counts as stopped, also when its entry in the
    // application's table could not be made, so that the next start tries again instead of taking
    // a timer that never ticks for a running one.
    try {
      id_ = App().StartTimer(part, this);
    } catch (...) {
      enabled_ = false;
      throw;
    }
    if (!id_) {
      enabled_ = false;
      throw rtl::EOutOfResources(rtl::messages::NoTimers);
    }
    running_ = true;
  }
}

void TTimer::Tick() {
  if (--partsLeft_ != 0) return;
  partsLeft_ = parts_;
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

// --- the thread timers ---------------------------------------------------------------------------

TThreadTimers::~TThreadTimers() {
  if (once_) Kill(once_);
}

std::map<UINT_PTR, TThreadTimers*>& TThreadTimers::Table() {
  // Never freed: an application that outlives the thread's own objects (the program's, at exit)
  // still stops its timers into it. One table for the process: the applications' timers all tick
  // on the one window thread (a thread-local one would also cost an unchecked allocation of the
  // threads library at its first use).
  // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): kept for the life of the process on purpose
  static auto* table = new std::map<UINT_PTR, TThreadTimers*>;
  return *table;
}

UINT_PTR TThreadTimers::Set(unsigned interval) {
  const UINT_PTR id = SetTimer(nullptr, 0, interval, &TThreadTimers::TimerProc);
  if (!id) return 0;
  try {
    Table()[id] = this;
  } catch (...) {
    KillTimer(nullptr, id);
    throw;
  }
  return id;
}

void TThreadTimers::Kill(UINT_PTR id) noexcept {
  KillTimer(nullptr, id);
  Table().erase(id);
}

UINT_PTR TThreadTimers::Start(unsigned interval, TTimer* timer) {
  const UINT_PTR id = Set(interval);
  if (!id) return 0;
  try {
    timers_[id] = timer;
  } catch (...) {
    Kill(id);
    throw;
  }
  return id;
}

void TThreadTimers::Stop(UINT_PTR id) noexcept {
  Kill(id);
  timers_.erase(id);
}

bool TThreadTimers::RunOnce(unsigned interval, void (TApplication::*step)()) noexcept {
  try {
    once_ = Set(interval);
  } catch (...) {
    once_ = 0;
  }
  onceStep_ = once_ ? step : nullptr;
  return once_ != 0;
}

void CALLBACK TThreadTimers::TimerProc(HWND, UINT, UINT_PTR id, DWORD) noexcept {
  const auto& table = Table();
  const auto owner = table.find(id);
  if (owner == table.end()) return;
  TThreadTimers* self = owner->second;
  TApplication* application = &self->application_;
  if (id == self->once_) {
    self->Kill(id);
    self->once_ = 0;
    Guarded(application, [application, step = self->onceStep_] { (application->*step)(); });
    return;
  }
  const auto it = self->timers_.find(id);
  if (it == self->timers_.end()) return;
  TTimer* timer = it->second;
  Guarded(application, [timer] { timer->Tick(); });
}

}  // namespace vcl
