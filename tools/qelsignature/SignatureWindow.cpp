/*
 * Runs a dialog that either creates a key pair or imports a key file, with the mode fixed at
 * construction. The main button goes through OnAction to Create or Import, which leave the key
 * work to CreateIdentity or ImportKeyFile and show the outcome through Report. A success ends in
 * Finish, after which the same button closes the dialog. A failure leaves the fields open for
 * another try, except when the key was made but not registered.
 */
#include "tools/qelsignature/SignatureWindow.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <ctime>

#include "security/keystore/PassPhraseKey.h"

namespace vantrel {

CSignatureWindow::CSignatureWindow(Mode mode, IKeyPublisher& publisher, std::ostringstream* notes,
                                   QWidget* parent)
    : QDialog(parent), m_mode(mode), m_publisher(publisher), m_notes(notes) {
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(this);
    intro->setWordWrap(true);
    auto* form = new QFormLayout;
    if (mode == Mode::Create) {
        setWindowTitle(tr("Create an Orvek Signature"));
        intro->setText(
            tr("A signature is a key pair for your e-mail address. Your pass "
               "phrase protects it: Vantrel asks for it whenever you send or open "
               "a secure message."));
        m_address = new QLineEdit(this);
        m_address->setObjectName(QStringLiteral("address"));
        m_address->setPlaceholderText(tr("you@example.org"));
        m_phrase = new QLineEdit(this);
        m_phrase->setObjectName(QStringLiteral("passphrase"));
        m_phrase->setEchoMode(QLineEdit::Password);
        m_again = new QLineEdit(this);
        m_again->setObjectName(QStringLiteral("again"));
        m_again->setEchoMode(QLineEdit::Password);
        form->addRow(tr("&E-mail address:"), m_address);
        form->addRow(tr("&Pass phrase:"), m_phrase);
        form->addRow(tr("&Type it again:"), m_again);
    } else {
        setWindowTitle(tr("Import an Orvek Signature"));
        intro->setText(
            tr("Choose the key pair file (.qky) you saved on another computer. "
               "It keeps the pass phrase it was made with."));
        m_file = new QLineEdit(this);
        m_file->setObjectName(QStringLiteral("file"));
        auto* browse = new QPushButton(tr("&Browse..."), this);
        connect(browse, &QPushButton::clicked, this, &CSignatureWindow::Browse);
        auto* row = new QHBoxLayout;
        row->addWidget(m_file, 1);
        row->addWidget(browse);
        auto* label = new QLabel(tr("&Key file:"), this);
        // addRow sets a buddy itself only when it is given the label's text and a widget. This row
        // holds a layout, so without this call the label's shortcut would not reach the edit.
        label->setBuddy(m_file);
        form->addRow(label, row);
    }
    layout->addWidget(intro);
    layout->addLayout(form);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);
    // The status can hold a typed address, a file name or a refusal's reason; as plain text, any
    // markup in them is shown literally.
    m_status->setTextFormat(Qt::PlainText);
    layout->addWidget(m_status);
    auto* buttons = new QDialogButtonBox(this);
    m_action = buttons->addButton(mode == Mode::Create ? tr("&Create") : tr("&Import"),
                                  QDialogButtonBox::AcceptRole);
    m_action->setDefault(true);
    buttons->addButton(QDialogButtonBox::Close);
    // The button's own click is connected, not the box's accepted signal, so that a press runs the
    // operation and the dialog stays open to show its result.
    connect(m_action, &QPushButton::clicked, this, &CSignatureWindow::OnAction);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(440);
}

QString CSignatureWindow::StatusText() const {
    return m_status->text();
}

void CSignatureWindow::OnAction() {
    // Set by Finish: the button now reads Done, and a press must not run the operation a second
    // time.
    if (m_done) {
        accept();
        return;
    }
    if (m_mode == Mode::Create) {
        Create();
    } else {
        Import();
    }
}

void CSignatureWindow::Create() {
    const std::string address = m_address->text().trimmed().toStdString();
    QByteArray phrase = m_phrase->text().toUtf8();
    QByteArray again = m_again->text().toUtf8();
    const bool same = phrase == again;
    // The copy is wiped as soon as the comparison is made, so the early return below has only
    // phrase left to wipe.
    WipeMemory(again.data(), static_cast<size_t>(again.size()));
    m_again->clear();
    // Counts the UTF-16 units of the typed text, not the UTF-8 bytes in phrase: four letters "é"
    // count as 4 here but take 8 bytes. The upper limit is checked by CreateIdentity.
    const bool longEnough = m_phrase->text().size() >= kLeastPassPhraseLength;
    if (!same || !longEnough) {
        WipeMemory(phrase.data(), static_cast<size_t>(phrase.size()));
        m_phrase->clear();
        // When both checks fail, the message about differing phrases is the one shown.
        Report(same ? tr("The pass phrase is too short: use at least %1 characters.")
                          .arg(kLeastPassPhraseLength)
                    : tr("The two pass phrases differ. Type the pass phrase twice, the same "
                         "both times."),
               true);
        m_phrase->setFocus();
        return;
    }
    std::string path;
    Result registration = 0;
    const Result result =
        CreateIdentity(address, std::string_view(phrase.constData(), phrase.size()),
                       static_cast<uint32_t>(std::time(nullptr)), kDefaultKeyLifetime, m_publisher,
                       path, &registration);
    // Wiped before the result is looked at, so that every path from here on, including the failure
    // returns, has it done.
    WipeMemory(phrase.data(), static_cast<size_t>(phrase.size()));
    m_phrase->clear();
    if (result != 0) {
        // Both values go into one arg call, which fills the markers in a single pass; with chained
        // calls, a "%2" inside the address would be replaced too.
        Report(tr("No signature was made for %1: %2.")
                   .arg(QString::fromStdString(address),
                        QString::fromStdString(SignatureResultText(result))),
               true);
        return;
    }
    if (registration != 0) {
        // The key is made and kept, but no one can send to it yet: a failure
        // to fix, not a ready signature.
        Report(tr("The signature of %1 was made but could not be registered with the "
                  "signature server, so it cannot be used yet. Run \"qelsignature register "
                  "%1\" once the server can be reached.")
                   .arg(QString::fromStdString(address)),
               true);
        // Report calls Finish only for a success, so it is called here. The key file now exists,
        // and another press of Create would only fail with E_KEY_WRITE.
        Finish();
        return;
    }
    Report(tr("The signature of %1 is ready. You can now send and open secure messages "
              "with Vantrel.")
               .arg(QString::fromStdString(address)),
           false);
}

void CSignatureWindow::Import() {
    const QString file = m_file->text().trimmed();
    if (file.isEmpty()) {
        Report(tr("Choose the key file to import."), true);
        return;
    }
    std::string address;
    // No pass phrase is needed, because the file's bytes are stored as they are. Importing a file
    // identical to the one already in the key folder returns 0 and is reported as imported.
    const Result result = ImportKeyFile(file.toStdString(), m_publisher, address);
    if (result != 0) {
        Report(tr("%1 was not imported: %2.")
                   .arg(file, QString::fromStdString(SignatureResultText(result))),
               true);
        return;
    }
    Report(tr("The signature of %1 is imported.").arg(QString::fromStdString(address)), false);
}

void CSignatureWindow::Browse() {
    const QString file = QFileDialog::getOpenFileName(this, tr("Import an Orvek Signature"),
                                                      QString(), tr("Key files (*.qky)"));
    // A cancelled file dialog gives an empty string; the path already in the field is then kept.
    if (!file.isEmpty()) {
        m_file->setText(file);
    }
}

void CSignatureWindow::Report(const QString& text, bool error) {
    QString shown = text;
    // The notes are what the publisher wrote during the operation, if it was given the same
    // stream. The command's prefix is cut from them, and the stream is emptied so that the next
    // report does not repeat them.
    if (m_notes != nullptr && !m_notes->str().empty()) {
        QString notes = QString::fromStdString(m_notes->str()).trimmed();
        notes.replace(QStringLiteral("qelsignature: "), QString());
        shown += QStringLiteral("\n") + notes;
        m_notes->str({});
    }
    m_status->setText(shown);
    m_status->setStyleSheet(error ? QStringLiteral("color: #a00000;") : QString());
    m_failed = error;
    if (!error) {
        Finish();
    }
    // The window grows to show the whole report, its last line included.
    if (layout() != nullptr) {
        // The layout is brought up to date with the new text before it is measured. Wrapped labels
        // make the height depend on the width, so it is asked for at the current width. The window
        // only grows: at a height of 300, a need of 360 resizes it and a need of 250 does not.
        layout()->activate();
        const int needed = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                         : layout()->totalSizeHint().height();
        if (needed > height()) {
            resize(width(), needed);
        }
    }
}

void CSignatureWindow::Finish() {
    m_done = true;
    m_action->setText(tr("&Done"));
    // The constructor makes the edits of one mode only, so the null check passes over those of the
    // other.
    for (QLineEdit* edit : {m_address, m_phrase, m_again, m_file}) {
        if (edit != nullptr) {
            edit->setEnabled(false);
        }
    }
}

}  // namespace vantrel
