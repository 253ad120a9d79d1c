// The program's string table: numbered texts shown to the user.
//
// The texts live in resources/strings.txt, which the build embeds in the
// library; the table is parsed once, on first use, and read-only afterwards,
// so any thread may look texts up.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace vantrel {

class CStringTable {
public:
    // Parses a table in the format of resources/strings.txt. On a malformed
    // line or a repeated id, returns false, names the line in `error` and
    // keeps the strings read before it.
    bool Parse(std::string_view text, std::string* error = nullptr);

    // The text of `id`, or null when the table has none.
    const std::string* Find(uint32_t id) const;
    size_t Size() const { return m_strings.size(); }
    const std::map<uint32_t, std::string>& Strings() const { return m_strings; }

    // The program's own table, parsed from the embedded data on first use.
    static const CStringTable& Program();
    // The embedded text of resources/strings.txt.
    static std::string_view ProgramTableText();

private:
    std::map<uint32_t, std::string> m_strings;
};

// The text of string `id` from the program's table; empty when there is none.
std::string_view LoadStringText(uint32_t id);

// True when the program's table has string `id`.
bool HasString(uint32_t id);

// Fills the conversions of a table text with `args`, in order. Every
// conversion (%s, %d, %i, %u, %x, with an optional l or ll) takes the next
// argument as it is, already converted by the caller; %% gives one %. A
// conversion without an argument left becomes empty. The text is never handed
// to printf, so an argument can never act as a format.
std::string FormatText(std::string_view format, std::span<const std::string_view> args);
std::string FormatText(std::string_view format, std::initializer_list<std::string_view> args);

}  // namespace vantrel
