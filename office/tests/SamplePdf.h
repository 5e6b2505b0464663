// Small PDFs made in memory: pages of given sizes, each filled with one colour.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace lanterra::office::testing {

struct PdfPage {
    double width, height;  // points
    double r, g, b;        // fill colour, 0..1
};

// A PDF of the numbered objects (object 1 the catalogue, object `info` the
// document information when not 0), with a correct xref table.
inline std::string assemblePdf(const std::vector<std::string>& objects, size_t info = 0) {
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
        char entry[21];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", off);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R" +
           (info ? " /Info " + std::to_string(info) + " 0 R" : std::string()) + " >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// "Impress" as LibreOffice writes a PDF's Creator: UTF-16BE behind its mark.
inline constexpr const char* kImpressCreator = "<FEFF0049006D00700072006500730073>";

// A PDF whose pages are filled with one colour each; with a creator (a PDF
// string as written: "(Writer)", "<FEFF...>"), its document information names it.
inline std::string makePdf(const std::vector<PdfPage>& pages, const std::string& creator = "") {
    std::vector<std::string> objects;
    std::string kids;
    for (size_t i = 0; i < pages.size(); ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " +
                      std::to_string(pages.size()) + " >>");
    for (size_t i = 0; i < pages.size(); ++i) {
        const auto& p = pages[i];
        std::ostringstream box, content;
        box << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " << p.width << " " << p.height
            << "] /Contents " << 4 + 2 * i << " 0 R >>";
        content << p.r << " " << p.g << " " << p.b << " rg 0 0 " << p.width << " " << p.height
                << " re f";
        objects.push_back(box.str());
        objects.push_back("<< /Length " + std::to_string(content.str().size()) + " >>\nstream\n" +
                          content.str() + "\nendstream");
    }
    if (creator.empty()) return assemblePdf(objects);
    objects.push_back("<< /Creator " + creator + " /Producer (LibreOffice 7.4) >>");
    return assemblePdf(objects, objects.size());
}

}  // namespace lanterra::office::testing
