// The program's open and save dialog: Qt's own (non-native) file dialog in
// the program's theme, with bitmap OK and Cancel buttons and the program's
// acceptance rules (FileChoice.h): only files are accepted (Enter or a
// double-click on a folder opens it), a typed name without a dot gets the
// default extension, a save dialog asks its own replace question, and every
// choice passes CheckChosenFile, which derived dialogs use to refuse files.
// The dialog is read-only: no key or menu deletes or renames a file. An open
// dialog made with OFN_ALLOWMULTISELECT takes several files at once.
#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "foundation/StringIds.h"
#include "foundation/ui/filedialog/rules/FileChoice.h"

namespace vantrel {

class QelBitmapButton;

// The flags callers pass, by their usual values.
inline constexpr uint32_t OFN_READONLY = 0x1;
inline constexpr uint32_t OFN_OVERWRITEPROMPT = 0x2;
inline constexpr uint32_t OFN_HIDEREADONLY = 0x4;
inline constexpr uint32_t OFN_ENABLETEMPLATE = 0x40;
inline constexpr uint32_t OFN_ALLOWMULTISELECT = 0x200;
inline constexpr uint32_t OFN_PATHMUSTEXIST = 0x800;
inline constexpr uint32_t OFN_FILEMUSTEXIST = 0x1000;
inline constexpr uint32_t OFN_ENABLESIZING = 0x800000;

class CQelFileDialog : public QFileDialog {
    Q_OBJECT

public:
    // `filter`: pairs of a description and its patterns, each ended by "|"
    // ("Documents (*.doc)|*.doc|All files|*|"); null for all files.
    CQelFileDialog(QWidget* owner, bool openDialog, const char* defaultExtension,
                   const char* fileName, uint32_t flags, const char* filter);
    ~CQelFileDialog() override;

    // Runs the dialog: IDOK (1) with a choice accepted, IDCANCEL (2)
    // otherwise. A file name queued with ModalAnswers is typed into the
    // dialog, which is not shown; for a multi-select dialog it may hold
    // several names, each in double quotes, as the file-name field shows
    // them ("\"/srv/a.pdf\" \"b.doc\"").
    int DoModal();

    QString GetFileName() const;
    QString GetPathName() const;
    QString GetFolderPath() const;
    // Every chosen path, in order (one for a single-file dialog). Names that
    // are not existing files are handed on as chosen: checking them is the
    // caller's.
    QStringList GetPathNames() const;
    bool MultiSelect() const { return m_multiSelect; }

    // The acceptance logic; 0 when the choice was accepted and the dialog
    // ended. `fromList`: the press came from the file list.
    int ValidateSelection(bool fromList);

    // F1: opens the help document, or says why it cannot.
    void OnHelp();
    virtual bool OnAltKey(int letterKey);
    virtual bool AcceptFromKeyboard();
    virtual bool AcceptSelection();
    // 0 accepts the choice (GetPathName and the others give it); non-zero
    // keeps the dialog open. May throw: the choice is then reported invalid.
    virtual int CheckChosenFile();
    // The file list's focused item or its selection changed.
    virtual void OnFocusChanged() {}
    virtual void OnSelectionChanged() {}
    virtual void LayoutControls();
    virtual void EnableOkWhenSelected();
    virtual void CenterOverOwner();

    const QString& DefaultExtension() const { return m_defaultExtension; }
    // The extension (with its dot) a typed name without a dot is tried with,
    // when the dialog's own is not taken from its initial file name.
    void SetDefaultExtension(const QString& extension) { m_defaultExtension = extension; }
    bool OwnOverwritePrompt() const { return m_ownOverwritePrompt; }
    bool Captured() const { return m_captured; }
    QelBitmapButton* OkButton() const { return m_ok; }
    QelBitmapButton* CancelButton() const { return m_cancel; }
    // The file list's view now shown and the file-name field.
    QWidget* FileList() const;
    QWidget* FileNameEdit() const;

    // The help document opened by F1.
    QString m_helpFilePath;

    void accept() override;
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The theme's caption band, in the window's activation state.
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    void InstallKeyboardHook();
    void RemoveKeyboardHook();
    void WithoutKeyboardHook(const std::function<void()>& show);

private:
    bool SelectedHasFile() const;
    FileChoiceInput ReadChoice(bool fromList) const;
    bool AskReplace(const std::string& path);
    void ReportInvalid();
    bool HandleKey(QWidget* focus, QKeyEvent* key);

    QWidget* m_owner;
    QelBitmapButton* m_ok = nullptr;
    QelBitmapButton* m_cancel = nullptr;
    bool m_ownOverwritePrompt = false;
    bool m_multiSelect = false;
    bool m_laidOut = false;
    bool m_captured = false;
    QString m_capturedFileName;
    QString m_capturedPath;
    QString m_capturedFolder;
    QStringList m_capturedPaths;
    QString m_defaultExtension;
};

}  // namespace vantrel
