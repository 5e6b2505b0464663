// A document keeps one drawing device for all its pages: a page comes out the
// same whatever that device drew before it, so that which worker draws which
// page never shows in the pictures.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "office/PdfDocument.h"
#include "office/tests/SamplePdf.h"

namespace lanterra::office {
namespace {

// Pages of text in a standard font (drawn with a face fontconfig picks), on
// a coloured ground, so that glyphs and fills both go through the device.
std::string textPdf(const std::vector<std::string>& lines) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string kids;
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t page = objects.size() + 1;
        kids += std::to_string(page) + " 0 R ";
        const std::string content = "0.2 0.4 " + std::to_string(0.1 * double(i % 10)) +
                                    " rg 0 0 720 540 re f BT /F1 " + std::to_string(40 + 7 * i) +
                                    " Tf 1 1 1 rg 60 250 Td (" + lines[i] + ") Tj ET";
        objects.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 720 540] /Resources << "
            "/Font << /F1 3 0 R >> >> /Contents " +
            std::to_string(page + 1) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
                          content + "\nendstream");
    }
    objects[1] =
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(lines.size()) + " >>";
    return testing::assemblePdf(objects);
}

std::unique_ptr<PdfDocument> load(const std::string& pdf) {
    return PdfDocument::load(std::vector<char>(pdf.begin(), pdf.end()));
}

TEST(PdfDocument, APageIsTheSameWhateverItsDocumentDrewBefore) {
    const std::string pdf = textPdf({"Slide one", "The second slide", "Three: gjpqy", "4 @ 1024"});
    auto forwards = load(pdf);
    auto backwards = load(pdf);
    ASSERT_TRUE(forwards && backwards);
    const int pages = forwards->pageCount();
    ASSERT_EQ(pages, 4);

    std::vector<std::vector<uint8_t>> alone, inOrder(pages), reversed(pages);
    for (int page = 0; page < pages; ++page) {
        auto image = load(pdf)->render(page, 400, 300);  // a device of its own
        ASSERT_TRUE(image);
        alone.push_back(image->pixels);
    }
    for (int page = 0; page < pages; ++page)
        inOrder[page] = forwards->render(page, 400, 300)->pixels;
    for (int page = pages - 1; page >= 0; --page)
        reversed[page] = backwards->render(page, 400, 300)->pixels;
    // Another size in between, then the first again.
    ASSERT_TRUE(forwards->render(2, 123, 77));
    const auto again = forwards->render(0, 400, 300);

    for (int page = 0; page < pages; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(inOrder[page], alone[page]);
        EXPECT_EQ(reversed[page], alone[page]);
    }
    ASSERT_TRUE(again);
    EXPECT_EQ(again->pixels, alone[0]);
    // The text was drawn (white on the ground), and the pages differ, so the
    // comparison could tell them apart.
    size_t white = 0;
    for (size_t i = 0; i + 2 < alone[1].size(); i += 3)
        white += alone[1][i] > 240 && alone[1][i + 1] > 240 && alone[1][i + 2] > 240;
    EXPECT_GT(white, 100u);
    EXPECT_NE(alone[0], alone[1]);
}

TEST(PdfDocument, WhatIsNotAReadablePdfSaysWhy) {
    struct Case {
        std::string bytes;
        std::string error;
    };
    const Case cases[] = {
        {"", "the PDF is empty"},
        {"not a pdf at all", "the file is not a readable PDF"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(PdfDocument::load(std::vector<char>(c.bytes.begin(), c.bytes.end()), &error));
        EXPECT_EQ(error, c.error);
    }
    auto pdf = load(textPdf({"one"}));
    ASSERT_TRUE(pdf);
    EXPECT_FALSE(pdf->render(1, 10, 10));  // no such page
    EXPECT_FALSE(pdf->pageSize(-1));
}

}  // namespace
}  // namespace lanterra::office
