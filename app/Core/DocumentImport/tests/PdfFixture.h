#pragma once

// PDF documents made for the import tests with cairo's PDF surface, and the hand-made ones cairo
// cannot write (no pages, a password, a page that cannot be drawn).

#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "kavel_test/Files.h"

namespace pdf_test {

// Page sizes in points.
using PageSize = std::pair<double, double>;

// A document of the pages, each with a coloured band and its number drawn on it.
inline void WritePdf(const std::string& path, const std::vector<PageSize>& pages) {
    cairo_surface_t* surface =
        cairo_pdf_surface_create(path.c_str(), pages.front().first, pages.front().second);
    cairo_t* cr = cairo_create(surface);
    for (size_t i = 0; i < pages.size(); ++i) {
        cairo_pdf_surface_set_size(surface, pages[i].first, pages[i].second);
        cairo_set_source_rgb(cr, 0.2, 0.3 + 0.1 * double(i % 5), 0.8);
        cairo_rectangle(cr, 10, 10, pages[i].first / 2, pages[i].second / 4);
        cairo_fill(cr);
        cairo_move_to(cr, 20, pages[i].second - 20);
        cairo_set_font_size(cr, 18);
        cairo_show_text(cr, std::to_string(i + 1).c_str());
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
}

inline std::vector<PageSize> Pages(int count, double w = 595, double h = 842) {
    return std::vector<PageSize>(static_cast<size_t>(count), PageSize{w, h});
}

// A minimal document written object by object, with a correct cross-reference table. Each
// object is given without its "n 0 obj" and "endobj"; the first is the catalog.
inline std::string HandMadePdf(const std::vector<std::string>& objects,
                               const std::string& trailerExtra = "") {
    std::string out = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R " +
           trailerExtra + ">>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// A document whose page tree holds no page.
inline std::string NoPagePdf() {
    return HandMadePdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"});
}

// Two good pages around one whose content stream is damaged (its length is wrong, its
// operators nonsense) and whose media box is empty.
inline std::string PdfWithABadPage() {
    return HandMadePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 144 72] >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 0 0] /Contents 6 0 R >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 144 72] >>",
                        "<< /Length 999999 >>\nstream\nq 1 0 0 RG BT ((( Tj ET Q Q Q cm cm\n"
                        "endstream"});
}

// A one-page document with a standard security handler whose user password is not empty.
inline std::string PasswordPdf() {
    const std::string o(64, 'A');
    const std::string u(64, 'B');
    return HandMadePdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 144 72] >>",
         "<< /Filter /Standard /V 2 /R 3 /Length 128 /P -4 /O <" + o + "> /U <" + u + "> >>"},
        "/Encrypt 4 0 R /ID [<0123456789ABCDEF0123456789ABCDEF> "
        "<0123456789ABCDEF0123456789ABCDEF>] ");
}

}  // namespace pdf_test
