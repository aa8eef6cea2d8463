// The standard controls' own handling of their messages: texts, buttons
// (push, automatic check box, automatic radio group), combo box lists and
// track bars. A disabled control ignores what the user does to it.
#include <algorithm>
#include <optional>
#include <utility>

#include "host/mfc/window_records.h"

namespace {

// Every handler below checks this only for simulated user actions. Messages the program sends act
// on a disabled control too.
bool Disabled(const WindowRecord& record) { return (record.style & WS_DISABLED) != 0; }

void Notify(const WindowRecord& record, UINT code) {
  // Control id in the low word, notification code in the high word, and the control's handle as
  // lParam.
  SendMessageW(record.parent, WM_COMMAND, MakeCommandWParam(static_cast<UINT>(record.id), code),
               reinterpret_cast<LPARAM>(record.handle));
}

// The radio buttons of record's group: from the nearest earlier sibling with
// WS_GROUP (or the first) to the next one with WS_GROUP.
std::vector<HWND> RadioGroupOf(const WindowRecord& record) {
  const std::vector<HWND> siblings = HostChildren(record.parent);
  std::vector<HWND> group;
  for (HWND sibling : siblings) {
    const WindowRecord* other = HostWindowRecord(sibling);
    // Each WS_GROUP sibling starts a new run. Once the run holding record has been collected, the
    // next WS_GROUP ends the loop. For example, with siblings A(WS_GROUP) B C D(WS_GROUP), record
    // C gives A B C.
    if (other->style & WS_GROUP) {
      if (std::find(group.begin(), group.end(), record.handle) != group.end()) break;
      group.clear();
    }
    group.push_back(sibling);
  }
  // The run may hold other kinds of controls, so only automatic radio buttons are kept.
  std::erase_if(group, [](HWND handle) {
    const WindowRecord* other = HostWindowRecord(handle);
    return other->kind != ControlKind::Button || (other->style & BS_TYPEMASK) != BS_AUTORADIOBUTTON;
  });
  return group;
}

std::optional<LRESULT> Button(WindowRecord& record, UINT message, WPARAM wParam) {
  const DWORD type = record.style & BS_TYPEMASK;
  switch (message) {
    case BM_GETCHECK: return record.control.check;
    // The value is stored as given, without checking it against the BST_ values.
    case BM_SETCHECK: record.control.check = static_cast<int>(wParam); return 0;
    case BM_CLICK:
      if (Disabled(record)) return 0;
      if (type == BS_AUTOCHECKBOX)
        record.control.check = record.control.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
      if (type == BS_AUTORADIOBUTTON) {
        for (HWND member : RadioGroupOf(record)) HostWindowRecord(member)->control.check = BST_UNCHECKED;
        record.control.check = BST_CHECKED;
      }
      // Sent for every button type, push buttons included.
      Notify(record, BN_CLICKED);
      return 0;
    default: return std::nullopt;
  }
}

std::optional<LRESULT> ComboBox(WindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam) {
  ControlState& state = record.control;
  const int count = static_cast<int>(state.items.size());
  switch (message) {
    // count was taken before the add, so the result is the new item's index, for example 0 for the
    // first item.
    case CB_ADDSTRING: state.items.emplace_back(reinterpret_cast<const char*>(lParam)); return count;
    case CB_GETCOUNT: return count;
    case CB_GETCURSEL: return state.selection;
    case CB_SETCURSEL:
      // An index past the end clears the selection. So does -1, which cast to int is below count.
      state.selection = static_cast<int>(wParam) < count ? static_cast<int>(wParam) : -1;
      return state.selection < 0 ? CB_ERR : state.selection;
    case HOST_CB_USERSELECT:
      // Stands in for a user choosing an item: out-of-range indices and disabled boxes are
      // ignored, and only a real choice sends CBN_SELCHANGE.
      if (Disabled(record) || static_cast<int>(wParam) >= count) return 0;
      state.selection = static_cast<int>(wParam);
      Notify(record, CBN_SELCHANGE);
      return 0;
    default: return std::nullopt;
  }
}

std::optional<LRESULT> TrackBar(WindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam) {
  ControlState& state = record.control;
  const auto clamp = [&state](LPARAM position) {
    return static_cast<int>(std::clamp<LPARAM>(position, state.rangeMin, state.rangeMax));
  };
  switch (message) {
    case TBM_GETPOS: return state.position;
    case TBM_SETPOS: state.position = clamp(lParam); return 0;
    case TBM_SETRANGE:
      // Both limits are signed 16-bit values. For example, lParam 0x00640000 gives a minimum of 0
      // and a maximum of 100.
      state.rangeMin = static_cast<short>(lParam & 0xFFFF);
      state.rangeMax = static_cast<short>((lParam >> 16) & 0xFFFF);
      // Pulls the current position back inside the new range.
      state.position = clamp(state.position);
      return 0;
    case TBM_SETTICFREQ: state.ticFrequency = static_cast<int>(wParam); return 0;
    case TBM_SETLINESIZE: return std::exchange(state.lineSize, static_cast<int>(lParam));
    case TBM_SETPAGESIZE: return std::exchange(state.pageSize, static_cast<int>(lParam));
    case HOST_TBM_USERSLIDE:
      // wParam is read as signed so a simulated slide can pass negative positions, and the result
      // is clamped to the range.
      if (!Disabled(record)) state.position = clamp(static_cast<LPARAM>(static_cast<std::intptr_t>(wParam)));
      return 0;
    default: return std::nullopt;
  }
}

}  // namespace

LRESULT HostControlProcedure(WindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETTEXT) {
    // Handled for every kind of control. A null text clears it.
    record.text = lParam ? reinterpret_cast<const char*>(lParam) : "";
    return TRUE;
  }
  std::optional<LRESULT> result;
  if (record.kind == ControlKind::Button) result = Button(record, message, wParam);
  if (record.kind == ControlKind::ComboBox) result = ComboBox(record, message, wParam, lParam);
  if (record.kind == ControlKind::TrackBar) result = TrackBar(record, message, wParam, lParam);
  // Messages none of the kind handlers claim fall back to DefWindowProcW.
  if (result) return *result;
  return DefWindowProcW(record.handle, message, wParam, lParam);
}
