// The window table and the message queue behind host/window/window_api.h.
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "host/base/call_log.h"
#include "host/base/instance_registry.h"
#include "host/display/display_api.h"
#include "host/text/wide_text.h"
#include "host/time/host_clock.h"
#include "host/time/time_api.h"
#include "host/window/host_input.h"
#include "host/window/window_api.h"
#include "host/window/window_backend.h"

namespace {

// A registered class: CreateWindowExW matches its name exactly and copies its procedure into each
// window made from it.
struct WindowClass {
  std::u16string name;
  WNDPROC procedure = nullptr;
  ATOM atom = 0;
};

// One window of this process. needsPaint makes TakeMessage and UpdateWindow produce WM_PAINT, and
// erase makes BeginPaint send WM_ERASEBKGND first. Creation sets both.
struct Window {
  std::u16string className;
  std::u16string title;
  WNDPROC procedure = nullptr;
  LONG_PTR userData = 0;
  int width = 0;
  int height = 0;
  bool needsPaint = false;
  bool erase = false;
};

// A window another process published; only FindWindowW hands these out.
struct RemoteWindow {
  // The class-and-title key the window was found under in the instance registry.
  std::string key;
};

// All window state sits behind one mutex. It is recursive because HostInjectFocus calls
// HostMainWindow while holding it.
struct WindowSystem {
  std::recursive_mutex lock;
  std::vector<WindowClass> classes;
  std::map<HWND, Window> windows;
  std::map<HWND, RemoteWindow> remotes;
  // The first live entry is the main window that device input is posted to, and FindWindowW
  // searches local windows in this order.
  std::vector<HWND> creationOrder;
  std::deque<MSG> queue;
  // NewHandle shifts this left by 4, so the first handle is 16. Remote handles draw from the same
  // counter and so never equal a local one.
  std::uintptr_t nextHandle = 1;
  // Each registration takes the next atom up from 0xC000.
  ATOM nextAtom = 0xC000;
  HWND foreground = nullptr;
  // WM_QUIT is kept as a flag rather than queued, so it is returned only once the posted queue is
  // empty.
  bool quitPosted = false;
  int quitCode = 0;
};

WindowSystem& System() {
  static WindowSystem system;
  return system;
}

// Starts as the base WindowBackend, whose hooks all do nothing, so HostWindowBackend never
// dereferences null.
std::unique_ptr<WindowBackend>& BackendSlot() {
  static std::unique_ptr<WindowBackend> backend = std::make_unique<WindowBackend>();
  return backend;
}

// Handles are multiples of 16 so the caller's "lowest bit set" form of
// SetForegroundWindow can be told apart from the handle itself.
HWND NewHandle() { return reinterpret_cast<HWND>(System().nextHandle++ << 4); }

// Clears only bit 0; because handles are multiples of 16, 0x31 maps back to handle 0x30.
HWND WithoutLowBit(HWND window) {
  return reinterpret_cast<HWND>(reinterpret_cast<std::uintptr_t>(window) & ~std::uintptr_t{1});
}

std::u16string WideOrEmpty(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

// The 0x1f separator keeps class "ab" with title "c" apart from class "a" with title "bc".
std::string InstanceKey(const std::u16string& className, const std::u16string& title) {
  return Utf8FromWide(className.c_str()) + '\x1f' + Utf8FromWide(title.c_str());
}

// The caller must hold the lock; the pointer stays valid only until the windows map changes.
Window* Find(HWND window) {
  const auto found = System().windows.find(window);
  return found == System().windows.end() ? nullptr : &found->second;
}

void Record(const std::string& entry) { HostCallLogRecord(entry); }

bool Fails(const char* name) { return HostCallFails(name); }

// A raise request the instance registry reports names a window of this process; it becomes the
// foreground and the backend raises it.
void PollRaiseRequests() {
  if (const void* raised = InstanceRegistryPoll()) {
    HWND window = static_cast<HWND>(const_cast<void*>(raised));
    System().foreground = window;
    HostWindowBackend().WindowRaised(window);
  }
}

// Posted messages are served first, then the quit flag, then WM_PAINT for the lowest-numbered
// window needing paint. WM_PAINT is never removed here: it keeps coming until BeginPaint or
// DefWindowProcW clears needsPaint. A peek without remove leaves the quit flag set.
bool TakeMessage(MSG* msg, bool remove) {
  WindowSystem& system = System();
  std::lock_guard guard(system.lock);
  if (!system.queue.empty()) {
    *msg = system.queue.front();
    if (remove) system.queue.pop_front();
    return true;
  }
  if (system.quitPosted) {
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(system.quitCode), 0, HostClockMs(), {0, 0}};
    if (remove) system.quitPosted = false;
    return true;
  }
  // As on the devices, WM_PAINT comes only when nothing else waits.
  for (auto& [handle, window] : system.windows) {
    if (window.needsPaint) {
      *msg = MSG{handle, WM_PAINT, 0, 0, HostClockMs(), {0, 0}};
      return true;
    }
  }
  return false;
}

}  // namespace

// Null puts back the do-nothing base backend; the old backend is destroyed by the assignment.
void HostSetWindowBackend(std::unique_ptr<WindowBackend> backend) {
  BackendSlot() = backend ? std::move(backend) : std::make_unique<WindowBackend>();
}

WindowBackend& HostWindowBackend() { return *BackendSlot(); }

// Withdraws every published window from the registry before forgetting it. The handle and atom
// counters are not reset, so handles from before a reset are not reused, and the backend is kept.
void HostWindowSystemReset() {
  WindowSystem& system = System();
  std::lock_guard guard(system.lock);
  for (const auto& [handle, window] : system.windows) InstanceRegistryWithdraw(handle);
  system.classes.clear();
  system.windows.clear();
  system.remotes.clear();
  system.creationOrder.clear();
  system.queue.clear();
  system.foreground = nullptr;
  system.quitPosted = false;
  system.quitCode = 0;
}

ATOM RegisterClassW(const WNDCLASSW* windowClass) {
  Record("RegisterClassW");
  // Fails for a null class or name, or when HostCallFails reports this call failing.
  if (!windowClass || !windowClass->lpszClassName || Fails("RegisterClassW")) return 0;
  WindowSystem& system = System();
  std::lock_guard guard(system.lock);
  const std::u16string name = windowClass->lpszClassName;
  // Duplicate names give 0. A class with a null procedure is stored, but CreateWindowExW then
  // treats it as unknown.
  for (const WindowClass& existing : system.classes) {
    if (existing.name == name) return 0;
  }
  system.classes.push_back({name, windowClass->lpfnWndProc, system.nextAtom++});
  return system.classes.back().atom;
}

// Position, styles, parent and menu are ignored; only width and height are kept. The lock is
// released before the backend and the procedure run, so the procedure may call back into these
// functions.
HWND CreateWindowExW(DWORD /*exStyle*/, LPCWSTR className, LPCWSTR title, DWORD /*style*/, int /*x*/, int /*y*/,
                     int width, int height, HWND /*parent*/, HMENU /*menu*/, HINSTANCE /*instance*/, LPVOID /*param*/) {
  Record("CreateWindowExW");
  if (Fails("CreateWindowExW")) return nullptr;
  WindowSystem& system = System();
  HWND handle = nullptr;
  {
    std::lock_guard guard(system.lock);
    const std::u16string name = WideOrEmpty(className);
    WNDPROC procedure = nullptr;
    for (const WindowClass& existing : system.classes) {
      if (existing.name == name) procedure = existing.procedure;
    }
    if (!procedure) return nullptr;
    handle = NewHandle();
    Window& window = system.windows[handle];
    window.className = name;
    window.title = WideOrEmpty(title);
    window.procedure = procedure;
    window.width = width;
    window.height = height;
    // New windows start needing paint with erase, so the first loop pass yields WM_PAINT.
    window.needsPaint = true;
    window.erase = true;
    system.creationOrder.push_back(handle);
    // Published under class and title, so another process's FindWindowW can find it.
    InstanceRegistryPublish(handle, InstanceKey(window.className, window.title));
  }
  HostWindowBackend().WindowCreated(handle, Utf8FromWide(title));
  SendMessageW(handle, WM_CREATE, 0, 0);
  // WM_SIZE packs the height in the high 16 bits and the width in the low 16 bits: 240 wide by 320
  // high gives 0x014000F0.
  SendMessageW(handle, WM_SIZE, 0, static_cast<LPARAM>((static_cast<DWORD>(height) << 16) | static_cast<WORD>(width)));
  return handle;
}

// A null class or title matches any local window, and local windows are searched first in creation
// order. Failing that, the registry is asked for the exact key, where a null argument counts as
// empty text. A remote window gets one handle, which is reused on later lookups.
HWND FindWindowW(LPCWSTR className, LPCWSTR title) {
  Record("FindWindowW");
  WindowSystem& system = System();
  std::lock_guard guard(system.lock);
  const std::u16string wantedClass = WideOrEmpty(className);
  const std::u16string wantedTitle = WideOrEmpty(title);
  for (HWND handle : system.creationOrder) {
    const Window* window = Find(handle);
    if (window && (!className || window->className == wantedClass) && (!title || window->title == wantedTitle)) {
      return handle;
    }
  }
  const std::string key = InstanceKey(wantedClass, wantedTitle);
  if (!InstanceRegistryExists(key)) return nullptr;
  for (const auto& [handle, remote] : system.remotes) {
    if (remote.key == key) return handle;
  }
  HWND handle = NewHandle();
  system.remotes[handle] = RemoteWindow{key};
  return handle;
}

BOOL SetForegroundWindow(HWND window) {
  Record("SetForegroundWindow");
  WindowSystem& system = System();
  std::lock_guard guard(system.lock);
  HWND handle = WithoutLowBit(window);
  // A remote handle becomes a raise request to the process that published it; the result is
  // whether the registry accepted it.
  if (const auto remote = system.remotes.find(handle); remote != system.remotes.end()) {
    return InstanceRegistryRequestRaise(remote->second.key) ? TRUE : FALSE;
  }
  if (!Find(handle)) return FALSE;
  system.foreground = handle;
  HostWindowBackend().WindowRaised(handle);
  return TRUE;
}

HWND GetForegroundWindow() {
  std::lock_guard guard(System().lock);
  return System().foreground;
}

BOOL SetWindowTextW(HWND handle, LPCWSTR text) {
  Record("SetWindowTextW");
  std::string titleUtf8;
  {
    std::lock_guard guard(System().lock);
    Window* window = Find(handle);
    if (!window) return FALSE;
    window->title = WideOrEmpty(text);
    // Republishing under the new key lets FindWindowW in another process see the new title.
    InstanceRegistryPublish(handle, InstanceKey(window->className, window->title));
    titleUtf8 = Utf8FromWide(text);
  }
  HostWindowBackend().WindowTitleChanged(handle, titleUtf8);
  return TRUE;
}

// Only GWL_USERDATA is stored; any other index reads 0.
LONG_PTR GetWindowLongW(HWND handle, int index) {
  std::lock_guard guard(System().lock);
  const Window* window = Find(handle);
  return window && index == GWL_USERDATA ? window->userData : 0;
}

LONG_PTR SetWindowLongW(HWND handle, int index, LONG_PTR value) {
  std::lock_guard guard(System().lock);
  Window* window = Find(handle);
  // Any other index writes nothing and returns 0.
  if (!window || index != GWL_USERDATA) return 0;
  const LONG_PTR previous = window->userData;
  window->userData = value;
  return previous;
}

// WM_PAINT clears needsPaint so TakeMessage stops returning it, and WM_CLOSE destroys the window;
// every message returns 0.
LRESULT DefWindowProcW(HWND handle, UINT message, WPARAM /*wParam*/, LPARAM /*lParam*/) {
  if (message == WM_PAINT) {
    std::lock_guard guard(System().lock);
    if (Window* window = Find(handle)) window->needsPaint = false;
  }
  if (message == WM_CLOSE) DestroyWindow(handle);
  return 0;
}

// Runs the procedure on the caller's thread with the lock released; an unknown handle returns 0
// without a call.
LRESULT SendMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC procedure = nullptr;
  {
    std::lock_guard guard(System().lock);
    const Window* window = Find(handle);
    if (!window) return 0;
    procedure = window->procedure;
  }
  return procedure(handle, message, wParam, lParam);
}

// WM_DESTROY is sent while the window still exists, so the procedure can still read its data. Then
// its queued messages, foreground status and registry entry go, and the backend hears of it only
// after the lock is released.
BOOL DestroyWindow(HWND handle) {
  Record("DestroyWindow");
  if (!IsWindow(handle)) return FALSE;
  SendMessageW(handle, WM_DESTROY, 0, 0);
  WindowSystem& system = System();
  {
    std::lock_guard guard(system.lock);
    system.windows.erase(handle);
    std::erase(system.creationOrder, handle);
    std::erase_if(system.queue, [handle](const MSG& msg) { return msg.hwnd == handle; });
    if (system.foreground == handle) system.foreground = nullptr;
    InstanceRegistryWithdraw(handle);
  }
  HostWindowBackend().WindowDestroyed(handle);
  return TRUE;
}

BOOL IsWindow(HWND handle) {
  std::lock_guard guard(System().lock);
  return Find(handle) ? TRUE : FALSE;
}

void PostQuitMessage(int exitCode) {
  Record("PostQuitMessage");
  std::lock_guard guard(System().lock);
  // A second call overwrites the exit code.
  System().quitPosted = true;
  System().quitCode = exitCode;
}

BOOL PostMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  std::lock_guard guard(System().lock);
  // A null handle is accepted and queued, and DispatchMessageW then ignores it.
  if (handle && !Find(handle)) return FALSE;
  System().queue.push_back(MSG{handle, message, wParam, lParam, HostClockMs(), {0, 0}});
  return TRUE;
}

// The handle and the filter range are ignored, so any message matches. Raise requests and the
// backend's pump run before the queue is read, so device input posted during the pump is returned
// by this same call.
BOOL PeekMessageW(MSG* msg, HWND /*window*/, UINT /*filterMin*/, UINT /*filterMax*/, UINT removeFlags) {
  PollRaiseRequests();
  HostWindowBackend().Pump();
  return TakeMessage(msg, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
  while (!PeekMessageW(msg, window, filterMin, filterMax, PM_REMOVE)) Sleep(1);
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

// No WM_CHAR is produced; keys arrive only as WM_KEYDOWN and WM_KEYUP.
BOOL TranslateMessage(const MSG* /*msg*/) { return FALSE; }

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  return SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL ShowWindow(HWND handle, int command) {
  Record("ShowWindow(" + std::to_string(command) + ")");
  {
    std::lock_guard guard(System().lock);
    if (!Find(handle)) return FALSE;
    // A minimised full-screen window gives up the foreground.
    if (command == SW_MINIMIZE && System().foreground == handle) System().foreground = nullptr;
  }
  // Every command on a live window succeeds; only SW_MINIMIZE changes local state.
  HostWindowBackend().WindowShown(handle, command);
  return TRUE;
}

BOOL UpdateWindow(HWND handle) {
  Record("UpdateWindow");
  bool paint = false;
  {
    std::lock_guard guard(System().lock);
    const Window* window = Find(handle);
    if (!window) return FALSE;
    paint = window->needsPaint;
  }
  // Paints synchronously only when marked; BeginPaint or DefWindowProcW clears the mark, not this
  // call.
  if (paint) SendMessageW(handle, WM_PAINT, 0, 0);
  return TRUE;
}

// The rectangle is ignored and the whole window repaints. Erase requests add up until BeginPaint,
// so a later FALSE does not cancel an earlier TRUE.
BOOL InvalidateRect(HWND handle, const RECT* /*rect*/, BOOL erase) {
  std::lock_guard guard(System().lock);
  Window* window = Find(handle);
  if (!window) return FALSE;
  window->needsPaint = true;
  window->erase = window->erase || erase;
  return TRUE;
}

// The screen is the display's panel.
int GetSystemMetrics(int index) {
  const HostPanel& panel = HostDisplayPanel();
  if (index == SM_CXSCREEN) return panel.width;
  if (index == SM_CYSCREEN) return panel.height;
  // Any other index gives 0.
  return 0;
}

BOOL GetClientRect(HWND handle, RECT* rect) {
  std::lock_guard guard(System().lock);
  const Window* window = Find(handle);
  if (!window || !rect) return FALSE;
  *rect = RECT{0, 0, window->width, window->height};
  return TRUE;
}

// The device context is the window handle itself, which FillRect relies on. Both marks are cleared
// under the lock, and the paint area is always the whole client rectangle.
HDC BeginPaint(HWND handle, PAINTSTRUCT* paint) {
  bool erase = false;
  {
    std::lock_guard guard(System().lock);
    Window* window = Find(handle);
    if (!window || !paint) return nullptr;
    erase = window->erase;
    window->needsPaint = false;
    window->erase = false;
    *paint =
        PAINTSTRUCT{reinterpret_cast<HDC>(handle), erase ? TRUE : FALSE, RECT{0, 0, window->width, window->height}};
  }
  // The erase message is sent after the lock is released, with the device context as wParam.
  if (erase) SendMessageW(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0);
  return paint->hdc;
}

BOOL EndPaint(HWND /*window*/, const PAINTSTRUCT* /*paint*/) { return TRUE; }

// A window's device context is the window's handle (BeginPaint).
int FillRect(HDC dc, const RECT* rect, HBRUSH /*brush*/) {
  return IsWindow(reinterpret_cast<HWND>(dc)) && rect ? 1 : 0;
}

int MessageBoxW(HWND /*owner*/, LPCWSTR text, LPCWSTR caption, UINT /*type*/) {
  const std::string captionUtf8 = Utf8FromWide(caption);
  const std::string textUtf8 = Utf8FromWide(text);
  Record("MessageBoxW(" + captionUtf8 + ": " + textUtf8 + ")");
  // Always answers IDOK; any waiting is up to the backend's ShowMessage.
  HostWindowBackend().ShowMessage(captionUtf8, textUtf8);
  return IDOK;
}

// Device events.

HWND HostMainWindow() {
  std::lock_guard guard(System().lock);
  // The main window is the earliest live window; once it is destroyed, the next in creation order
  // takes over.
  return System().creationOrder.empty() ? nullptr : System().creationOrder.front();
}

// Stylus input becomes left-button messages. x and y are each cut to 16 bits, so x 100 and y 200
// give lParam 0x00C80064, and the button flag is set except on release. With no main window the
// message is queued under a null handle.
void HostInjectPointer(HostPointer kind, int x, int y) {
  const UINT message = kind == HostPointer::Down ? WM_LBUTTONDOWN
                       : kind == HostPointer::Up ? WM_LBUTTONUP
                                                 : WM_MOUSEMOVE;
  const WPARAM keys = kind == HostPointer::Up ? 0 : MK_LBUTTON;
  const LPARAM point = static_cast<LPARAM>((static_cast<DWORD>(static_cast<WORD>(y)) << 16) | static_cast<WORD>(x));
  PostMessageW(HostMainWindow(), message, keys, point);
}

void HostInjectKey(WPARAM virtualKey, bool down) {
  PostMessageW(HostMainWindow(), down ? WM_KEYDOWN : WM_KEYUP, virtualKey, 0);
}

void HostInjectFocus(bool gained) {
  std::lock_guard guard(System().lock);
  // Changes only the foreground; no message reaches the window.
  System().foreground = gained ? HostMainWindow() : nullptr;
}

// Goes through the queue, so the procedure, or DefWindowProcW, decides whether to destroy the
// window.
void HostInjectClose() { PostMessageW(HostMainWindow(), WM_CLOSE, 0, 0); }
