/*
 * Gives command-line programs their UI port: useCommandLineUi makes the headless port the choice
 * unless $LANTERRA_UI is qt, then installs it. EchoingUi wraps any port so that chosen message
 * boxes are also written as terminal text to a stream before the inner port handles them.
 */
#include "platform/ui/CommandLineUi.h"

#include <stdlib.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/ui/ForwardingUi.h"
#include "platform/ui/UiCommon.h"

namespace lanterra::ui {

namespace {

class EchoingUi final : public ForwardingUi {
  public:
    EchoingUi(std::shared_ptr<Ui> inner, std::ostream& err,
              std::function<bool(const MessageBox&)> wanted)
        : ForwardingUi(std::move(inner)), err_(err), wanted_(std::move(wanted)) {}
    int messageBox(const MessageBox& box) override {
        // An empty filter accepts every box; the text is written before the inner box runs, so it
        // shows even while that box waits for an answer.
        if (!wanted_ || wanted_(box)) err_ << terminalText(box.text) << std::endl;
        return inner().messageBox(box);
    }

  private:
    std::ostream& err_;
    std::function<bool(const MessageBox&)> wanted_;
};

}  // namespace

std::shared_ptr<Ui> makeEchoingUi(std::shared_ptr<Ui> inner, std::ostream& err,
                                  std::function<bool(const MessageBox&)> wanted) {
    return std::make_shared<EchoingUi>(std::move(inner), err, std::move(wanted));
}

void useCommandLineUi(bool echoBoxes) {
    const char* wanted = std::getenv("LANTERRA_UI");
    // Any value other than qt, including another port's name, is overwritten with headless.
    if (wanted == nullptr || std::string_view(wanted) != "qt")
        ::setenv("LANTERRA_UI", "headless", 1);
    if (echoBoxes) ::setenv("LANTERRA_UI_ECHO", "1", 1);
    // Both variables are set before the port is made, so makeUiFromEnvironment reads the choice
    // made above.
    setUi(makeUiFromEnvironment());
}

}  // namespace lanterra::ui
