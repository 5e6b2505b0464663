// The library's texts by string id. Japanese texts have the English id
// minus 4000; a text is looked up as base id + language offset, and offsets
// without a set (German and the others) give empty texts.
#pragma once

#include <string>

namespace lanterra::pjdisp {

namespace ids {
constexpr int kTitlePercent = 1;   // "%d %% / %s"
constexpr int kSendBlocks = 2;     // "Number of Send Blocks : %u / %u"
constexpr int kRemainingHms = 3;   // "%s : %02d:%02d:%02d"
constexpr int kRemainingMs = 4;    // "%s : 00:%02d:%02d"
constexpr int kRemainingS = 5;     // "%s : 00:00:%02d"
constexpr int kDetailedError = 6;  // "%s\n(%d) : %s\n\n%s"
constexpr int kFontFace = 200;
constexpr int kFontCharset = 201;
constexpr int kFontHeight = 202;
constexpr int kEstimatedRemaining = 1000;
constexpr int kSendingComplete = 1001;
constexpr int kCancel = 1002;
constexpr int kConverting = 1003;
constexpr int kReading = 1004;
constexpr int kHost = 1005;
constexpr int kPort = 1006;
constexpr int kConnecting = 1007;
constexpr int kMaking = 1008;
constexpr int kErrorCaption = 2001;
constexpr int kNetworkAdvice = 2092;
}  // namespace ids

constexpr int kEnglishOffset = 4000;

// Text of string id (already including the offset); empty when there is none.
std::string stringById(int id);

class Strings {
  public:
    void setOffset(int offset) { offset_ = offset; }
    int offset() const { return offset_; }
    std::string text(int baseId) const { return stringById(baseId + offset_); }

  private:
    int offset_ = 0;  // Japanese until told otherwise
};

// printf into a string with a format from the table; an empty format gives
// an empty text.
std::string formatText(const std::string& format, ...);

}  // namespace lanterra::pjdisp
