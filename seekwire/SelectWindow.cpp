/*
 * The state of one selection window lives here: the merged projector list, the row selected, the
 * typed text, a pending probe and the status message. searching_ and probing_ mark work sent out
 * through the hooks; found, searchFinished and addressProbed bring its results back. Once finish()
 * sets finished_, every later user action and every late result is ignored, so the chosen index
 * and the reported result stay fixed. Each typed address that answers is kept and asked again,
 * with the last projector, by every new search.
 */
#include "seekwire/SelectWindow.h"

#include <strings.h>

#include <algorithm>

namespace lanterra::pjsearch {

namespace {

std::string trimmed(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t\r\n");
    // Text made only of spaces, tabs or line ends comes back empty.
    if (begin == std::string::npos) return {};
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

bool equalNoCase(const std::string& a, const std::string& b) {
    // The size check comes first, so comparing a.size() bytes covers all of b as well; "abc" and
    // "ABCD" differ by size alone.
    return a.size() == b.size() && ::strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

}  // namespace

SelectWindow::SelectWindow(Hooks hooks, std::string lastProjector)
    : hooks_(std::move(hooks)), lastProjector_(trimmed(lastProjector)) {}

void SelectWindow::setLastProjector(const std::string& address) {
    lastProjector_ = trimmed(address);
}

void SelectWindow::open() {
    pressSearch();
}

void SelectWindow::found(const ProjectorEntry& entry) {
    // After finish() the list is frozen, so the result already reported does not change.
    if (finished_) return;
    addOrMerge(entries_, entry);
    // The projector used last is chosen in advance, so Select (Return) takes
    // it at once; a row the user picked meanwhile stays picked.
    if (selected_ < 0 && !lastProjector_.empty()) {
        const int last = findListed(lastProjector_);
        if (last >= 0 && entries_[size_t(last)].selectable) selected_ = last;
    }
}

void SelectWindow::searchFinished(const SearchOutcome& outcome) {
    // searching_ is false once finish() ran or no search is pending, so a late Finished message
    // changes nothing.
    if (finished_ || !searching_) return;
    searching_ = false;
    // With no query sent, any entries the direct probes brought are not counted in the message.
    if (!outcome.sent) {
        message_ = "The network could not be searched.";
        hooks_.report(SW_CODE_SEARCH_FAILED);
        return;
    }
    message_ = entries_.empty() ? "No projector was found."
                                : std::to_string(entries_.size()) + " projector(s) found.";
    hooks_.report(SW_CODE_SEARCH_FINISHED);
}

void SelectWindow::addressProbed(const std::string& text,
                                 const std::optional<ProjectorEntry>& entry) {
    // An answer for an address no longer being asked is dropped, for example after finish()
    // cleared probing_.
    if (finished_ || text != probing_) return;
    probing_.clear();
    // The flag is read and cleared before any of the returns below, so a later probe does not
    // inherit it.
    bool select = selectWhenProbed_;
    selectWhenProbed_ = false;
    if (!entry || !entry->selectable) {
        message_ = "No projector answered at " + text + ".";
        hooks_.report(SW_CODE_ADDRESS_NOT_FOUND);
        return;
    }
    int index = addOrMerge(entries_, *entry);
    if (index < 0) {
        message_ = "The list is full.";
        hooks_.report(SW_CODE_ADDRESS_NOT_FOUND);
        return;
    }
    // Each answered address is stored only once, so pressSearch asks it again as a typed target.
    if (std::find(typedAddresses_.begin(), typedAddresses_.end(), text) == typedAddresses_.end())
        typedAddresses_.push_back(text);
    selected_ = index;
    message_ = entry->address + " answered.";
    hooks_.report(SW_CODE_ADDRESS_ADDED);
    // finished_ is checked again because the report hook has run in between.
    if (select && !finished_) finish(SW_CODE_SELECTED, index);
}

void SelectWindow::choose(int index) {
    // An index outside the list clears the selection instead of being kept.
    selected_ = index >= 0 && size_t(index) < entries_.size() ? index : -1;
}

void SelectWindow::setTyped(const std::string& text) {
    typed_ = trimmed(text);
}

bool SelectWindow::canSelect() const {
    if (finished_ || probing()) return false;
    // Typed text wins over the selected row, as in pressSelect.
    if (!typed_.empty()) return true;
    return selected_ >= 0 && entries_[size_t(selected_)].selectable;
}

void SelectWindow::pressSelect() {
    if (finished_ || probing()) return;
    if (!typed_.empty()) {
        selectAddress(typed_);
        return;
    }
    // With nothing typed and no row selected, Select does nothing and reports nothing.
    if (selected_ < 0) return;
    if (entries_[size_t(selected_)].selectable) {
        finish(SW_CODE_SELECTED, selected_);
    } else {
        message_ = entries_[size_t(selected_)].address + " does not answer the projector protocol.";
        hooks_.report(SW_CODE_NOT_SELECTABLE);
    }
}

bool SelectWindow::selectFirst() {
    if (finished_) return false;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].selectable) {
            selected_ = int(i);
            finish(SW_CODE_SELECTED, int(i));
            return true;
        }
    }
    message_ = "No projector can be chosen.";
    hooks_.report(SW_CODE_NOT_SELECTABLE);
    return false;
}

int SelectWindow::findListed(const std::string& text) const {
    std::string host;
    uint16_t port = 0;
    splitHostPort(text, 0, host, port);
    for (size_t i = 0; i < entries_.size(); ++i) {
        const ProjectorEntry& e = entries_[i];
        if (equalNoCase(e.address, host) && (port == 0 || e.port == port)) return int(i);
    }
    return -1;
}

void SelectWindow::selectAddress(const std::string& text) {
    if (finished_ || probing()) return;
    std::string address = trimmed(text);
    if (address.empty()) return;
    int listed = findListed(address);
    // A listed address is chosen without a probe.
    if (listed >= 0) {
        selected_ = listed;
        // typed_ is cleared first; otherwise pressSelect would take the typed text and call
        // selectAddress again.
        typed_.clear();
        pressSelect();
        return;
    }
    // While probing_ is set, Select and further addresses are refused until addressProbed or
    // finish clears it.
    probing_ = address;
    selectWhenProbed_ = true;
    message_ = "Asking " + address + "...";
    hooks_.probeAddress(address);
}

void SelectWindow::pressSearch() {
    if (finished_) return;
    entries_.clear();
    // The selection is reset with the list; found() selects the last projector again when it
    // answers.
    selected_ = -1;
    searching_ = true;
    message_ = "Searching for projectors...";
    std::vector<DirectTarget> direct;
    // The last projector comes first among the direct targets, then each typed address that
    // answered before.
    if (!lastProjector_.empty()) direct.push_back({lastProjector_, SW_FOUND_LAST});
    for (const auto& typed : typedAddresses_) direct.push_back({typed, SW_FOUND_TYPED});
    hooks_.search(direct);
    hooks_.report(SW_CODE_SEARCH_STARTED);
}

void SelectWindow::pressHelp() {
    if (!finished_) hooks_.report(SW_CODE_HELP);
}

void SelectWindow::pressCancel() {
    if (!finished_) finish(SW_CODE_CANCELLED);
}

void SelectWindow::close() {
    if (!finished_) finish(SW_CODE_CLOSED);
}

void SelectWindow::finish(int code, int chosen) {
    // finished_ is set before the report, so a callback that acts on the window again finds every
    // input ignored.
    finished_ = true;
    chosen_ = chosen;
    searching_ = false;
    probing_.clear();
    hooks_.report(code);
}

void SelectWindow::result(SearchResult& out) const {
    fillResult(entries_, chosen_, message_, searching_, out);
}

}  // namespace lanterra::pjsearch
