// The splash window of start-up: the program's picture with the version,
// maker and copyright lines, centred on the screen.
#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

namespace vantrel {

class CSplashWnd : public QWidget {
    Q_OBJECT

public:
    CSplashWnd();
    // Takes the picture and the texts, sizes itself to the picture and
    // centres itself. False when the picture is missing (nothing is shown).
    bool Create(uint32_t bitmapId, const QString& version, const QString& company,
                const QString& copyright);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_bitmap;
    QString m_version;
    QString m_company;
    QString m_copyright;
};

}  // namespace vantrel
