// One row of the send wizard's completion list: a recipient, what became of
// its message and how it went. Rows are made once and never changed; a
// failed row is drawn red.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/StringIds.h"
#include "foundation/list/ListItem.h"

namespace vantrel {

// The row texts the send steps use.
inline constexpr uint32_t kStatusNotSent = kStrNotSent;
inline constexpr uint32_t kStatusSentEncrypted = kStrSentEncrypted;
inline constexpr uint32_t kMethodSafeHandoff = kStrMethodSafeHandoff;
// Theme colours 16 (red) and 30 (black).
inline constexpr ListColour kFailedRowColour = 0x020000CC;

class CSendStatusItem : public CListItem {
public:
    // The texts are loaded from the string ids once, here.
    CSendStatusItem(std::string address, uint32_t statusId, uint32_t methodId, int failed);

    // Column 0 the status, 1 the method, 2 the address; any other column
    // answers its own number.
    std::string GetColumnText(int column, const IListRows* list) const override;
    std::string GetStatusText(int column, const IListRows* list) const override;
    std::string GetSortText(int column, const IListRows* list) const override;
    bool HasImage(int column, const IListRows* list) const override;
    ListColour GetTextColour() const override;

    const std::string& Address() const { return m_address; }
    bool Failed() const { return m_failed != 0; }

private:
    std::string m_address;
    std::string m_status;
    std::string m_method;
    int m_failed;
};

}  // namespace vantrel
