// "You do not have an Orvek Signature": shown at start-up when no identity on
// this machine may be used. Create and Import start the signature manager
// (to make a signature, or to import one) and close the dialog; start-up
// then ends either way. When the signature manager cannot be started, a box
// says so and the dialog stays open.
#pragma once

#include <functional>

#include "foundation/ui/dialogs/QelDialog.h"

namespace vantrel {

class QelBitmapButton;

inline constexpr int kNoSignatureTemplate = 3050;
inline constexpr int kNoSignatureCreate = 5031;
inline constexpr int kNoSignatureImport = 5032;
inline constexpr int kNoSignatureCancel = 6000;
inline constexpr int kNoSignatureText = 1207;
inline constexpr int kNoSignatureDetail = 1214;
inline constexpr int kNoSignatureClosing = 203;

class CNoSignatureDlg : public CQelDialog {
    Q_OBJECT

public:
    // Starts the signature manager; `import` asks for its import window.
    using Launcher = std::function<bool(bool import)>;

    CNoSignatureDlg(QWidget* parent, Launcher launcher);

    bool OnInitDialog() override;
    void OnCreate();
    void OnImport();

private:
    void Launch(bool import);

    Launcher m_launcher;
};

}  // namespace vantrel
