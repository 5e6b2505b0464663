// The selection window's logic, driven as the view and the headless driver
// drive it, with the searches played by the test.
#include <gtest/gtest.h>

#include "seekwire/SelectWindow.h"

namespace lanterra::pjsearch {
namespace {

class SelectWindowTest : public ::testing::Test {
  protected:
    // The window gets three callbacks. The report records the code and copies the window's current
    // result into lastResult_ each time. The search start counts searches and keeps the direct
    // targets, and the probe keeps the typed text. The last address is given with spaces around
    // it.
    SelectWindowTest()
        : window_({[this](int code) {
                       codes_.push_back(code);
                       window_.result(lastResult_);
                   },
                   [this](const std::vector<DirectTarget>& direct) {
                       ++searches_;
                       direct_ = direct;
                   },
                   [this](const std::string& text) { probed_.push_back(text); }},
                  " 10.0.0.9 ") {}

    static ProjectorEntry projector(const std::string& address, bool selectable) {
        ProjectorEntry e;
        e.address = address;
        e.name = "PJ " + address;
        e.selectable = selectable;
        return e;
    }

    // The first search over, with these projectors found.
    void searched(const std::vector<ProjectorEntry>& found) {
        // Opens, feeds the entries and ends the search as sent, then clears codes_ so each test
        // sees only what follows the first search.
        window_.open();
        for (const auto& e : found) window_.found(e);
        SearchOutcome outcome;
        outcome.sent = true;
        window_.searchFinished(outcome);
        codes_.clear();
    }

    SelectWindow window_;
    std::vector<int> codes_;
    SearchResult lastResult_{};
    int searches_ = 0;
    std::vector<DirectTarget> direct_;
    std::vector<std::string> probed_;
};

TEST_F(SelectWindowTest, OpeningSearchesAndAsksTheLastProjectorDirectly) {
    window_.open();
    EXPECT_EQ(searches_, 1);
    ASSERT_EQ(direct_.size(), 1u);
    // The spaces around the last address are trimmed before it is asked directly.
    EXPECT_EQ(direct_[0].text, "10.0.0.9");
    EXPECT_EQ(direct_[0].found, SW_FOUND_LAST);
    EXPECT_TRUE(window_.searching());
    EXPECT_EQ(codes_, std::vector<int>{SW_CODE_SEARCH_STARTED});

    window_.found(projector("10.0.0.5", true));
    // An empty outcome ends the search with SEARCH_FAILED and stops it.
    window_.searchFinished({});  // nothing could be sent
    EXPECT_EQ(codes_.back(), SW_CODE_SEARCH_FAILED);
    EXPECT_FALSE(window_.searching());
}

TEST_F(SelectWindowTest, SelectTakesTheFirstSelectableEntryFirstInTheResult) {
    searched({projector("10.0.0.5", false), projector("10.0.0.6", true)});
    EXPECT_TRUE(window_.selectFirst());
    EXPECT_EQ(codes_, std::vector<int>{SW_CODE_SELECTED});
    EXPECT_TRUE(window_.finished());
    EXPECT_STREQ(lastResult_.PJData[0].ucIP, "10.0.0.6");
    EXPECT_EQ(lastResult_.iPjNum, 2);
    // Nothing more is reported once the window is done.
    window_.pressCancel();
    window_.pressHelp();
    // Only SELECTED was reported; Cancel and Help after the window finished added nothing.
    EXPECT_EQ(codes_.size(), 1u);
}

TEST_F(SelectWindowTest, TheLastProjectorIsChosenInAdvanceSoSelectTakesIt) {
    struct Case {
        const char* name;
        std::vector<ProjectorEntry> found;
        int userRow;     // a row the user picked before the search ended, -1 none
        int selected;    // the row chosen when the search is over
        bool canSelect;  // Select (Return) is not greyed
    } cases[] = {
        {"last found after another",
         {projector("10.0.0.5", true), projector("10.0.0.9", true)},
         -1,
         1,
         true},
        {"last found first",
         {projector("10.0.0.9", true), projector("10.0.0.5", true)},
         -1,
         0,
         true},
        {"last not found", {projector("10.0.0.5", true)}, -1, -1, false},
        {"last cannot be chosen", {projector("10.0.0.9", false)}, -1, -1, false},
        {"the user's pick holds",
         {projector("10.0.0.5", true), projector("10.0.0.9", true)},
         0,
         0,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SelectWindow window(
            {[](int) {}, [](const std::vector<DirectTarget>&) {}, [](const std::string&) {}},
            "10.0.0.9");
        window.open();
        for (size_t i = 0; i < c.found.size(); ++i) {
            window.found(c.found[i]);
            // The pick is made right after its row arrives, before the search ends.
            if (c.userRow >= 0 && int(i) == c.userRow) window.choose(c.userRow);
        }
        SearchOutcome outcome;
        outcome.sent = true;
        window.searchFinished(outcome);
        EXPECT_EQ(window.selected(), c.selected);
        EXPECT_EQ(window.canSelect(), c.canSelect);
    }
    // Select then takes the projector chosen in advance.
    searched({projector("10.0.0.5", true), projector("10.0.0.9", true)});
    window_.pressSelect();
    EXPECT_EQ(codes_, std::vector<int>{SW_CODE_SELECTED});
    // Row 1, the last projector, is taken without any choose call.
    EXPECT_STREQ(lastResult_.PJData[0].ucIP, "10.0.0.9");
}

TEST_F(SelectWindowTest, NothingSelectableKeepsTheWindowOpen) {
    searched({projector("10.0.0.5", false)});
    EXPECT_FALSE(window_.selectFirst());
    window_.choose(0);
    EXPECT_FALSE(window_.canSelect());
    window_.pressSelect();
    // selectFirst and Select on the unselectable row each report NOT_SELECTABLE, and neither
    // finishes the window.
    EXPECT_EQ(codes_, (std::vector<int>{SW_CODE_NOT_SELECTABLE, SW_CODE_NOT_SELECTABLE}));
    EXPECT_FALSE(window_.finished());
}

TEST_F(SelectWindowTest, EndingCodes) {
    struct Case {
        const char* what;
        void (SelectWindow::*press)();
        int code;
    };
    const Case cases[] = {{"Cancel", &SelectWindow::pressCancel, SW_CODE_CANCELLED},
                          {"closing", &SelectWindow::close, SW_CODE_CLOSED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh window with an empty last address and a report that only records codes, so
        // result is never called here.
        window_ = SelectWindow({[this](int code) { codes_.push_back(code); },
                                [](const std::vector<DirectTarget>&) {}, [](const std::string&) {}},
                               "");
        codes_.clear();
        window_.open();
        (window_.*c.press)();
        EXPECT_EQ(codes_.back(), c.code);
        EXPECT_TRUE(window_.finished());
    }
}

TEST_F(SelectWindowTest, HelpAndSearchAgainKeepTheWindow) {
    searched({projector("10.0.0.5", true)});
    window_.pressHelp();
    window_.pressSearch();
    EXPECT_EQ(codes_, (std::vector<int>{SW_CODE_HELP, SW_CODE_SEARCH_STARTED}));
    EXPECT_TRUE(window_.entries().empty()) << "a new search starts from an empty list";
    // open made the first search and pressSearch the second.
    EXPECT_EQ(searches_, 2);
    EXPECT_FALSE(window_.finished());
}

TEST_F(SelectWindowTest, ATypedAddressIsAskedThenChosen) {
    searched({});
    // The typed text is trimmed: the probe below receives pj.example:7000.
    window_.setTyped("  pj.example:7000 ");
    EXPECT_TRUE(window_.canSelect());
    window_.pressSelect();
    ASSERT_EQ(probed_, std::vector<std::string>{"pj.example:7000"});
    EXPECT_TRUE(window_.probing());
    window_.pressSelect();  // pressed again while asking: ignored
    EXPECT_EQ(probed_.size(), 1u);
    window_.addressProbed("other", projector("other", true));  // not what was asked
    EXPECT_TRUE(window_.probing());
    ProjectorEntry answered = projector("pj.example", true);
    answered.port = 7000;
    // Only an answer naming the asked text ends the probe. The entry is added, then chosen, with
    // its port carried into iPort.
    window_.addressProbed("pj.example:7000", answered);
    EXPECT_EQ(codes_, (std::vector<int>{SW_CODE_ADDRESS_ADDED, SW_CODE_SELECTED}));
    EXPECT_STREQ(lastResult_.PJData[0].ucIP, "pj.example");
    EXPECT_EQ(lastResult_.PJData[0].iPort, 7000);
}

TEST_F(SelectWindowTest, ATypedAddressThatDoesNotAnswerIsReportedAndRemembered) {
    searched({});
    window_.selectAddress("10.9.9.9");
    // No answer reports ADDRESS_NOT_FOUND, leaving the list empty and the window open.
    window_.addressProbed("10.9.9.9", std::nullopt);
    EXPECT_EQ(codes_, std::vector<int>{SW_CODE_ADDRESS_NOT_FOUND});
    EXPECT_FALSE(window_.finished());
    EXPECT_TRUE(window_.entries().empty());

    // One that answers is chosen.
    window_.selectAddress("10.9.9.8");
    ProjectorEntry answered = projector("10.9.9.8", true);
    window_.addressProbed("10.9.9.8", answered);
    EXPECT_TRUE(window_.finished());
}

TEST_F(SelectWindowTest, AListedAddressIsChosenWithoutAsking) {
    searched({projector("10.0.0.5", false), projector("10.0.0.6", true)});
    // A listed address is used as it stands, so an unselectable one reports NOT_SELECTABLE and
    // nothing is probed.
    window_.selectAddress("10.0.0.5");
    EXPECT_EQ(codes_, std::vector<int>{SW_CODE_NOT_SELECTABLE});
    window_.selectAddress("10.0.0.6");
    EXPECT_TRUE(probed_.empty());
    EXPECT_EQ(codes_.back(), SW_CODE_SELECTED);
    EXPECT_STREQ(lastResult_.PJData[0].ucIP, "10.0.0.6");
}

}  // namespace
}  // namespace lanterra::pjsearch
