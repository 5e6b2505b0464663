/*
 * Builds error box text from the error table and the string table, and shows it either as a modal
 * message box or through an ErrorNotice. errorBoxText looks up the message id first, so the row
 * lookup for the detailed form runs only for a function id already known to be in range.
 */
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
        // The detailed template gets the function's title, the numeric code, the export name and
        // the plain message, in that order.
        text = formatText(strings.text(ids::kDetailedError), strings.text(row->titleId).c_str(),
                          code, row->exportName, text.c_str());
    }
    // Only a hint of exactly 1 adds the advice.
    if (networkHint == 1) text += strings.text(ids::kNetworkAdvice);
    return text;
}

void ErrorNotice::show(ui::Ui& ui, const ui::MessageBox& box) {
    if (id_ != 0 && caption_ == box.caption && text_ == box.text) return;
    close(ui);
    id_ = ui.showNotice(box);
    caption_ = box.caption;
    text_ = box.text;
}

void ErrorNotice::close(ui::Ui& ui) {
    if (id_ == 0) return;
    ui.closeNotice(id_);
    id_ = 0;
    caption_.clear();
    text_.clear();
}

int showErrorBox(ui::Ui& ui, const Strings& strings, int functionId, int code, int detail,
                 const char* caption, int networkHint, ErrorNotice* notice) {
    auto text = errorBoxText(strings, functionId, code, detail, networkHint);
    if (!text) return -1;
    ui::MessageBox box;
    // A null or empty caption falls back to the localized error caption.
    box.caption = (caption && *caption) ? std::string(caption) : strings.text(ids::kErrorCaption);
    box.text = *text;
    box.icon = ui::Icon::Exclamation;
    box.buttons = ui::Buttons::Ok;
    // Without a notice the box goes to the modal messageBox call.
    if (notice)
        notice->show(ui, box);
    else
        ui.messageBox(box);
    return 0;
}

}  // namespace lanterra::pjdisp
