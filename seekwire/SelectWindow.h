// The connection selection window's logic: the list of projectors, the
// typed address, what Select, Search again, Help, Cancel and closing do, and
// which code each reports. The Qt view and the headless driver both drive
// it; searches run elsewhere and come back through found / searchFinished /
// addressProbed, on the thread that owns the window.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "seekwire/ProjectorList.h"
#include "seekwire/Search.h"

namespace lanterra::pjsearch {

class SelectWindow {
  public:
    struct Hooks {
        std::function<void(int code)> report;
        // A full search: every subnet plus these direct targets.
        std::function<void(const std::vector<DirectTarget>&)> search;
        // One typed address alone.
        std::function<void(const std::string&)> probeAddress;
    };

    SelectWindow(Hooks hooks, std::string lastProjector);
    // Asked directly by every search (before open()).
    void setLastProjector(const std::string& address);

    void open();  // the first search

    // What the searches bring.
    void found(const ProjectorEntry& entry);
    void searchFinished(const SearchOutcome& outcome);
    void addressProbed(const std::string& text, const std::optional<ProjectorEntry>& entry);

    // What the user does.
    void choose(int index);  // a list row, -1 none
    void setTyped(const std::string& text);
    void pressSelect();
    // The first selectable entry; false (and SW_CODE_NOT_SELECTABLE) when none.
    bool selectFirst();
    // A listed or typed address; a typed one is asked first and chosen when
    // it answers.
    void selectAddress(const std::string& text);
    void pressSearch();
    void pressHelp();
    void pressCancel();
    void close();

    const std::vector<ProjectorEntry>& entries() const { return entries_; }
    int selected() const { return selected_; }
    const std::string& typed() const { return typed_; }
    const std::string& message() const { return message_; }
    bool searching() const { return searching_; }
    bool probing() const { return !probing_.empty(); }
    bool finished() const { return finished_; }
    bool canSelect() const;
    // The SearchResult of the latest report (the choice first for a choice).
    void result(SearchResult& out) const;

  private:
    void finish(int code, int chosen = -1);
    int findListed(const std::string& text) const;

    Hooks hooks_;
    std::string lastProjector_;
    std::vector<std::string> typedAddresses_;  // asked again by each new search
    std::vector<ProjectorEntry> entries_;
    int selected_ = -1;
    int chosen_ = -1;
    std::string typed_;
    std::string probing_;
    bool selectWhenProbed_ = false;
    std::string message_;
    bool searching_ = false;
    bool finished_ = false;
};

}  // namespace lanterra::pjsearch
