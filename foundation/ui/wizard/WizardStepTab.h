// The numbered folder tab above a wizard step: the step number and two
// caption lines, in the look of the current, a completed or a pending step.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>

namespace vantrel {

// Looks of a tab (the step's state).
inline constexpr int kTabLookCurrent = 0;
inline constexpr int kTabLookCompleted = 1;
inline constexpr int kTabLookPending = 2;

class CWizardStepTab : public QWidget {
    Q_OBJECT

public:
    // Caption string ids of -1 mean none.
    CWizardStepTab(int captionId1, int captionId2, int minimumWidth, int minimumHeight,
                   QWidget* parent = nullptr);

    virtual void LoadCaptions();
    virtual void SetCaptions(const QString& caption1, const QString& caption2);
    virtual void SetLook(int look);
    virtual void SetCaptionIds(int captionId1, int captionId2);
    // Width measured from the captions, the minimum height.
    virtual QSize GetSize();
    virtual void Measure();
    // The number drawn is index + 1.
    void SetNumber(int index);

    int Look() const { return m_look; }
    int Number() const { return m_index + 1; }
    const QString& Caption1() const { return m_caption1; }
    const QString& Caption2() const { return m_caption2; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption1;
    QString m_caption2;
    int m_captionId1;
    int m_captionId2;
    int m_look = kTabLookCurrent;
    int m_minimumWidth;
    int m_minimumHeight;
    int m_measuredWidth = 0;
    bool m_measured = false;
    int m_index = 0;
};

}  // namespace vantrel
