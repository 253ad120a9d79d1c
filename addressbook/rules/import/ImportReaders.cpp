/*
 * Turns the raw bytes of a CSV or LDIF file into contacts and groups. Both readers empty the book,
 * then run the bytes through DecodeImportText, so all later parsing works on UTF-8. CSV text is
 * split into records first, and its columns are then found by header name. LDIF text is unfolded
 * into logical lines, which are gathered into a record that FinishLdifRecord turns into a contact,
 * a group or nothing at each blank line and at the end of the text. A failure at any level is
 * stored through Fail and travels up as false.
 */
#include "addressbook/rules/import/ImportReaders.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

#include "platform/AsciiText.h"

namespace vantrel {
namespace {

// Decides between UTF-8 and Latin-1 for text without a mark, so it has to be strict: overlong
// forms, surrogates and values above 0x10FFFF all count as invalid.
bool IsValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<uint8_t>(s[i]);
        size_t len = c < 0x80           ? 1
                     : (c >> 5) == 0x6  ? 2
                     : (c >> 4) == 0xE  ? 3
                     : (c >> 3) == 0x1E ? 4
                                        : 0;
        // A length of 0 marks a byte that cannot start a sequence, such as 0x80. The bounds test
        // must precede the inner loop, which reads up to s[i + len - 1] unchecked. Lead bytes 0xC0
        // and 0xC1 could only spell code points below 0x80, so they are refused.
        if (len == 0 || i + len > s.size() || (len == 2 && c < 0xC2)) {
            return false;
        }
        // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        uint32_t cp = len == 1 ? c : c & (0x7F >> len);
        for (size_t k = 1; k < len; ++k) {
            const auto d = static_cast<uint8_t>(s[i + k]);
            if ((d & 0xC0) != 0x80) {
                return false;
            }
            cp = cp << 6 | (d & 0x3F);
        }
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
            return false;
        }
        i += len;
    }
    return true;
}

std::string Trim(std::string_view s) {
    size_t b = 0;
    size_t e = s.size();
    // The cast matters here and in Lower: bytes from 0x80 up may be negative as char, and passing
    // a negative value to these functions is undefined.
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return std::string(s.substr(b, e - b));
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Returns false every time, so a reader can record the failure and leave in one statement. The
// `unsupported` flag is not touched.
bool Fail(ImportFailure& failure, int line, std::string reason) {
    failure.line = line;
    failure.reason = std::move(reason);
    return false;
}

std::string JoinName(const std::string& first, const std::string& last) {
    if (first.empty())
        return last;
    if (last.empty())
        return first;
    return first + " " + last;
}

// ---- comma-separated values ----

char HeaderSeparator(std::string_view text) {
    size_t counts[3] = {0, 0, 0};
    const char seps[3] = {',', ';', '\t'};
    bool quoted = false;
    for (char c : text) {
        if (c == '"') {
            // A doubled quote inside a quoted name flips the state twice and so leaves it
            // unchanged. Separators and line breaks within quotes are not counted.
            quoted = !quoted;
        } else if (!quoted && (c == '\n' || c == '\r')) {
            break;
        } else if (!quoted) {
            for (int k = 0; k < 3; ++k)
                counts[k] += c == seps[k] ? 1 : 0;
        }
    }
    int best = 0;
    for (int k = 1; k < 3; ++k) {
        // Strictly greater, so a tie goes to the earlier separator, and a header with a single
        // column falls back to the comma. A header `a;b;c` counts 0, 2, 0 and picks the semicolon.
        if (counts[k] > counts[best])
            best = k;
    }
    return seps[best];
}

struct CsvRecord {
    std::vector<std::string> fields;
    int line = 0;
};

// Splits the text in one pass. `i` moves only forward and `line` counts physical lines, so a
// record after a quoted field with line breaks still reports its true start. Rows may differ in
// length; callers must check the field count.
bool SplitCsv(std::string_view text, char sep, std::vector<CsvRecord>& records,
              ImportFailure& failure) {
    size_t i = 0;
    int line = 1;
    while (i < text.size()) {
        CsvRecord rec;
        rec.line = line;
        std::string field;
        bool endOfRecord = false;
        while (!endOfRecord) {
            field.clear();
            if (i < text.size() && text[i] == '"') {
                // An unclosed quote swallows the rest of the text, so the failure names the line
                // where the quote opened, not the last line.
                const int openedAt = line;
                ++i;
                for (;;) {
                    if (i >= text.size()) {
                        return Fail(failure, openedAt, "a quoted field is not closed");
                    }
                    const char c = text[i++];
                    if (c == '"') {
                        // Two quotes in a row stand for one literal quote; a single one closes the
                        // field. `"a""b"` yields a"b.
                        if (i < text.size() && text[i] == '"') {
                            field.push_back('"');
                            ++i;
                        } else {
                            break;
                        }
                    } else {
                        if (c == '\n')
                            ++line;
                        field.push_back(c);
                    }
                }
                // Text after the closing quote belongs to the field (as the
                // programs that write such files mean it).
                while (i < text.size() && text[i] != sep && text[i] != '\n' && text[i] != '\r') {
                    field.push_back(text[i++]);
                }
            } else {
                while (i < text.size() && text[i] != sep && text[i] != '\n' && text[i] != '\r') {
                    field.push_back(text[i++]);
                }
            }
            rec.fields.push_back(field);
            if (i < text.size() && text[i] == sep) {
                ++i;
                // Going round again after a separator makes a trailing one count: `a,` at the end
                // of the text gives two fields, the second empty.
                continue;
            }
            // Takes CR, LF or CR LF as one line end. At the end of the text neither is present and
            // the record simply closes.
            if (i < text.size() && text[i] == '\r')
                ++i;
            if (i < text.size() && text[i] == '\n')
                ++i;
            ++line;
            endOfRecord = true;
        }
        records.push_back(std::move(rec));
    }
    return true;
}

// The outer loop runs over the names, so their order is a preference: an earlier name wins even if
// its column stands further right. The header must already be trimmed and lower-case.
int FindColumn(const std::vector<std::string>& header, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        for (size_t c = 0; c < header.size(); ++c) {
            if (header[c] == name)
                return static_cast<int>(c);
        }
    }
    return -1;
}

// ---- LDIF ----

std::optional<std::string> DecodeBase64(std::string_view in) {
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    size_t pad = 0;
    for (char c : in) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else if (c == '=') {
            ++pad;
            continue;
        } else if (c == ' ')
            continue;
        else
            return std::nullopt;
        // Data after padding is refused, while blanks are skipped wherever they stand.
        if (pad != 0)
            return std::nullopt;
        // Old bits shift out at the top of `acc` harmlessly, since at most 12 pending bits are
        // ever needed. `TQ==` gives 19 and 16, so acc is 1232 with 12 bits; shifting by 4 yields
        // 77, the letter M, and the 4 bits left are dropped.
        acc = acc << 6 | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    if (pad > 2)
        return std::nullopt;
    return out;
}

struct LdifAttr {
    std::string name;  // lower-case, options removed
    std::string value;
};

struct LdifRecord {
    int line = 0;
    std::vector<LdifAttr> attrs;
};

// Returning true does not mean something was added: empty records, change records and entries that
// are no person pass without effect. For repeated attributes the first non-empty value wins.
bool FinishLdifRecord(const LdifRecord& rec, ImportedBook& out, ImportFailure& failure) {
    if (rec.attrs.empty())
        return true;
    if (rec.attrs[0].name != "dn") {
        return Fail(failure, rec.line, "an entry does not start with its dn");
    }
    std::string dn, cn, mail, nickname, given, sn;
    bool group = false;
    bool change = false;
    std::vector<std::string> members;
    for (const auto& a : rec.attrs) {
        const std::string& v = a.value;
        if (a.name == "dn" && dn.empty())
            dn = v;
        else if (a.name == "changetype")
            change = true;
        else if (a.name == "cn" && cn.empty())
            cn = Trim(v);
        else if (a.name == "mail" && mail.empty())
            mail = Trim(v);
        else if ((a.name == "mozillanickname" || a.name == "xmozillanickname" ||
                  a.name == "nickname") &&
                 nickname.empty())
            nickname = Trim(v);
        else if (a.name == "givenname" && given.empty())
            given = Trim(v);
        else if (a.name == "sn" && sn.empty())
            sn = Trim(v);
        else if (a.name == "objectclass") {
            const std::string cls = Lower(Trim(v));
            group = group || cls == "groupofnames" || cls == "groupofuniquenames";
        } else if (a.name == "member" || a.name == "uniquemember") {
            // Members are lower-cased and trimmed just as a contact's key is below, so the two can
            // be compared as plain strings. Changing one side alone would break the match.
            members.push_back(Lower(Trim(v)));
        }
    }
    if (change)
        return true;
    if (group) {
        ImportedGroup g;
        g.name = !cn.empty() ? cn : Trim(dn);
        g.memberKeys = std::move(members);
        g.line = rec.line;
        out.groups.push_back(std::move(g));
        return true;
    }
    // A given name or surname alone does not make a contact; the two are joined only for an entry
    // that has an e-mail but neither nickname nor cn.
    if (mail.empty() && cn.empty() && nickname.empty())
        return true;  // not a person
    ImportedContact c;
    std::string name = !nickname.empty() ? nickname : !cn.empty() ? cn : JoinName(given, sn);
    c.nickname = NicknameOrEmail(name, mail);
    c.email = mail;
    c.key = Lower(Trim(dn));
    c.line = rec.line;
    out.contacts.push_back(std::move(c));
    return true;
}

}  // namespace

std::string NicknameOrEmail(std::string_view nickname, std::string_view email) {
    std::string n = Trim(nickname);
    return n.empty() ? Trim(email) : n;
}

bool DecodeImportText(std::span<const uint8_t> bytes, std::string& out, ImportFailure& failure) {
    out.clear();
    if (bytes.size() >= 2 &&
        ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
        const bool little = bytes[0] == 0xFF;
        if (bytes.size() % 2 != 0) {
            return Fail(failure, 0, "the UTF-16 text ends in the middle of a character");
        }
        int line = 1;
        for (size_t i = 2; i < bytes.size(); i += 2) {
            auto unit = [&](size_t k) -> uint32_t {
                return little ? bytes[k] | bytes[k + 1] << 8 : bytes[k] << 8 | bytes[k + 1];
            };
            uint32_t cp = unit(i);
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                // The low surrogate occupies bytes i + 2 and i + 3, so both must exist before it
                // is read.
                if (i + 3 >= bytes.size()) {
                    return Fail(failure, line, "the UTF-16 text holds a broken character");
                }
                const uint32_t lo = unit(i + 2);
                if (lo < 0xDC00 || lo > 0xDFFF) {
                    return Fail(failure, line, "the UTF-16 text holds a broken character");
                }
                // Each surrogate carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
                // 0x1F600. The extra step of 2 keeps the loop from meeting the low half again as
                // an unpaired one.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                return Fail(failure, line, "the UTF-16 text holds a broken character");
            }
            if (cp == '\n')
                ++line;
            AppendUtf8(out, cp);
        }
        return true;
    }
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    if (IsValidUtf8(text)) {
        out.assign(text);
    } else {
        // One invalid sequence switches the whole text to Latin-1, where each byte is its own code
        // point: 0xE9 becomes U+00E9.
        for (char c : text)
            AppendUtf8(out, static_cast<uint8_t>(c));
    }
    return true;
}

bool ReadCsvBook(std::span<const uint8_t> bytes, ImportedBook& out, ImportFailure& failure) {
    out = {};
    std::string text;
    if (!DecodeImportText(bytes, text, failure))
        return false;
    // Zero bytes are valid UTF-8 and pass the decoder, so binary data is caught here, as is mostly
    // ASCII UTF-16 text without a mark.
    if (text.find('\0') != std::string::npos) {
        return Fail(failure, 0, "the file is not a text file");
    }
    std::vector<CsvRecord> records;
    if (!SplitCsv(text, HeaderSeparator(text), records, failure))
        return false;
    if (records.empty()) {
        return Fail(failure, 1, "the file has no header row");
    }
    std::vector<std::string> header;
    for (const auto& f : records[0].fields)
        header.push_back(Lower(Trim(f)));
    const int email =
        FindColumn(header, {"e-mail address", "email address", "email", "e-mail", "primary email",
                            "e-mail 1 - value", "email 1", "e-mail 1", "mail"});
    if (email < 0) {
        return Fail(failure, records[0].line, "the header row names no e-mail column");
    }
    const int nick = FindColumn(header, {"nickname", "nick name"});
    const int display = FindColumn(header, {"display name", "name", "full name"});
    const int first = FindColumn(header, {"first name", "given name", "first"});
    const int last = FindColumn(header, {"last name", "family name", "surname", "last"});
    for (size_t r = 1; r < records.size(); ++r) {
        const auto& f = records[r].fields;
        auto cell = [&](int c) {
            // Gives an empty string both for a column the header lacks (-1) and for a row too
            // short to reach it. The sign is tested first because the cast would turn -1 into a
            // huge index.
            return c >= 0 && static_cast<size_t>(c) < f.size() ? Trim(f[c]) : std::string();
        };
        ImportedContact c;
        c.email = cell(email);
        std::string name = cell(nick);
        if (name.empty())
            name = cell(display);
        if (name.empty())
            name = JoinName(cell(first), cell(last));
        // A row with a name but no e-mail is kept, with its e-mail empty.
        if (c.email.empty() && name.empty())
            continue;  // an empty row
        c.nickname = NicknameOrEmail(name, c.email);
        c.line = records[r].line;
        out.contacts.push_back(std::move(c));
    }
    return true;
}

bool ReadLdifBook(std::span<const uint8_t> bytes, ImportedBook& out, ImportFailure& failure) {
    out = {};
    std::string text;
    if (!DecodeImportText(bytes, text, failure))
        return false;
    // Physical lines, unfolded: a line that starts with one space goes on the
    // line before it.
    struct Logical {
        std::string text;
        int line;
    };
    std::vector<Logical> lines;
    int number = 0;
    size_t pos = 0;
    bool lastWasComment = false;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string_view l(text.data() + pos, end - pos);
        if (!l.empty() && l.back() == '\r')
            l.remove_suffix(1);
        ++number;
        if (!l.empty() && l[0] == ' ') {
            // A continuation after a comment belongs to that comment and is dropped, even when no
            // line has been stored yet.
            if (lines.empty() && !lastWasComment) {
                return Fail(failure, number, "a continued line follows no line");
            }
            if (!lastWasComment)
                lines.back().text.append(l.substr(1));
        } else if (!l.empty() && l[0] == '#') {
            lastWasComment = true;
        } else {
            lastWasComment = false;
            // The number of the first physical line is kept, so failures in a folded value point
            // to where it starts.
            lines.push_back({std::string(l), number});
        }
        if (end == text.size())
            break;
        pos = end + 1;
    }
    LdifRecord rec;
    bool first = true;
    bool change = false;  // the rest of a change record is not read
    for (const auto& l : lines) {
        if (l.text.empty()) {
            // Several blank lines in a row are harmless, as a record without attributes is
            // accepted and adds nothing.
            if (!FinishLdifRecord(rec, out, failure))
                return false;
            rec = {};
            change = false;
            continue;
        }
        // Must come before the colon test: change records may hold lines such as a lone `-`, which
        // would otherwise fail the whole file.
        if (change)
            continue;
        const size_t colon = l.text.find(':');
        if (colon == std::string::npos || colon == 0) {
            return Fail(failure, l.line, "the line is not an attribute and a value");
        }
        LdifAttr a;
        a.name = Lower(Trim(std::string_view(l.text).substr(0, colon)));
        // Cuts options off, so `cn;lang-en` is read as cn. Without a semicolon find gives npos and
        // the name stays whole.
        a.name = a.name.substr(0, a.name.find(';'));
        std::string_view rest = std::string_view(l.text).substr(colon + 1);
        // Only the very first attribute of the file can be the version line; later on the name is
        // an ordinary attribute.
        if (first && rec.attrs.empty() && a.name == "version") {
            first = false;
            continue;
        }
        first = false;
        if (!rest.empty() && rest[0] == ':') {
            auto decoded = DecodeBase64(Trim(rest.substr(1)));
            if (!decoded) {
                return Fail(failure, l.line, "the base64 value of \"" + a.name + "\" is damaged");
            }
            // Binary values, such as a picture, decode well but are not text. They become empty
            // instead of failing the entry.
            a.value = IsValidUtf8(*decoded) ? *decoded : std::string();
        } else if (!rest.empty() && rest[0] == '<') {
            continue;  // a value in another file or on the net: never read
        } else {
            while (!rest.empty() && rest[0] == ' ')
                rest.remove_prefix(1);
            a.value = std::string(rest);
        }
        if (rec.attrs.empty())
            rec.line = l.line;
        change = a.name == "changetype";
        rec.attrs.push_back(std::move(a));
    }
    // Closes the last record when no blank line follows it.
    return FinishLdifRecord(rec, out, failure);
}

}  // namespace vantrel
