#include "noticor/ErrorBox.h"

#include "noticor/ErrorTable.h"

namespace lanterra::pjdisp {

std::optional<std::string> errorBoxText(const Strings& strings, int functionId, int code,
                                        int detail, int networkHint) {
    auto messageId = errorMessageId(functionId, code);
    if (!messageId) return std::nullopt;
    std::string text = strings.text(*messageId);
    if (detail != 0) {
        const ErrorRow* row = errorRow(functionId);
        text = formatText(strings.text(ids::kDetailedError), strings.text(row->titleId).c_str(),
                          code, row->exportName, text.c_str());
    }
    if (networkHint == 1) text += strings.text(ids::kNetworkAdvice);
    return text;
}

int showErrorBox(ui::Ui& ui, const Strings& strings, int functionId, int code, int detail,
                 const char* caption, int networkHint) {
    auto text = errorBoxText(strings, functionId, code, detail, networkHint);
    if (!text) return -1;
    ui::MessageBox box;
    box.caption = (caption && *caption) ? std::string(caption) : strings.text(ids::kErrorCaption);
    box.text = *text;
    box.icon = ui::Icon::Exclamation;
    box.buttons = ui::Buttons::Ok;
    ui.messageBox(box);
    return 0;
}

}  // namespace lanterra::pjdisp
