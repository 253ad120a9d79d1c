/*
 * Builds the paragraph and run model from text and flattens it back to plain text. Append works on
 * the last paragraph, so FromPlainText adds an empty paragraph before each call.
 */
#include "foundation/rtf/RtfDocument.h"

namespace vantrel::rtf {

std::string RtfParagraph::Text() const {
    std::string text;
    for (const RtfRun& run : runs) {
        text += run.text;
    }
    return text;
}

std::string RtfDocument::PlainText() const {
    std::string text;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) {
            text += '\n';
        }
        for (const RtfRun& run : paragraphs[i].runs) {
            text += run.text;
        }
    }
    return text;
}

void RtfDocument::Append(std::string_view text, const RtfCharFormat& format) {
    if (paragraphs.empty()) {
        paragraphs.emplace_back();
    }
    // The paragraph above is made even for empty text, but an empty run is not.
    if (text.empty()) {
        return;
    }
    std::vector<RtfRun>& runs = paragraphs.back().runs;
    if (!runs.empty() && runs.back().format == format) {
        runs.back().text += text;
    } else {
        runs.push_back({std::string(text), format});
    }
}

// "a\n" gives two paragraphs, "a" and an empty one; empty text gives one empty paragraph.
// PlainText therefore returns the same text.
RtfDocument RtfDocument::FromPlainText(std::string_view text, const RtfCharFormat& format) {
    RtfDocument document;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        document.paragraphs.emplace_back();
        document.Append(text.substr(start, end == std::string_view::npos ? end : end - start),
                        format);
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return document;
}

}  // namespace vantrel::rtf
