// Several projectors' results as aligned columns, the target first.
#include <gtest/gtest.h>

#include "pjctl/ResultTable.h"

namespace lanterra::pjctl::tool {
namespace {

using Json = nlohmann::ordered_json;

TEST(ResultTable, AlignsColumnsAndShowsFailuresBesideTheirTarget) {
    const std::vector<Json> results = {
        Json::parse(R"({"target":"127.0.0.1:7142","command":"status","ok":true,"power":"on",)"
                    R"("input":1,"mute":{"picture":false,"sound":true,"osd":false}})"),
        Json::parse(R"({"target":"Hall","command":"status","ok":false,"exit":8,)"
                    R"("error":{"code":-8,"message":"Failure in the connection."}})"),
        Json::parse(R"({"target":"COM2","command":"status","ok":true,"power":"standby",)"
                    R"("input":null,"mute":{"picture":false,"sound":false,"osd":false}})"),
    };
    EXPECT_EQ(resultTable(results),
              "target          result  power    input  mute picture  mute sound  mute osd\n"
              "127.0.0.1:7142  ok      on       1      off           on          off\n"
              "Hall            failed  -8 Failure in the connection.\n"
              "COM2            ok      standby  -      off           off         off\n");
}

// A list cell joins entries as number:name with commas, and drops the colon when the name is
// empty; an empty list shows -. An ok result with an exit code reads exit 206, which makes the
// result column 8 plus 2 wide.
TEST(ResultTable, ListsAndAResultThatIsNotGoodNews) {
    const std::vector<Json> results = {
        Json::parse(R"({"target":"a","command":"info","ok":true,)"
                    R"("inputs":[{"number":1,"name":"HDMI"},{"number":2,"name":""}]})"),
        Json::parse(R"({"target":"b","command":"info","ok":true,"exit":206,"inputs":[]})"),
    };
    EXPECT_EQ(resultTable(results),
              "target  result    inputs\n"
              "a       ok        1:HDMI,2\n"
              "b       exit 206  -\n");
}

// A PJLink projector first (protocol before power, no osd mute) or ours
// first: the same columns in the same order, and no value with a blank.
TEST(ResultTable, OneColumnOrderWhicheverProjectorComesFirst) {
    const Json ours = Json::parse(
        R"({"target":"a","command":"status","ok":true,"protocol":"quorvex","power":"on",)"
        R"("input":"1","mute":{"picture":false,"sound":false,"osd":false}})");
    const Json pjlink =
        Json::parse(R"({"target":"b","command":"status","ok":true,"protocol":"pjlink",)"
                    R"("power":"warming up","input":"31","input_name":"HDMI 1",)"
                    R"("mute":{"picture":false,"sound":false}})");
    // The header is the same whichever row comes first, with protocol before power and input_name
    // after input.
    const std::string header =
        "target  result  protocol  power       input  input_name  mute picture  mute sound  "
        "mute osd\n";
    const std::string oursFirst = resultTable({ours, pjlink});
    const std::string pjlinkFirst = resultTable({pjlink, ours});
    EXPECT_EQ(oursFirst.substr(0, oursFirst.find('\n') + 1), header);
    EXPECT_EQ(pjlinkFirst.substr(0, pjlinkFirst.find('\n') + 1), header);
    // A space inside a value is printed as a hyphen, so warming up appears as warming-up and HDMI
    // 1 as HDMI-1.
    EXPECT_NE(pjlinkFirst.find("warming-up  31     HDMI-1"), std::string::npos) << pjlinkFirst;
}

TEST(ResultTable, WideCharactersTakeTwoColumns) {
    // Padding follows display width, not byte count: HALL gets ten spaces to reach column 14, so
    // the first cell counts as 12 columns although it holds more bytes.
    EXPECT_EQ(alignColumns({{"Salle-\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC", "127.0.0.3"},
                            {"HALL", "127.0.0.2"}}),
              "Salle-\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC  127.0.0.3\n"
              "HALL          127.0.0.2\n");
}

}  // namespace
}  // namespace lanterra::pjctl::tool
