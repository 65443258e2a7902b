/*
 * Plays a serial port driver in memory, with a scripted device behind it. Written bytes go to
 * wire_, or to adapter_ while the device holds off or the adapter lags; what the device sends
 * queues in input_ until a read takes it. Overlapped requests are filed in operations_ under their
 * OVERLAPPED address and end in Complete, which sets the caller's event, and GetOverlappedResult
 * then hands out the result. The device-side methods may run on other threads than the driver
 * calls, so the shared state is guarded by mutex_; the helpers that take no lock themselves expect
 * the caller to hold it.
 */
#include "scripted_driver.h"

#include <algorithm>
#include <cstring>

ScriptedDriver::ScriptedDriver() : ScriptedDriver(Behaviour{}) {}
ScriptedDriver::ScriptedDriver(Behaviour behaviour) : behaviour_(behaviour) {}

ScriptedDriver::~ScriptedDriver() {
  // The remover thread uses this object's members, so it must finish before they are destroyed.
  if (remover_.joinable()) remover_.join();
  if (openGate_) ::CloseHandle(openGate_);
}

// ---- the device's side ----

void ScriptedDriver::HoldOffDuringWrite(int write, std::size_t afterBytes) {
  std::lock_guard lock(mutex_);
  // The key is the value that writes_ has once WriteFile has counted the call.
  actions_.insert({write, Action{Action::Kind::HoldOff, afterBytes, 0}});
}

void ScriptedDriver::FailWaitAfterWrite(int write, DWORD code) {
  std::lock_guard lock(mutex_);
  actions_.insert({write, Action{Action::Kind::FailWait, 0, code}});
}

void ScriptedDriver::UnplugDuringWrite(int write, DWORD laterCode) {
  std::lock_guard lock(mutex_);
  actions_.insert({write, Action{Action::Kind::Unplug, 0, laterCode}});
}

void ScriptedDriver::Unplug(DWORD laterCode) {
  std::lock_guard lock(mutex_);
  RemoveDevice(laterCode);
}

void ScriptedDriver::Replug() {
  std::lock_guard lock(mutex_);
  gone_ = false;
  held_ = false;
  adapter_.clear();  // its power was cut
  // The number doubles as the handle value, so a handle opened before the removal no longer
  // matches and stays refused: after a step from 1 to 2, handle 1 fails and the port has to be
  // opened again.
  ++plugged_;
}

void ScriptedDriver::SetOpenTime(std::chrono::milliseconds takes) {
  std::lock_guard lock(mutex_);
  behaviour_.openTakes = takes;
}

// Held bytes reach the wire in the order they were written. A write left pending by
// TimeOutForm::Never stays pending; only a cancel, a purge or the removal of the device ends it.
void ScriptedDriver::Xon() {
  std::lock_guard lock(mutex_);
  held_ = false;
  wire_ += adapter_;
  adapter_.clear();
}

void ScriptedDriver::Drain() {
  std::lock_guard lock(mutex_);
  if (held_) return;
  wire_ += adapter_;
  adapter_.clear();
}

void ScriptedDriver::BlockOpens() {
  std::lock_guard lock(mutex_);
  // A manual-reset event, so one release lets through every open that waits. It is reset for the
  // next use rather than replaced, because an OpenPort may be waiting on it outside the lock.
  if (!openGate_) openGate_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ::ResetEvent(openGate_);
}

void ScriptedDriver::ReleaseOpens() {
  std::lock_guard lock(mutex_);
  if (openGate_) ::SetEvent(openGate_);
}

void ScriptedDriver::DeviceSends(const std::string& bytes) {
  std::lock_guard lock(mutex_);
  input_ += bytes;
  // A waiting read is served first and only the rest raises an event: with a read of 4 pending, 6
  // bytes complete the read and leave 2 to raise EV_RXCHAR, while 4 bytes raise nothing.
  FillPendingRead();
  if (!input_.empty()) Raise(EV_RXCHAR);
}

int ScriptedDriver::ReadCalls() const {
  std::lock_guard lock(mutex_);
  return reads_;
}

COMMTIMEOUTS ScriptedDriver::Timeouts() const {
  std::lock_guard lock(mutex_);
  return timeouts_;
}

std::string ScriptedDriver::Wire() const {
  std::lock_guard lock(mutex_);
  return wire_;
}

std::vector<DWORD> ScriptedDriver::PurgeFlags() const {
  std::lock_guard lock(mutex_);
  return purges_;
}

int ScriptedDriver::HandlesOpen() const {
  std::lock_guard lock(mutex_);
  return handles_;
}

int ScriptedDriver::HandlesClosed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

int ScriptedDriver::WaitsEnded() const {
  std::lock_guard lock(mutex_);
  return waitsEnded_;
}

std::vector<ScriptedDriver::Clock::time_point> ScriptedDriver::AliveCalls() const {
  std::lock_guard lock(mutex_);
  return alive_;
}

// ---- the driver's side ----

bool ScriptedDriver::Refused(HANDLE port) {
  if (!gone_ && reinterpret_cast<std::uintptr_t>(port) == plugged_) return false;
  SetLastError(goneCode_);
  return true;
}

// Clears pendingWrite_ itself, whereas waits and reads are cleared by EndPendingWait and
// EndPendingRead before they get here. The count is kept on failure too, so a caller can learn how
// much of an aborted write was taken.
void ScriptedDriver::Complete(OVERLAPPED* o, bool ok, DWORD error, DWORD count) {
  Operation& op = operations_[o];
  op.done = true;
  op.ok = ok;
  op.error = error;
  op.count = count;
  if (o == pendingWrite_) pendingWrite_ = nullptr;
  ::SetEvent(o->hEvent);
}

void ScriptedDriver::EndPendingWait(bool ok, DWORD error, DWORD mask) {
  // The mask pointer is the caller's own variable, so it must stay valid until the wait ends.
  if (!pendingWait_) return;
  OVERLAPPED* o = pendingWait_;
  pendingWait_ = nullptr;
  *operations_[o].mask = mask;
  ++waitsEnded_;
  Complete(o, ok, error, 0);
}

void ScriptedDriver::FillPendingRead() {
  if (!pendingRead_ || input_.empty()) return;
  const DWORD count = static_cast<DWORD>(std::min<std::size_t>(readSize_, input_.size()));
  std::memcpy(readInto_, input_.data(), count);
  input_.erase(0, count);
  OVERLAPPED* o = pendingRead_;
  pendingRead_ = nullptr;
  Complete(o, true, 0, count);
}

void ScriptedDriver::EndPendingRead(DWORD error) {
  if (!pendingRead_) return;
  OVERLAPPED* o = pendingRead_;
  pendingRead_ = nullptr;
  Complete(o, false, error, 0);
}

// Events outside the mask are forgotten. Watched ones end the pending wait, or gather in
// unreported_ for the next WaitCommEvent when none is pending.
void ScriptedDriver::Raise(DWORD events) {
  const DWORD watched = events & mask_;
  if (!watched) return;
  if (pendingWait_)
    EndPendingWait(true, 0, watched);
  else
    unreported_ |= watched;
}

void ScriptedDriver::RemoveDevice(DWORD laterCode) {
  // The driver cancels what is pending as the device goes; later calls fail with its own code.
  if (pendingWrite_)
    Complete(pendingWrite_, false, ERROR_OPERATION_ABORTED, operations_[pendingWrite_].count);
  EndPendingWait(false, ERROR_OPERATION_ABORTED, 0);
  EndPendingRead(ERROR_OPERATION_ABORTED);
  gone_ = true;
  goneCode_ = laterCode;
}

// Stops at the first byte that finds no room: while held, with adapterBuffer 4 and an empty
// adapter, 6 bytes give taken = 4. The limit counts only while held; a lagging adapter that is not
// held takes everything.
void ScriptedDriver::TakeBytes(const std::uint8_t* data, std::size_t size, std::size_t& taken) {
  taken = 0;
  for (; taken < size; ++taken) {
    const char byte = static_cast<char>(data[taken]);
    if (!held_ && !behaviour_.adapterLags)
      wire_ += byte;
    else if (!held_ || adapter_.size() < behaviour_.adapterBuffer)
      adapter_ += byte;
    else
      return;
  }
}

HANDLE ScriptedDriver::OpenPort(const wchar_t*) {
  HANDLE gate = nullptr;
  std::chrono::milliseconds takes{};
  {
    std::lock_guard lock(mutex_);
    gate = openGate_;
    takes = behaviour_.openTakes;
  }
  // Waits without the lock, or ReleaseOpens could never get in to set the gate.
  if (gate) WaitForSingleObject(gate, INFINITE);
  if (takes.count() > 0) Sleep(static_cast<DWORD>(takes.count()));
  std::lock_guard lock(mutex_);
  // Checked after the waits, so a device unplugged during a slow open makes that open fail.
  if (gone_) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  ++handles_;
  return reinterpret_cast<HANDLE>(plugged_);
}

BOOL ScriptedDriver::CloseHandle(HANDLE) {
  std::lock_guard lock(mutex_);
  --handles_;
  ++closed_;
  return TRUE;
}

BOOL ScriptedDriver::SetupComm(HANDLE port, DWORD, DWORD) {
  std::lock_guard lock(mutex_);
  return !Refused(port);
}

BOOL ScriptedDriver::SetCommState(HANDLE port, DCB*) {
  std::lock_guard lock(mutex_);
  if (Refused(port)) return FALSE;
  if (behaviour_.refuseLineStateWith) {
    SetLastError(behaviour_.refuseLineStateWith);
    return FALSE;
  }
  return TRUE;
}

BOOL ScriptedDriver::SetCommTimeouts(HANDLE port, COMMTIMEOUTS* timeouts) {
  std::lock_guard lock(mutex_);
  if (Refused(port)) return FALSE;
  timeouts_ = *timeouts;
  return TRUE;
}

BOOL ScriptedDriver::SetCommMask(HANDLE port, DWORD mask) {
  std::lock_guard lock(mutex_);
  if (Refused(port)) return FALSE;
  mask_ = mask;
  // As documented: a new mask ends the pending wait, reporting nothing.
  EndPendingWait(true, 0, 0);
  return TRUE;
}

BOOL ScriptedDriver::WaitCommEvent(HANDLE port, DWORD* mask, OVERLAPPED* o) {
  std::lock_guard lock(mutex_);
  if (Refused(port)) return FALSE;
  if (failNextWait_ || behaviour_.failEveryWait) {
    SetLastError(failNextWait_ ? failNextWait_ : behaviour_.failEveryWait);
    // A scripted failure is used up by one wait, while failEveryWait goes on failing them.
    failNextWait_ = 0;
    ++waitsEnded_;
    return FALSE;
  }
  if (unreported_ & mask_) {
    *mask = unreported_ & mask_;
    unreported_ = 0;
    ++waitsEnded_;
    // The event was already there, so the call succeeds at once: no operation is filed and the
    // OVERLAPPED's event is left alone.
    return TRUE;
  }
  ::ResetEvent(o->hEvent);
  Operation op;
  op.isWait = true;
  op.mask = mask;
  operations_[o] = op;
  pendingWait_ = o;
  SetLastError(ERROR_IO_PENDING);
  return FALSE;
}

BOOL ScriptedDriver::WriteFile(HANDLE port, const void* data, DWORD size, OVERLAPPED* o) {
  std::lock_guard lock(mutex_);
  if (Refused(port)) return FALSE;
  ++writes_;
  // One past the size means no hold. An afterBytes equal to the size still counts: the whole write
  // is taken first, then the device holds off.
  std::size_t holdAfter = size + 1;
  DWORD failWait = behaviour_.failWaitAtEveryWrite;
  bool unplug = false;
  DWORD laterCode = 0;
  const auto [first, last] = actions_.equal_range(writes_);
  for (auto a = first; a != last; ++a) {
    switch (a->second.kind) {
      case Action::Kind::HoldOff:
        holdAfter = a->second.afterBytes;
        break;
      case Action::Kind::FailWait:
        failWait = a->second.code;
        break;
      case Action::Kind::Unplug:
        unplug = true, laterCode = a->second.code;
        break;
    }
  }
  ::ResetEvent(o->hEvent);
  operations_[o] = Operation{};
  // None of this write's bytes are taken. It stays pending until the device goes or it is
  // cancelled, and other actions for the same write have no effect.
  if (unplug) {
    pendingWrite_ = o;
    // One removal in a driver's life.
    if (!remover_.joinable())
      remover_ = std::thread([this, laterCode] {
        // Sleeps before locking, so other calls go on during the 300 ms.
        Sleep(300);
        std::lock_guard lock(mutex_);
        RemoveDevice(laterCode);
      });
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
  }

  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::size_t taken = 0;
  std::size_t more = 0;
  if (holdAfter <= size) {
    TakeBytes(bytes, holdAfter, taken);
    held_ = true;
    // With a hold after 4 of 10 bytes and an adapterBuffer of 3, an empty adapter that does not
    // lag puts 4 on the wire and keeps 3, so count is 7 and the write is short. If the first part
    // already stopped at a full adapter, this one takes nothing, so no byte is skipped.
    TakeBytes(bytes + holdAfter, size - holdAfter, more);
  } else {
    TakeBytes(bytes, size, taken);
  }
  const DWORD count = static_cast<DWORD>(taken + more);
  const bool whole = count == size;
  if (whole) {
    Complete(o, true, 0, count);
  } else {
    switch (behaviour_.timeOut) {
      case TimeOutForm::Success:
        Complete(o, true, 0, count);
        break;
      case TimeOutForm::SemTimeout:
        Complete(o, false, ERROR_SEM_TIMEOUT, count);
        break;
      case TimeOutForm::WaitTimeout:
        Complete(o, false, WAIT_TIMEOUT, count);
        break;
      case TimeOutForm::Never:
        // Keeps the partial count, which a later cancel or purge passes on to the caller.
        operations_[o].count = count;
        pendingWrite_ = o;
        break;
    }
  }
  if (failWait) {
    // Instead of reporting the empty output queue, the pending wait ends with the error.
    if (pendingWait_)
      EndPendingWait(false, failWait, 0);
    else
      failNextWait_ = failWait;
  } else if (operations_[o].done) {
    // Early raises the event even while bytes sit in the adapter; WhenSent needs it empty and the
    // device not holding off.
    const bool sent = adapter_.empty() && !held_;
    if (behaviour_.txEmpty == TxEmpty::Early || (behaviour_.txEmpty == TxEmpty::WhenSent && sent))
      Raise(EV_TXEMPTY);
  }
  // Reported as pending even if Complete has already run, so the caller always gets its result
  // through GetOverlappedResult.
  SetLastError(ERROR_IO_PENDING);
  return FALSE;
}

// As documented: with the interval MAXDWORD and no total time-out a read returns at once with
// what is queued; with an interval time-out (or interval and multiplier MAXDWORD and a constant)
// a read with nothing queued waits for the first byte. The time-outs themselves are not played:
// bytes complete the read at once, and the port cancels a read that waited long enough.
BOOL ScriptedDriver::ReadFile(HANDLE port, void* into, DWORD size, OVERLAPPED* o) {
  std::lock_guard lock(mutex_);
  if (Refused(port)) return FALSE;
  ++reads_;
  ::ResetEvent(o->hEvent);
  operations_[o] = Operation{};
  const bool returnsAtOnce = timeouts_.ReadIntervalTimeout == MAXDWORD &&
                             timeouts_.ReadTotalTimeoutMultiplier == 0 &&
                             timeouts_.ReadTotalTimeoutConstant == 0;
  const bool waitsForFirstByte = !returnsAtOnce && !behaviour_.readsNeverWait;
  // Made pending first, so that FillPendingRead serves bytes already queued and bytes that come
  // later alike.
  pendingRead_ = o;
  readInto_ = static_cast<std::uint8_t*>(into);
  readSize_ = size;
  FillPendingRead();
  if (pendingRead_ && !waitsForFirstByte) {
    pendingRead_ = nullptr;
    Complete(o, true, 0, 0);
  }
  SetLastError(ERROR_IO_PENDING);
  return FALSE;
}

BOOL ScriptedDriver::GetOverlappedResult(HANDLE, OVERLAPPED* o, DWORD* count, BOOL wait) {
  std::unique_lock lock(mutex_);
  auto it = operations_.find(o);
  if (it == operations_.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!it->second.done) {
    if (!wait) {
      SetLastError(ERROR_IO_INCOMPLETE);
      return FALSE;
    }
    HANDLE done = o->hEvent;
    // Whoever completes the operation needs the lock, so waiting with it held would never end.
    lock.unlock();
    WaitForSingleObject(done, INFINITE);
    lock.lock();
    it = operations_.find(o);
  }
  *count = it->second.count;
  if (it->second.ok) return TRUE;
  SetLastError(it->second.error);
  return FALSE;
}

BOOL ScriptedDriver::CancelIoEx(HANDLE, OVERLAPPED* o) {
  std::lock_guard lock(mutex_);
  bool cancelled = false;
  // A null OVERLAPPED cancels whatever is pending. The handle is not checked, so this works after
  // the device has gone too.
  if ((o == nullptr || o == pendingWait_) && pendingWait_) {
    EndPendingWait(false, ERROR_OPERATION_ABORTED, 0);
    cancelled = true;
  }
  if ((o == nullptr || o == pendingWrite_) && pendingWrite_) {
    Complete(pendingWrite_, false, ERROR_OPERATION_ABORTED, operations_[pendingWrite_].count);
    cancelled = true;
  }
  if ((o == nullptr || o == pendingRead_) && pendingRead_) {
    EndPendingRead(ERROR_OPERATION_ABORTED);
    cancelled = true;
  }
  if (!cancelled) SetLastError(ERROR_NOT_FOUND);
  return cancelled;
}

BOOL ScriptedDriver::PurgeComm(HANDLE port, DWORD flags) {
  std::lock_guard lock(mutex_);
  // Noted before the check, so PurgeFlags also shows purges that were refused.
  purges_.push_back(flags);
  if (Refused(port)) return FALSE;
  if ((flags & PURGE_TXABORT) && pendingWrite_)
    Complete(pendingWrite_, false, ERROR_OPERATION_ABORTED, operations_[pendingWrite_].count);
  if (flags & PURGE_TXCLEAR) adapter_.clear();
  if (flags & PURGE_RXABORT) EndPendingRead(ERROR_OPERATION_ABORTED);
  if (flags & PURGE_RXCLEAR) input_.clear();
  return TRUE;
}

BOOL ScriptedDriver::ClearCommError(HANDLE port, DWORD* errors, COMSTAT* status) {
  std::lock_guard lock(mutex_);
  if (Refused(port)) return FALSE;
  if (errors) *errors = 0;
  if (status) {
    std::memset(status, 0, sizeof *status);
    status->fXoffHold = held_ ? 1 : 0;
    status->cbOutQue = static_cast<DWORD>(adapter_.size());
  }
  return TRUE;
}

BOOL ScriptedDriver::GetCommModemStatus(HANDLE port, DWORD* status) {
  std::lock_guard lock(mutex_);
  if (Refused(port)) return FALSE;
  *status = MS_CTS_ON | MS_DSR_ON | MS_RLSD_ON;
  return TRUE;
}

DWORD ScriptedDriver::WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL all,
                                             DWORD milliseconds) {
  // Takes no lock, since other threads must get in to set the events it waits for.
  return ::WaitForMultipleObjects(count, handles, all, milliseconds);
}

void ScriptedDriver::ShowThreadAlive() {
  std::lock_guard lock(mutex_);
  alive_.push_back(Clock::now());
}
