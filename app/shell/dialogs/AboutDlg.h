// The About box: the program's picture with the version, maker and copyright
// lines and a fourth, free text, over an OK button.
#pragma once

#include <QPixmap>

#include "foundation/BitmapIds.h"
#include "foundation/StringIds.h"
#include "foundation/ui/dialogs/QelDialog.h"

namespace vantrel {

class CMarkupLabel;

inline constexpr int kAboutTemplate = 100;
inline constexpr int kAboutPicture = 7011;
inline constexpr int kAboutVersion = 7012;
inline constexpr int kAboutMaker = 7013;
inline constexpr int kAboutCopyright = 7014;
inline constexpr int kAboutFree = 7015;

class CAboutDlg : public CQelDialog {
    Q_OBJECT

public:
    CAboutDlg(QWidget* parent, uint32_t bitmapId, const QString& version, const QString& maker,
              const QString& copyright, const QString& free);

    bool OnInitDialog() override;

private:
    QPixmap m_picture;
    uint32_t m_bitmapId;
    QString m_texts[4];
};

// The About box as the Help menu opens it, run modally over `owner`.
void RunAboutBox(QWidget* owner);

}  // namespace vantrel
