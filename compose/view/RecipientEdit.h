// The To and Cc edit of the compose view: a list of recipients separated by
// "; ". A click selects the whole recipient under it, space deletes a
// selected recipient, typing over a selection keeps the separators around
// the new text, Delete tidies separators left at the ends, and Ctrl+Left
// and Ctrl+Right move by recipient words (RecipientRules.h).
#pragma once

#include "compose/rules/RecipientRules.h"
#include "foundation/ui/richedit/OverwriteEdit.h"

namespace vantrel {

class CRecipientEdit : public COverwriteEdit {
    Q_OBJECT

public:
    explicit CRecipientEdit(QWidget* parent = nullptr,
                            RecipientEditSwitches switches = RecipientEditSwitches{});

    const RecipientEditSwitches& Switches() const { return m_switches; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Apply(const RecipientEditText& edited);

    RecipientEditSwitches m_switches;
};

}  // namespace vantrel
