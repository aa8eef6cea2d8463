// The host's thread calls and critical sections.
#include <gtest/gtest.h>

#include <atomic>

#include "host/files/file_api.h"
#include "host/threads/thread_api.h"
#include "host/time/time_api.h"

namespace {

std::atomic<int> g_calls{0};

// Returns its parameter as the thread's exit code, so GetExitCodeThread shows which value the
// thread ran with; g_calls counts how many times it ran.
DWORD CountCall(LPVOID parameter) {
  ++g_calls;
  return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(parameter));
}

TEST(HostThreadsTest, SuspendedThreadRunsOnlyAfterResume) {
  g_calls = 0;
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, CountCall, reinterpret_cast<LPVOID>(9), CREATE_SUSPENDED, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  // The 20 ms wait times out because a thread made with CREATE_SUSPENDED has not started, which is
  // why g_calls still reads zero.
  EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);
  EXPECT_EQ(g_calls, 0);
  // ResumeThread returns the suspend count from before the call: 1 here, and 0 on the later call
  // for a thread that was already running.
  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(g_calls, 1);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 9u);
  EXPECT_EQ(ResumeThread(thread), 0u);
  EXPECT_TRUE(CloseHandle(thread));
  // Once closed, the handle no longer names a thread, so a wait on it fails and a second
  // CloseHandle returns false.
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_FAILED);
  EXPECT_FALSE(CloseHandle(thread));
}

TEST(HostThreadsTest, RuntimeCallAndFailures) {
  unsigned id = 0;
  const std::uintptr_t thread = _beginthreadex(
      nullptr, 0, [](void*) -> unsigned { return 4; }, nullptr, 0, &id);
  ASSERT_NE(thread, 0u);
  EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(thread), INFINITE), WAIT_OBJECT_0);
  CloseHandle(reinterpret_cast<HANDLE>(thread));

  // The next two creations fail whichever call makes them, here one _beginthreadex and one
  // CreateThread; the third succeeds again.
  HostFailThreadCreation(2);
  EXPECT_EQ(_beginthreadex(
                nullptr, 0, [](void*) -> unsigned { return 0; }, nullptr, 0, &id),
            0u);
  EXPECT_EQ(CreateThread(nullptr, 0, CountCall, nullptr, 0, nullptr), nullptr);
  HANDLE third = CreateThread(nullptr, 0, CountCall, nullptr, 0, nullptr);
  ASSERT_NE(third, nullptr);
  WaitForSingleObject(third, INFINITE);
  CloseHandle(third);
}

TEST(HostThreadsTest, WaitOnANonThreadHandleFails) {
  EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
  EXPECT_EQ(ResumeThread(nullptr), 0xFFFFFFFFu);
}

TEST(HostThreadsTest, CriticalSectionIsReentrantAndExclusive) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  EXPECT_TRUE(TryEnterCriticalSection(&section));  // the owner may enter again
  // Static so the captureless lambda, which converts to a plain thread routine, can still reach
  // the section.
  static CRITICAL_SECTION* shared;
  shared = &section;
  HANDLE other = CreateThread(
      nullptr, 0, [](LPVOID) -> DWORD { return TryEnterCriticalSection(shared) ? 1 : 0; }, nullptr, 0, nullptr);
  WaitForSingleObject(other, INFINITE);
  // Starts at 2 so that a GetExitCodeThread that left it untouched cannot pass for the expected 0.
  DWORD entered = 2;
  GetExitCodeThread(other, &entered);
  EXPECT_EQ(entered, 0u);
  CloseHandle(other);
  // Two leaves balance the EnterCriticalSection and the reentrant TryEnterCriticalSection before
  // the section is deleted.
  LeaveCriticalSection(&section);
  LeaveCriticalSection(&section);
  DeleteCriticalSection(&section);
}

}  // namespace
