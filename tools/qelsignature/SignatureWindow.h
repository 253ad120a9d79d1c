// The signature manager's window, as the mail program starts it: with no
// command it makes a signature (an address and a pass phrase typed twice),
// with "/I" it imports a key pair file. Either way the key is registered with
// the signature server and a running Vantrel is told a key was created.
#pragma once

#include <QDialog>
#include <QString>
#include <sstream>

#include "tools/qelsignature/SignatureManager.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vantrel {

// The least pass phrase the window takes, in characters.
inline constexpr int kLeastPassPhraseLength = 8;

class CSignatureWindow : public QDialog {
    Q_OBJECT

public:
    enum class Mode { Create, Import };

    // `publisher` registers and announces the key (not owned); what it
    // writes to `notes` (when given) is shown after the result.
    CSignatureWindow(Mode mode, IKeyPublisher& publisher, std::ostringstream* notes = nullptr,
                     QWidget* parent = nullptr);

    Mode WindowMode() const { return m_mode; }
    QLineEdit* AddressEdit() const { return m_address; }
    QLineEdit* PassPhraseEdit() const { return m_phrase; }
    QLineEdit* AgainEdit() const { return m_again; }
    QLineEdit* FileEdit() const { return m_file; }
    QPushButton* ActionButton() const { return m_action; }
    // What the last attempt said; empty before one.
    QString StatusText() const;
    // A signature was made or imported and is usable.
    bool Succeeded() const { return m_done && !m_failed; }
    // The last report was a failure.
    bool Failed() const { return m_failed; }

    // Create or Import, as the window's button does.
    void OnAction();

private:
    void Create();
    void Import();
    void Browse();
    void Report(const QString& text, bool error);
    // Nothing more to do here: the button closes the window.
    void Finish();

    Mode m_mode;
    IKeyPublisher& m_publisher;
    std::ostringstream* m_notes;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_phrase = nullptr;
    QLineEdit* m_again = nullptr;
    QLineEdit* m_file = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_action = nullptr;
    bool m_done = false;
    bool m_failed = false;
};

}  // namespace vantrel
