// A PDF held in memory and rendered with Poppler: page count, page sizes in
// points and pages rendered to an exact pixel size.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "office/BmpFile.h"

namespace lanterra::office {

class PdfDocument {
  public:
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // nullptr (and a reason in error) when the bytes are not a readable PDF.
    static std::unique_ptr<PdfDocument> load(std::vector<char> bytes, std::string* error = nullptr);
    // A second document over the same bytes (not a copy of them), for
    // another thread.
    std::unique_ptr<PdfDocument> clone() const;

    int pageCount() const;
    // Size of page index (0-based) as it is shown, in points; nullopt when out of range.
    struct Size {
        double width = 0, height = 0;
    };
    std::optional<Size> pageSize(int index) const;
    // Page index rendered to exactly width x height pixels on white; each axis
    // is scaled on its own, so a page of another shape is stretched to fit.
    std::optional<BgrImage> render(int index, int width, int height) const;
    // The document information's Creator (the program the document was made
    // in), its ASCII characters only; empty when there is none.
    std::string creator() const;

  private:
    struct Impl;
    explicit PdfDocument(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace lanterra::office
