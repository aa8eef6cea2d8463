// Threads on std::thread, each with a shared record that outlives both the
// thread and its handle: the handle table holds it until CloseHandle, and the
// thread keeps its own reference until it ends.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "host/base/handle_table.h"
#include "host/threads/thread_api.h"

namespace {

// The shared record behind a thread handle. The mutex guards resumed, ended and exitCode, and
// changed is signalled both on resume and on exit. exitCode reads STILL_ACTIVE until the routine
// returns.
struct ThreadRecord : HostObject {
  std::mutex mutex;
  std::condition_variable changed;
  bool resumed = false;
  bool ended = false;
  DWORD exitCode = STILL_ACTIVE;
  DWORD id = 0;
};

std::atomic<unsigned> g_failuresToInject{0};
// Ids start at 1 because a t_threadId of 0 means no id has been given yet. GetCurrentThreadId
// draws from the same counter, so no two ids collide.
std::atomic<DWORD> g_nextThreadId{1};
thread_local DWORD t_threadId = 0;

std::shared_ptr<ThreadRecord> FindThread(HANDLE handle) { return HostHandleGetAs<ThreadRecord>(handle); }

bool TakeInjectedFailure() {
  unsigned pending = g_failuresToInject.load();
  // A failed compare_exchange reloads pending, so concurrent creators each take one failure at
  // most, and the count stops at 0 instead of wrapping.
  while (pending > 0) {
    if (g_failuresToInject.compare_exchange_weak(pending, pending - 1)) return true;
  }
  return false;
}

HANDLE StartThread(std::function<DWORD()> routine, bool suspended, DWORD* threadId) {
  if (TakeInjectedFailure()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto record = std::make_shared<ThreadRecord>();
  record->id = g_nextThreadId++;
  // Set before the thread exists, so a thread not created suspended passes its first wait at once.
  record->resumed = !suspended;
  try {
    // The lambda's copy of the record keeps it alive after CloseHandle. The thread is detached,
    // and its end is seen only through ended.
    std::thread([record, routine = std::move(routine)] {
      // Stored inside the thread, so GetCurrentThreadId there reports the id handed back at
      // creation.
      t_threadId = record->id;
      {
        std::unique_lock<std::mutex> lock(record->mutex);
        record->changed.wait(lock, [&] { return record->resumed; });
      }
      DWORD exitCode = routine();
      {
        std::lock_guard<std::mutex> guard(record->mutex);
        record->exitCode = exitCode;
        record->ended = true;
      }
      record->changed.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (threadId) *threadId = record->id;
  // The handle exists only once the thread has started; a failed start leaves nothing in the
  // table.
  return HostHandleAdd(std::move(record));
}

std::recursive_mutex* LockOf(CRITICAL_SECTION* section) { return static_cast<std::recursive_mutex*>(section->lock); }

}  // namespace

HANDLE CreateThread(SECURITY_ATTRIBUTES*, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                    DWORD* threadId) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return StartThread([start, parameter] { return start(parameter); }, (flags & CREATE_SUSPENDED) != 0, threadId);
}

std::uintptr_t _beginthreadex(void*, unsigned, unsigned (*start)(void*), void* argument, unsigned flags,
                              unsigned* threadId) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD id = 0;
  HANDLE handle = StartThread([start, argument] { return static_cast<DWORD>(start(argument)); },
                              (flags & CREATE_SUSPENDED) != 0, &id);
  // The id is reported only when creation succeeded.
  if (handle && threadId) *threadId = id;
  return reinterpret_cast<std::uintptr_t>(handle);
}

DWORD ResumeThread(HANDLE thread) {
  auto record = FindThread(thread);
  if (!record) return 0xFFFFFFFFu;
  bool wasSuspended;
  {
    std::lock_guard<std::mutex> guard(record->mutex);
    wasSuspended = !record->resumed;
    record->resumed = true;
  }
  record->changed.notify_all();
  // The suspend count here is only 0 or 1: a second ResumeThread on a suspended thread returns 0.
  return wasSuspended ? 1 : 0;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
  auto record = FindThread(object);
  // Only thread records can be waited on; any other handle fails.
  if (!record) return WAIT_FAILED;
  std::unique_lock<std::mutex> lock(record->mutex);
  auto ended = [&] { return record->ended; };
  // INFINITE is handled apart, since waiting for 0xFFFFFFFF ms by duration is not the same as
  // waiting forever.
  if (milliseconds == INFINITE) {
    record->changed.wait(lock, ended);
    return WAIT_OBJECT_0;
  }
  // wait_for returns the predicate's value, so a thread ending exactly at the timeout still counts
  // as ended.
  return record->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), ended) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
  auto record = FindThread(thread);
  if (!record || !exitCode) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(record->mutex);
  *exitCode = record->exitCode;
  return TRUE;
}

DWORD GetCurrentThreadId() {
  // Threads started elsewhere, such as the main thread, get an id from the shared counter on their
  // first call.
  if (t_threadId == 0) t_threadId = g_nextThreadId++;
  return t_threadId;
}

// Replaces any pending count rather than adding to it.
void HostFailThreadCreation(unsigned count) { g_failuresToInject = count; }

// A recursive mutex lets the owning thread enter again; each Enter needs its own Leave, and Delete
// frees it.
void InitializeCriticalSection(CRITICAL_SECTION* section) { section->lock = new std::recursive_mutex; }

void DeleteCriticalSection(CRITICAL_SECTION* section) {
  delete LockOf(section);
  section->lock = nullptr;
}

void EnterCriticalSection(CRITICAL_SECTION* section) { LockOf(section)->lock(); }

// try_lock also succeeds for the thread that already holds it, because the mutex is recursive.
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) { return LockOf(section)->try_lock() ? TRUE : FALSE; }

void LeaveCriticalSection(CRITICAL_SECTION* section) { LockOf(section)->unlock(); }
