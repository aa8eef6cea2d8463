// The class-library subset on the headless window layer: notifications of
// the standard controls as a user's actions send them, the dialog's default
// keys and close box, commands the application handles, timers on the
// virtual clock, and the modal loop.
#include <gtest/gtest.h>

#include <vector>

#include "host/base/call_log.h"
#include "host/mfc/dialog_driver.h"
#include "host/mfc/timer_api.h"
#include "host/mfc/win_app.h"
#include "host/time/time_api.h"
#include "host/window/window_backend.h"

namespace {

// Control IDs used both in the template and in the message map below.
constexpr int kList = 10, kPush = 11, kCheck = 12, kRadioA = 13, kRadioB = 14, kRadioC = 15, kSlider = 16;
// A command ID that no control in the dialog has, so only the application's map can handle it.
constexpr UINT kAppCommand = 0x8001;

// A function-local static, built once and shared by every TestDialog. Radio A starts a group that
// B joins, while C's WS_GROUP starts a group of its own. The combo box holds the three items a, b
// and c.
const DialogTemplate& TestTemplate() {
  static const DialogTemplate dialog{
      900,
      "test",
      WS_POPUP | WS_CAPTION,
      0,
      100,
      100,
      "font",
      9,
      {
          {ControlKind::ComboBox, kList, "", CBS_DROPDOWNLIST, 0, 0, 0, 10, 10, {"a", "b", "c"}},
          {ControlKind::Button, kPush, "push", BS_PUSHBUTTON, 0, 0, 0, 10, 10, {}},
          {ControlKind::Button, kCheck, "check", BS_AUTOCHECKBOX, 0, 0, 0, 10, 10, {}},
          {ControlKind::Button, kRadioA, "a", BS_AUTORADIOBUTTON | WS_GROUP, 0, 0, 0, 10, 10, {}},
          {ControlKind::Button, kRadioB, "b", BS_AUTORADIOBUTTON, 0, 0, 0, 10, 10, {}},
          {ControlKind::Button, kRadioC, "c", BS_AUTORADIOBUTTON | WS_GROUP, 0, 0, 0, 10, 10, {}},
          {ControlKind::TrackBar, kSlider, "", 0, 0, 0, 0, 10, 10, {}},
      }};
  return dialog;
}

// Records what reaches its handlers, and the state a handler sees.
class TestDialog : public CDialog {
 public:
  TestDialog() : CDialog(TestTemplate(), nullptr) {}

  std::vector<std::string> events;
  // With the default of 0, the first tick's decrement gives -1 and the check never hits 0 after
  // that, so the dialog only closes itself when a test sets a positive count.
  int closeAfterTicks = 0;  // Escape after this many timer messages

  BOOL OnInitDialog() override {
    // The base call comes first because slider_ is used right after it, and DoDataExchange
    // attaches the member controls.
    CDialog::OnInitDialog();
    // The 0 to 50 range is what SliderClampsAndSendsNothing expects positions to be clamped to.
    slider_.SetRange(0, 50);
    // Timer 7 at 100 ms is what the timer tests and DoModal count ticks against.
    SetTimer(7, 100, nullptr);
    return TRUE;
  }

 protected:
  void DoDataExchange(CDataExchange* exchange) override {
    DDX_Control(exchange, kList, list_);
    DDX_Control(exchange, kCheck, check_);
    DDX_Control(exchange, kSlider, slider_);
  }
  // Reads the selection when the notification arrives, so the event shows the selection the user
  // made.
  void OnListChanged() { events.push_back("list " + std::to_string(list_.GetCurSel())); }
  void OnPush() { events.push_back("push"); }
  // Records the check state seen inside the handler. "check 1" after the first click shows the
  // toggle happens before the notification.
  void OnCheck() { events.push_back("check " + std::to_string(check_.GetCheck())); }
  void OnTimer(UINT_PTR id) {
    events.push_back("timer " + std::to_string(id));
    // Posts Escape instead of ending the dialog directly, so the dialog ends through its own key
    // handling and OnCancel, which adds "cancel".
    if (--closeAfterTicks == 0) PostMessage(WM_KEYDOWN, VK_ESCAPE);
  }
  void OnOK() override {
    events.push_back("ok");
    // The base implementation is what ends the dialog with IDOK.
    CDialog::OnOK();
  }
  void OnCancel() override {
    events.push_back("cancel");
    // The base implementation is what ends the dialog with IDCANCEL.
    CDialog::OnCancel();
  }

  DECLARE_MESSAGE_MAP()

 private:
  CComboBox list_;
  CButton check_;
  CSliderCtrl slider_;
};

// Maps the control notifications to the handlers. ON_WM_TIMER sends WM_TIMER to OnTimer with the
// timer's ID.
BEGIN_MESSAGE_MAP(TestDialog, CDialog)
ON_CBN_SELCHANGE(kList, &TestDialog::OnListChanged)
ON_BN_CLICKED(kPush, &TestDialog::OnPush)
ON_BN_CLICKED(kCheck, &TestDialog::OnCheck)
ON_WM_TIMER()
END_MESSAGE_MAP()

class TestApp : public CWinApp {
 public:
  void OnAppCommand() { ++commands; }
  int commands = 0;
  DECLARE_MESSAGE_MAP()
};

// A command that reaches the application's map increments commands.
BEGIN_MESSAGE_MAP(TestApp, CWinApp)
ON_COMMAND(kAppCommand, &TestApp::OnAppCommand)
END_MESSAGE_MAP()

class Framework : public ::testing::Test {
 protected:
  void SetUp() override {
    // On the virtual clock, time moves only when a test advances it, so timer ticks are exact.
    HostClockSetMode(HostClockMode::Virtual);
    HostWindowSystemReset();
  }
  void TearDown() override {
    // Clears the modal hook so a later test's DoModal does not run it.
    HostSetModalDialogHook(nullptr);
    HostWindowSystemReset();
  }
  // Hands back the events recorded so far and empties the list, so each check sees only what
  // happened since the last one.
  std::vector<std::string> Take() { return std::exchange(dialog_.events, {}); }

  TestDialog dialog_;
};

using Events = std::vector<std::string>;

TEST_F(Framework, ComboBoxNotifiesOnlyTheUsersChoice) {
  DialogDriver driver(dialog_);
  // A selection made by the program sends no notification. The first event Take returns is the
  // user's "list 2".
  static_cast<CComboBox*>(dialog_.GetDlgItem(kList))->SetCurSel(1);
  EXPECT_EQ(driver.Selection(kList), 1);
  driver.Select(kList, 2);
  driver.Select(kList, 5);  // not an item: nothing happens
  EXPECT_EQ(Take(), (Events{"list 2"}));
  EXPECT_EQ(driver.Selection(kList), 2);
  // A disabled combo box ignores the user's choice, and the selection stays at 2.
  dialog_.GetDlgItem(kList)->EnableWindow(FALSE);
  driver.Select(kList, 0);
  EXPECT_EQ(Take(), Events{});
  EXPECT_EQ(driver.Selection(kList), 2);
}

TEST_F(Framework, ButtonsToggleBeforeTheyNotifyAndIgnoreClicksWhenDisabled) {
  DialogDriver driver(dialog_);
  driver.Click(kCheck);
  driver.Click(kCheck);
  driver.Click(kPush);
  EXPECT_EQ(Take(), (Events{"check 1", "check 0", "push"}));

  // Disabling by the style bit and by EnableWindow both make clicks be ignored.
  dialog_.GetDlgItem(kPush)->ModifyStyle(0, WS_DISABLED);
  dialog_.GetDlgItem(kCheck)->EnableWindow(FALSE);
  driver.Click(kPush);
  driver.Click(kCheck);
  EXPECT_EQ(Take(), Events{});
  EXPECT_EQ(driver.Check(kCheck), BST_UNCHECKED);
  EXPECT_FALSE(driver.Enabled(kPush));
}

TEST_F(Framework, RadioButtonsCheckOneOfTheirGroup) {
  DialogDriver driver(dialog_);
  dialog_.CheckRadioButton(kRadioA, kRadioB, kRadioA);
  // Clicking C does not uncheck A, because C's WS_GROUP puts it in a separate group.
  driver.Click(kRadioC);
  EXPECT_EQ(dialog_.GetCheckedRadioButton(kRadioA, kRadioB), kRadioA);  // another group
  driver.Click(kRadioB);
  EXPECT_EQ(driver.Check(kRadioA), BST_UNCHECKED);
  EXPECT_EQ(driver.Check(kRadioB), BST_CHECKED);
  // C keeps its check after B is clicked, since B's group ends before C.
  EXPECT_EQ(driver.Check(kRadioC), BST_CHECKED);
  EXPECT_EQ(dialog_.GetCheckedRadioButton(kRadioA, kRadioB), kRadioB);
}

TEST_F(Framework, SliderClampsAndSendsNothing) {
  DialogDriver driver(dialog_);
  // Each pair is the position slid to and the position held: 70 clamps to 50, and -5 clamps to 0.
  for (const auto& [slid, held] : std::vector<std::pair<int, int>>{{30, 30}, {70, 50}, {-5, 0}}) {
    driver.Slide(kSlider, slid);
    EXPECT_EQ(driver.State(kSlider).position, held) << slid;
  }
  EXPECT_EQ(Take(), Events{});
}

TEST_F(Framework, TimerPostsOneMessageWhateverTheDelay) {
  DialogDriver driver(dialog_);
  // At 99 ms the 100 ms timer is not due yet, and the next millisecond makes it fire.
  driver.Advance(99);
  EXPECT_EQ(Take(), Events{});
  driver.Advance(1);
  EXPECT_EQ(Take(), (Events{"timer 7"}));
  // A loop that looked away for a second finds one message, not ten.
  HostClockAdvance(1000);
  HostPostDueTimers();
  // Posting due timers twice without pumping in between still queues only one WM_TIMER.
  HostPostDueTimers();
  driver.Pump();
  EXPECT_EQ(Take(), (Events{"timer 7"}));
  // One killed after it was posted delivers nothing.
  HostClockAdvance(100);
  HostPostDueTimers();
  dialog_.KillTimer(7);
  driver.Advance(500);
  EXPECT_EQ(Take(), Events{});
}

TEST_F(Framework, EnterEscapeAndCloseBoxEndTheDialog) {
  struct Case {
    // A pointer to the driver action that ends the dialog, called through .* below.
    void (DialogDriver::*action)();
    const char* handler;
    INT_PTR result;
  };
  for (const Case& c :
       {Case{&DialogDriver::PressEnter, "ok", IDOK}, Case{&DialogDriver::PressEscape, "cancel", IDCANCEL},
        Case{&DialogDriver::CloseBox, "cancel", IDCANCEL}}) {
    // A fresh driver runs the same dialog_ each time. That works because each ending destroys the
    // window, as the m_hWnd check shows.
    DialogDriver driver(dialog_);
    (driver.*c.action)();
    EXPECT_TRUE(driver.Ended());
    EXPECT_EQ(driver.Result(), c.result);
    EXPECT_EQ(Take(), (Events{c.handler}));
    EXPECT_EQ(dialog_.m_hWnd, nullptr);
  }
}

TEST_F(Framework, CommandsNoWindowHandlesReachTheApplication) {
  // The application object must exist before the command is posted, because commands nobody
  // handles are routed to it.
  TestApp app;
  DialogDriver driver(dialog_);
  // A notification code of 0 makes the message a plain command with no control behind it.
  dialog_.PostMessage(WM_COMMAND, MakeCommandWParam(kAppCommand, 0));
  driver.Pump();
  EXPECT_EQ(app.commands, 1);
}

TEST_F(Framework, DoModalRunsItsLoopOnTheClockUntilEndDialog) {
  // The hook runs inside DoModal, so the posted click is handled first, before any timer tick.
  HostSetModalDialogHook([](CDialog& dialog) { dialog.GetDlgItem(kPush)->PostMessage(BM_CLICK); });
  dialog_.closeAfterTicks = 3;
  const DWORD started = timeGetTime();
  EXPECT_EQ(dialog_.DoModal(), IDCANCEL);
  // Three ticks at 100 ms need at least 300 ms on the virtual clock, read through timeGetTime.
  EXPECT_GE(timeGetTime() - started, 300u);
  EXPECT_EQ(Take(), (Events{"push", "timer 7", "timer 7", "timer 7", "cancel"}));
  EXPECT_EQ(dialog_.m_hWnd, nullptr);
}

}  // namespace
