// The completion step's list: one row per recipient (status, method,
// recipient), filled by the other steps, never selected or changed.
#pragma once

#include "foundation/ui/list/ListBase.h"

namespace vantrel {

inline constexpr int kCompletionListId = 4020;

class SendCompletionStatusList : public ListBase {
public:
    explicit SendCompletionStatusList(QWidget* parent = nullptr);

    const char* GetListName() const override { return "SendCompletionStatusList"; }
    // Column 0 fits the longest status (at least 100 pixels), 1 100, 2 175,
    // others 0.
    int GetColumnWidth(int column) const override;
    QString GetColumnTitle(int column) const override;
};

}  // namespace vantrel
