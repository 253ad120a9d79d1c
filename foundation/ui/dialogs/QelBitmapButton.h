// A push button drawn entirely by up to four theme bitmaps: normal, pressed,
// focused and disabled. The bitmaps carry the caption; the button's text is
// kept for its mnemonic and for accessibility. Without its bitmaps (a pack
// missing or damaged) the button draws a plain themed face with its text,
// or else its face caption, and the mnemonic underlined.
#pragma once

#include <QPixmap>
#include <QPushButton>
#include <QString>
#include <cstdint>

#include "platform/qt/WindowMessageEvent.h"

class QPainter;

namespace vantrel {

// Sent to the parent each time a button with a notify id is drawn focused:
// wParam = the notify id, lParam = 0.
inline constexpr uint32_t WM_BUTTON_FOCUS_DRAWN = WM_USER + 1;

class QelBitmapButton : public QPushButton {
    Q_OBJECT

public:
    explicit QelBitmapButton(QWidget* parent = nullptr, int notifyId = -1);

    // Loads the faces by theme bitmap id (0: none). False at once when the
    // normal face is missing, else false when any requested face is.
    bool LoadBitmaps(uint32_t normalId, uint32_t selectedId = 0, uint32_t focusedId = 0,
                     uint32_t disabledId = 0);
    // The same with faces at hand.
    void SetBitmaps(const QPixmap& normal, const QPixmap& selected = QPixmap(),
                    const QPixmap& focused = QPixmap(), const QPixmap& disabled = QPixmap());
    // Resizes the button to its normal face, or without one to the plain
    // face that holds its caption.
    void SizeToContent();
    // The caption its bitmaps show, for a button without text of its own: it
    // is drawn when the bitmaps are missing and is the button's accessible
    // name.
    void SetFaceCaption(const QString& caption);
    const QString& FaceCaption() const { return m_faceCaption; }
    // What the plain face shows: the text, else the face caption.
    QString Caption() const;

    int NotifyId() const { return m_notifyId; }
    // The face the button draws in its present state.
    const QPixmap& CurrentFace() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PaintPlainFace(QPainter& painter);
    void UpdateAccessibleName();

    QString m_faceCaption;
    QPixmap m_normal;
    QPixmap m_selected;
    QPixmap m_focused;
    QPixmap m_disabled;
    int m_notifyId;
};

}  // namespace vantrel
