/*
 * Connects to the shell's taskbar list once, at the first Show with a window, then turns each
 * state into calls on it and records whether they succeeded.
 */
#include "app/win32/taskbar_progress.h"

#include <objbase.h>
#include <shobjidl.h>

TaskbarProgress::~TaskbarProgress() {
  // Released before CoUninitialize, which may unload the library behind the interface.
  if (list_) list_->Release();
  if (comStarted_) CoUninitialize();
}

bool TaskbarProgress::Connect() {
  // A failed first attempt is final too: later calls return false without asking again.
  if (tried_) return list_ != nullptr;
  tried_ = true;
  // The user-interface thread is a single-threaded apartment; S_FALSE: it already was one.
  const HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // S_FALSE counts as success and needs its own CoUninitialize; a failed start, such as
  // RPC_E_CHANGED_MODE, must not be balanced by one.
  comStarted_ = SUCCEEDED(started);
  void* list = nullptr;
  if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                              &list)))
    return false;
  list_ = static_cast<ITaskbarList3*>(list);
  if (FAILED(list_->HrInit())) {
    list_->Release();
    list_ = nullptr;
  }
  return list_ != nullptr;
}

void TaskbarProgress::Show(HWND window, TaskProgress state, std::size_t line, std::size_t lines) {
  state_ = state;
  shown_ = false;
  if (!window || !Connect()) return;
  switch (state) {
    case TaskProgress::None:
      shown_ = SUCCEEDED(list_->SetProgressState(window, TBPF_NOPROGRESS));
      break;
    case TaskProgress::Error:
      shown_ = SUCCEEDED(list_->SetProgressState(window, TBPF_ERROR));
      break;
    case TaskProgress::Normal:
      shown_ = SUCCEEDED(list_->SetProgressState(window, TBPF_NORMAL)) &&
               SUCCEEDED(list_->SetProgressValue(window, line, lines));
      break;
  }
}
