// The application object runs the dialog modally; the help command reaches
// the application; the minimised paint draws the icon; the path edit is made
// by its class name.
#include <gtest/gtest.h>

#include <algorithm>

#include "converter/dialog/dialog_template.h"
#include "converter/dialog/reelpack_app.h"
#include "host/base/call_log.h"
#include "host/mfc/icon_api.h"
#include "tests/converter/dialog/dialog_fixture.h"

using namespace reelpack;

namespace dialog_test {
namespace {

using DialogApp = DialogTest;

// True when any log entry begins with prefix; rfind from position 0 matches only at the start.
bool Logged(const std::vector<std::string>& log, const std::string& prefix) {
  return std::any_of(log.begin(), log.end(), [&](const std::string& entry) { return entry.rfind(prefix, 0) == 0; });
}

TEST_F(DialogApp, InitInstanceRunsTheDialogAsMainWindowAndEndsTheProgram) {
  CWnd* mainDuringRun = nullptr;
  std::string caption;
  // The hook runs while the dialog is modal. It posts a Cancel click so the modal loop returns and
  // InitInstance can finish.
  HostSetModalDialogHook([&](CDialog& dialog) {
    mainDuringRun = theApp.m_pMainWnd;
    caption = Utf8(dialog.GetWindowText());
    dialog.PostMessage(WM_COMMAND, MakeCommandWParam(IDCANCEL, BN_CLICKED));
  });
  // A false return from InitInstance ends the program instead of entering the message loop.
  EXPECT_FALSE(theApp.InitInstance());
  HostSetModalDialogHook(nullptr);
  EXPECT_NE(mainDuringRun, nullptr);
  EXPECT_EQ(caption, "reelpack ver1.03（Linux）");
  // The main window is cleared once the modal run is over.
  EXPECT_EQ(theApp.m_pMainWnd, nullptr);
}

TEST_F(DialogApp, HelpCommandReachesTheApplication) {
  Open();
  // Earlier calls are drained so only those caused by the help command are checked.
  HostCallLogTake();
  dialog_->PostMessage(WM_COMMAND, MakeCommandWParam(ID_HELP, 0));
  driver_->Pump();
  EXPECT_TRUE(Logged(HostCallLogTake(), "WinHelp"));
}

TEST_F(DialogApp, MinimisedPaintDrawsTheIconCentred) {
  HostCallLogTake();
  Open();
  EXPECT_TRUE(Logged(HostCallLogTake(), "LoadIcon(128)"));
  driver_->Send(WM_PAINT);
  // A paint while not minimised draws no icon.
  EXPECT_FALSE(Logged(HostCallLogTake(), "DrawIcon"));
  dialog_->ModifyStyle(0, WS_MINIMIZE);
  driver_->Send(WM_PAINT);
  // The icon's corner is centred in the template's size, rounding up: a width of 301 and an icon
  // of 32 gives (269 + 1) / 2 = 135.
  const int x = (ReelpackDialogTemplate().cx - GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int y = (ReelpackDialogTemplate().cy - GetSystemMetrics(SM_CYICON) + 1) / 2;
  EXPECT_TRUE(Logged(HostCallLogTake(), "DrawIcon(" + std::to_string(x) + "," + std::to_string(y) + ")"));
  EXPECT_EQ(reinterpret_cast<HICON>(driver_->Send(WM_QUERYDRAGICON)), LoadIconA(nullptr, IDR_MAINFRAME));
}

TEST(WinEdit, IsMadeByItsClassName) {
  const CRuntimeClass* edit = CRuntimeClass::FromName("CWinEdit");
  ASSERT_NE(edit, nullptr);
  std::unique_ptr<CObject> made(edit->CreateObject());
  const auto* winEdit = dynamic_cast<const CWinEdit*>(made.get());
  ASSERT_NE(winEdit, nullptr);
  EXPECT_EQ(winEdit->m_dropped, 0);
  // Only the edit class is registered for creation by name; the dialog class is not.
  EXPECT_EQ(CRuntimeClass::FromName("CReelpackDlg"), nullptr);
}

}  // namespace
}  // namespace dialog_test
