// The base of the program's dialogs: themed background, tooltips from a
// control table, the help command, centring over the owner and the row of
// buttons at the bottom right.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <span>

#include "foundation/ui/dialogs/ControlTableEntry.h"
#include "platform/qt/WindowMessageHandler.h"

namespace vantrel {

class CQelDialog : public WindowMessageTarget<QDialog> {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CQelDialog)

public:
    // `templateId` names the dialog's layout (0 for a dialog built in code);
    // `brushIndex` picks the theme's background brush (0 to 5).
    CQelDialog(QWidget* parent, int templateId, int brushIndex, bool tooltips);
    CQelDialog(QWidget* parent, int brushIndex, bool tooltips);
    explicit CQelDialog(QWidget* parent = nullptr);

    // Runs once, just before the dialog is first shown. Subclasses call the
    // base first. The result says whether the dialog left the focus to its
    // first tab stop (true) or placed it itself (false).
    virtual bool OnInitDialog();
    // Enter on a command and Esc (or the window's close button).
    virtual void OnOK();
    virtual void OnCancel();

    // The first control-table row for `controlId`, or null.
    const ControlTableEntry* FindToolTip(uint32_t controlId) const;
    // The tooltip a control shows: its row's string, empty when it has none.
    QString ToolTipText(uint32_t controlId) const;

    // Lines up buttons at the bottom right: the last one 26 pixels from the
    // right and 14 from the bottom edge, each earlier one 4 pixels left of
    // the one after it, on the same top.
    void AlignButtonsBottomRight(std::span<const int> controlIds);

    // The OK (control 1) and Cancel (2) buttons, each drawn by four theme
    // bitmaps (normal, pressed, focused, disabled) and sized to them, wired
    // to OnOK and OnCancel (OK the default) and lined up at the bottom right.
    // `okName` is OK's accessible name.
    void AddOkCancelBitmapButtons(const uint32_t (&okFaces)[4], const char* okName,
                                  const uint32_t (&cancelFaces)[4]);

    // Opens the help document (F1). Shows "Unable to find help file" or
    // "Unable to display help" when it cannot. Returns true.
    bool OnHelp();

    // Centres the dialog over `over`'s window, or over the screen. Called
    // from OnInitDialog before the dialog has its final size, the centring
    // is done again once OnInitDialog has sized it (unless it moved itself).
    void CenterWindow(QWidget* over);

    int TemplateId() const { return m_templateId; }
    int BrushIndex() const { return m_brushIndex; }
    bool TooltipsEnabled() const { return m_tooltips; }
    bool CaptionActive() const { return m_captionActive; }
    QWidget* CentringParent() const { return m_centringParent; }

    // The help document opened by OnHelp; set by subclasses from their help
    // setting.
    QString m_helpFilePath;

    void setVisible(bool visible) override;
    void reject() override;

protected:
    void SetControlTable(std::span<const ControlTableEntry> table) { m_controlTable = table; }
    bool event(QEvent* event) override;
    // Paints the theme's caption band across the top.
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ApplyBrush();

    std::span<const ControlTableEntry> m_controlTable;
    bool m_tooltips;
    bool m_captionActive = true;
    int m_brushIndex;
    int m_templateId;
    QWidget* m_centringParent;
    bool m_initialised = false;
    // The last centring: over what, and where it put the dialog.
    bool m_centred = false;
    QPointer<QWidget> m_centredOver;
    QRect m_centredGeometry;
};

}  // namespace vantrel
