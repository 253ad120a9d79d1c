// The compose view's attachment list (control 1024): the files to send, one
// row each, shown by path (an attachment loaded from a draft by its display
// name), each row owning a CAttachmentEntry {display name, stored copy,
// source file}; for a file attached here all three are its path.
//
// The list carries the attachment commands the view runs (and their
// messages): Attach Files (the Add Attachments dialog), Attach File List,
// Remove and Open Attachment. A double click on a row opens it, and files
// dropped on the list are added, so the view needs no drop target of its
// own. Every way in passes the one attachable check (AddFiles): a folder, a
// device, a FIFO, a socket or a missing file is refused and reported, never
// attached. After every change of its rows the list emits
// AttachmentsChanged, on which the view updates the form.
//
// The view's busy guard is the view's: the commands run inside it as the
// view calls them. Nothing here wipes a file; Clear uses
// WipeProgramMadeCopies (AttachRules.h) on Entries() once the document has
// agreed to clear.
#pragma once

#include <QListWidget>
#include <QStringList>
#include <vector>

namespace vantrel {

class CAttachmentEntry;

inline constexpr int kAttachListControl = 1024;

// The filter and flags of Attach Files' dialog.
inline constexpr const char* kAttachFilesFilter = "All Files (*.*)|*.*||";

class CComposeAttachList : public QListWidget {
    Q_OBJECT

public:
    explicit CComposeAttachList(QWidget* parent = nullptr);
    ~CComposeAttachList() override;

    // The rows' entries, in list order (what StoreFields copies into the
    // record); null for a row out of range.
    std::vector<const CAttachmentEntry*> Entries() const;
    CAttachmentEntry* EntryAt(int row) const;
    int SelectedCount() const;
    // A path listed already (the row's text, compared exactly).
    bool ContainsPath(const QString& path) const;

    // A row for a copy of `entry`, shown by its display name (loading a
    // record). No check: the entry is the record's.
    void AddEntry(const CAttachmentEntry& entry);
    // Empties the list; the entries go with their rows and no file is
    // touched.
    void RemoveAll();

    // Adds a row {path, path, path} for each attachable path, in order, and
    // skips the listed ones when `skipListed`. Returns the refused paths.
    QStringList AddFiles(const QStringList& paths, bool skipListed);

    // Attach Files: the Add Attachments dialog over the list's window; the
    // accepted paths not yet listed are added. IDOK or IDCANCEL.
    int OnAttachFiles();
    // Attach File List: the list file's paths in order, duplicates and all;
    // paths not attachable are skipped and reported once (4852, 4853).
    int OnAttachFileList();
    // Remove: every selected row, last first.
    void OnRemoveAttachments();
    // Open Attachment: the current row's stored copy goes to the opener as
    // a document the user chose to open. When it cannot be opened the user
    // is told why and offered to save it (Save Selected Attachment); the
    // copy replaces the chosen file only once complete.
    void OnOpenAttachment();
    // Files dropped on the list: added whether listed or not; refused ones
    // are reported like the missing files of a list.
    void AddDroppedFiles(const QStringList& paths);

signals:
    void AttachmentsChanged();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    QStringList mimeTypes() const override;

private:
    void AddRow(CAttachmentEntry* entry, const QString& text);
    void ReportNotAllFound();
};

}  // namespace vantrel
