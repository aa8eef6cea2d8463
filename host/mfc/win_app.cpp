/*
 * Keeps the one current CWinApp in a global, set by its constructor and returned by AfxGetApp. The
 * remaining members give the defaults for startup, icon loading and help.
 */
#include "host/mfc/win_app.h"

#include "host/base/call_log.h"
#include "host/mfc/icon_api.h"

namespace {

CWinApp* application = nullptr;

}  // namespace

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp() { application = this; }

CWinApp::~CWinApp() {
  // The pointer is cleared only if it still names this object, so destroying an older instance
  // leaves a newer one reachable.
  if (application == this) application = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

HICON CWinApp::LoadIcon(UINT id) const { return LoadIconA(nullptr, id); }

void CWinApp::OnHelp() { HostCallLogRecord("WinHelp"); }

CWinApp* AfxGetApp() { return application; }

void AfxEnableControlContainer() {}
