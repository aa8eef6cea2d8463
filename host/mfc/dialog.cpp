/*
 * Runs template-built dialogs, either modally through a local message loop or by the steps that
 * loop uses. CreateFromTemplate makes the frame and its controls and then sends WM_INITDIALOG.
 * DoModal then pumps messages until EndDialog sets ended_ and result_. Command messages not caught
 * by the message map fall through to the application's OnCmdMsg. An optional hook lets a caller
 * act on each modal dialog once it exists.
 */
#include "host/mfc/dialog.h"

#include "host/mfc/timer_api.h"
#include "host/mfc/win_app.h"
#include "host/time/time_api.h"

namespace {

std::function<void(CDialog&)>& ModalHook() {
  static std::function<void(CDialog&)> hook;
  return hook;
}

}  // namespace

// The hook runs on each DoModal right after the controls exist and before the loop starts. An
// empty function turns it off.
void HostSetModalDialogHook(std::function<void(CDialog&)> hook) { ModalHook() = std::move(hook); }

bool HostDispatchOneMessage() {
  // Due timers are posted first, so that their messages can be picked up by this very peek.
  HostPostDueTimers();
  MSG msg{};
  // Returns false when the queue is empty, which lets DoModal sleep.
  if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  DispatchMessageW(&msg);
  return true;
}

void DDX_Control(CDataExchange* exchange, int id, CWnd& control) {
  // A control that is already attached is left alone, so repeated UpdateData calls don't subclass
  // it again.
  if (control.m_hWnd) return;
  HWND item = HostChildWithId(exchange->m_pDlgWnd->m_hWnd, id);
  if (item) control.SubclassWindow(item);
}

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(const DialogTemplate& dialogTemplate, CWnd* parent) : template_(dialogTemplate), parent_(parent) {}

CDialog::~CDialog() { DestroyWindow(); }

BOOL CDialog::CreateFromTemplate() {
  // Reset on each creation, so one CDialog object can be run more than once.
  ended_ = false;
  result_ = -1;
  HWND dialog =
      HostCreateFrameworkWindow(ControlKind::Dialog, parent_ ? parent_->m_hWnd : nullptr, 0, template_.caption,
                                template_.style, template_.exStyle, template_.cx, template_.cy);
  if (!dialog) return FALSE;
  SubclassWindow(dialog);
  for (const DialogItemTemplate& item : template_.items) {
    HWND control = HostCreateFrameworkWindow(item.kind, dialog, item.id, item.text, item.style | WS_CHILD, item.exStyle,
                                             item.cx, item.cy);
    if (!control) {
      // On any control failure the half-built dialog is destroyed and no WM_INITDIALOG is sent.
      DestroyWindow();
      return FALSE;
    }
    for (const std::string& text : item.items) {
      SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
  }
  // Sent only once all controls exist, so DDX_Control in OnInitDialog can find them by id.
  SendMessage(WM_INITDIALOG);
  return TRUE;
}

INT_PTR CDialog::DoModal() {
  if (!CreateFromTemplate()) return -1;
  if (ModalHook()) ModalHook()(*this);
  while (!ended_) {
    // When idle, it waits until the next timer is due, but never longer than 10 ms.
    if (!HostDispatchOneMessage()) Sleep(std::min<DWORD>(HostTimeToNextTimer(), 10));
  }
  return FinishModal();
}

INT_PTR CDialog::FinishModal() {
  DestroyWindow();
  return result_;
}

void CDialog::EndDialog(int result) {
  result_ = result;
  ended_ = true;
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  CDataExchange exchange(this, saveAndValidate);
  DoDataExchange(&exchange);
  return TRUE;
}

void CDialog::DoDataExchange(CDataExchange* /*exchange*/) {}

void CDialog::OnOK() {
  // Control values are saved before the dialog ends. The result of UpdateData is not checked.
  UpdateData(TRUE);
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

bool CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (CWnd::OnWndMsg(message, wParam, lParam, result)) return true;
  switch (message) {
    case WM_COMMAND:
      // Commands no window handles go to the application.
      return AfxGetApp() && AfxGetApp()->OnCmdMsg(static_cast<UINT>(wParam & 0xFFFF), static_cast<UINT>(wParam >> 16));
    case WM_INITDIALOG: *result = OnInitDialog(); return true;
    // Closing is treated as a click on IDCANCEL, so it goes through OnCancel or its override.
    case WM_CLOSE: SendMessage(WM_COMMAND, MakeCommandWParam(IDCANCEL, BN_CLICKED)); return true;
    case WM_KEYDOWN:
      // The dialog manager's keys: Enter is the default button, Escape cancels.
      if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
        SendMessage(WM_COMMAND, MakeCommandWParam(wParam == VK_RETURN ? IDOK : IDCANCEL, BN_CLICKED));
        return true;
      }
      return false;
    default: return false;
  }
}
