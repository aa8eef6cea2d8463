/*
 * A window back end with no window. Each Pump passes due scheduled input to the program, and
 * messages meant for a dialog go to the diagnostic log instead.
 */
#include "host/base/diagnostics.h"
#include "host/window/window_backend.h"

namespace {

class HeadlessBackend final : public WindowBackend {
 public:
  explicit HeadlessBackend(std::unique_ptr<WindowInputSource> input) : input_(std::move(input)) {}

  void Pump() override { DeliverDueWindowInput(input_.get()); }

  void ShowMessage(const std::string& caption, const std::string& text) override {
    DiagnosticLine("%s: %s", caption.c_str(), text.c_str());
  }

 private:
  std::unique_ptr<WindowInputSource> input_;
};

}  // namespace

std::unique_ptr<WindowBackend> MakeHeadlessBackend(std::unique_ptr<WindowInputSource> input) {
  return std::make_unique<HeadlessBackend>(std::move(input));
}
