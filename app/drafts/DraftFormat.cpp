/*
 * Converts between record fields and the bytes the drafts file holds. Header strings are encoded
 * leniently, with bad UTF-8 replaced, but decoded strictly, with bad UTF-16 refused. The public
 * part is written and read field by field in one fixed order, so a change to EncodeDraftPublic
 * needs the same change in DecodeDraftPublic.
 */
#include "app/drafts/DraftFormat.h"

#include "app/message/MessageRecord.h"
#include "foundation/archive/Archive.h"
#include "platform/AsciiText.h"

namespace vantrel {
namespace {

void AppendU16(std::vector<uint8_t>& out, uint32_t unit) {
    out.push_back(static_cast<uint8_t>(unit));
    out.push_back(static_cast<uint8_t>(unit >> 8));
}

// UTF-8 to UTF-16LE; a byte that does not start a sound sequence becomes
// U+FFFD.
std::vector<uint8_t> Utf16(std::string_view text) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<uint8_t>(text[i]);
        uint32_t code = 0xFFFD;
        size_t length = 1;
        if (c < 0x80) {
            code = c;
        } else if ((c & 0xE0) == 0xC0 || (c & 0xF0) == 0xE0 || (c & 0xF8) == 0xF0) {
            length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
            // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2,
            // 3 and 4. E2 82 AC gives 2, then 0x82, then 0x20AC.
            uint32_t value = c & (0x7F >> length);
            // Checked before the loop, so that a sequence cut off by the end of the text is not
            // read past it.
            bool ok = i + length <= text.size();
            for (size_t k = 1; ok && k < length; ++k) {
                const auto next = static_cast<uint8_t>(text[i + k]);
                ok = (next & 0xC0) == 0x80;
                value = (value << 6) | (next & 0x3F);
            }
            if (ok && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) {
                code = value;
            } else {
                // Only the lead byte is given up, and decoding resumes at the next one: E2 41
                // becomes U+FFFD and then "A".
                length = 1;
            }
        }
        i += length;
        // Codes above the 16-bit range become a surrogate pair: 0x1F600 leaves 0xF600, which gives
        // D83D and DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            AppendU16(out, 0xD800 + (code >> 10));
            AppendU16(out, 0xDC00 + (code & 0x3FF));
        } else {
            AppendU16(out, code);
        }
    }
    return out;
}

}  // namespace

std::vector<uint8_t> EncodeHeaderString(std::string_view text) {
    std::vector<uint8_t> out(4, 0);
    if (text.empty())
        return out;
    std::vector<uint8_t> units = Utf16(text);
    // The count includes the terminator but not itself: "1" becomes 04 00 00 00 31 00 00 00.
    const uint32_t n = static_cast<uint32_t>(units.size() + 2);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(n >> (8 * i));
    out.insert(out.end(), units.begin(), units.end());
    out.push_back(0);
    out.push_back(0);
    return out;
}

std::optional<std::string> DecodeHeaderString(std::span<const uint8_t> bytes) {
    if (bytes.size() < 4)
        return std::nullopt;
    const uint32_t n = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (uint32_t{bytes[3]} << 24);
    if (n == 0)
        return std::string();
    // The subtraction cannot wrap, since at least four bytes are known to be there. Bytes past the
    // count are ignored.
    if (n < 2 || n % 2 != 0 || n > bytes.size() - 4)
        return std::nullopt;
    auto unit = [&](size_t index) -> uint32_t {
        return bytes[4 + 2 * index] | (bytes[5 + 2 * index] << 8);
    };
    // Units before the terminator: n = 4 gives one text unit, with the NUL expected at index 1.
    const size_t count = n / 2 - 1;
    if (unit(count) != 0)
        return std::nullopt;
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        uint32_t code = unit(i);
        if (code == 0)
            return std::nullopt;
        if (code >= 0xD800 && code <= 0xDBFF) {
            // A high surrogate in the last place is refused here, so the terminator is not taken
            // for its partner.
            if (i + 1 >= count)
                return std::nullopt;
            const uint32_t low = unit(i + 1);
            if (low < 0xDC00 || low > 0xDFFF)
                return std::nullopt;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return std::nullopt;
        }
        AppendUtf8(text, code);
    }
    return text;
}

std::vector<uint8_t> EncodeDraftPublic(const CMessageRecord& record) {
    CArchiveWriter out;
    out.WriteU32(record.m_savedTime);
    out.WriteString(record.m_to);
    out.WriteString(record.m_from);
    out.WriteString(record.m_publicSubject);
    out.WriteString(record.m_draftFlag);
    out.WriteU32(static_cast<uint32_t>(record.Attachments().size()));
    out.WriteU32(static_cast<uint32_t>(record.m_emailIdPicturePosition));
    // Marker 1 tells the reader that attachment pairs follow but no Cc text.
    out.WriteU32(1);
    for (const auto& entry : record.Attachments()) {
        out.WriteString(entry->displayName);
        out.WriteString(entry->sourceFile);
    }
    return out.Take();
}

Result DecodeDraftPublic(std::span<const uint8_t> bytes, CMessageRecord& record) {
    CArchiveReader in(bytes);
    uint32_t savedTime = 0, count = 0, picture = 0, marker = 0;
    std::string to, from, subject, flag;
    if (!in.ReadU32(savedTime) || !in.ReadString(to) || !in.ReadString(from) ||
        !in.ReadString(subject) || !in.ReadString(flag) || !in.ReadU32(count) ||
        !in.ReadU32(picture) || !in.ReadU32(marker)) {
        return E_FAIL;
    }
    // Read as signed, so 0xFFFFFFFF is -1 and means that no pairs follow. The attachment count is
    // stored in the record even then.
    const auto signedMarker = static_cast<int32_t>(marker);
    // Each pair takes at least its two length bytes.
    if (signedMarker >= 1 && count > in.Remaining() / 2)
        return E_FAIL;
    // The record is touched only from here on, so a part refused with E_FAIL leaves it as it was.
    record.m_savedTime = savedTime;
    record.m_savedTimeText.clear();
    record.m_to = std::move(to);
    record.m_from = std::move(from);
    record.m_publicSubject = std::move(subject);
    record.m_draftFlag = std::move(flag);
    record.m_storedAttachmentCount = static_cast<int32_t>(count);
    record.m_emailIdPicturePosition = static_cast<int32_t>(picture);
    if (signedMarker < 1)
        return S_OK;
    for (uint32_t i = 0; i < count; ++i) {
        std::string name, source;
        if (!in.ReadString(name) || !in.ReadString(source))
            return S_OK;
        // An attachment the record already has under this name only gets its source path, which
        // avoids a second entry.
        if (CAttachmentEntry* entry = record.FindAttachment(name)) {
            entry->sourceFile = source;
        } else {
            record.AddAttachment(name.c_str(), nullptr, source.c_str());
        }
    }
    std::string cc;
    if (signedMarker >= 2 && in.ReadString(cc))
        record.m_cc = std::move(cc);
    return S_OK;
}

}  // namespace vantrel
