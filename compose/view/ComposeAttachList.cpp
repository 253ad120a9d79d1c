/*
 * Keeps the attachments as list rows that own their entries, and runs the commands that add,
 * remove, open and save them. Picked, listed and dropped paths all go through AddFiles, which
 * checks them, adds rows and hands back the refused ones for the caller to report; entries of a
 * record go in unchecked through AddEntry. The row's text serves for finding duplicates, while
 * opening and saving use the entry's stored copy. AttachmentsChanged goes out once per operation
 * that changed rows, not once per row.
 */
#include "compose/view/ComposeAttachList.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QSet>
#include <QUrl>
#include <memory>

#include "app/message/AttachmentEntry.h"
#include "app/read/ReadSaveDialogs.h"
#include "compose/rules/AttachRules.h"
#include "compose/view/AddAttachDlg.h"
#include "compose/view/AttachFileList.h"
#include "foundation/BitmapIds.h"
#include "foundation/MessageButtons.h"
#include "foundation/StringIds.h"
#include "foundation/files/SaveFile.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/markup/rules/Markup.h"
#include "foundation/ui/messagebox/IconMessageBox.h"
#include "foundation/ui/modal/ModalAnswers.h"
#include "platform/qt/Opener.h"
#include "platform/qt/QtStrings.h"

namespace vantrel {
namespace {

// Ties an entry's life to its row: deleting the item, by hand or through clear(), deletes the
// entry too. Pointers from Entry() are therefore good only while the row exists.
class AttachRow : public QListWidgetItem {
public:
    AttachRow(std::unique_ptr<CAttachmentEntry> entry, const QString& text)
        : QListWidgetItem(text, nullptr, QListWidgetItem::UserType), m_entry(std::move(entry)) {}
    CAttachmentEntry* Entry() const { return m_entry.get(); }

private:
    std::unique_ptr<CAttachmentEntry> m_entry;
};

QString Escaped(const QString& text) {
    return QString::fromStdString(EscapeMarkup(text.toStdString()));
}

// Links that are not local files are left out, so a mixed drop yields just its files. No data or
// no links gives an empty list, which the drag handlers take as a refusal.
QStringList LocalFiles(const QMimeData* mime) {
    QStringList paths;
    if (mime == nullptr || !mime->hasUrls()) {
        return paths;
    }
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile()) {
            paths << url.toLocalFile();
        }
    }
    return paths;
}

int ShowIconBox(QWidget* parent, const QString& text, const QString& caption, unsigned buttons) {
    CIconMessageBox box(parent, kMessageIcon);
    return box.Show(text, caption, buttons, kNoDefaultButton);
}

}  // namespace

CComposeAttachList::CComposeAttachList(QWidget* parent) : QListWidget(parent) {
    SetControlId(this, kAttachListControl);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // OnOpenAttachment works on the current row, so the clicked one must be made current
        // first.
        setCurrentItem(item);
        OnOpenAttachment();
    });
}

CComposeAttachList::~CComposeAttachList() = default;

// A row out of range gives a null item, which the cast passes on as null; OnOpenAttachment relies
// on this when currentRow() is -1.
CAttachmentEntry* CComposeAttachList::EntryAt(int row) const {
    auto* item = dynamic_cast<AttachRow*>(this->item(row));
    return item != nullptr ? item->Entry() : nullptr;
}

std::vector<const CAttachmentEntry*> CComposeAttachList::Entries() const {
    std::vector<const CAttachmentEntry*> entries;
    for (int row = 0; row < count(); ++row) {
        if (const CAttachmentEntry* entry = EntryAt(row)) {
            entries.push_back(entry);
        }
    }
    return entries;
}

int CComposeAttachList::SelectedCount() const {
    return static_cast<int>(selectedItems().size());
}

bool CComposeAttachList::ContainsPath(const QString& path) const {
    for (int row = 0; row < count(); ++row) {
        if (item(row)->text() == path) {
            return true;
        }
    }
    return false;
}

// Takes ownership of the entry. It emits nothing, so that callers adding many rows can signal once
// at the end.
void CComposeAttachList::AddRow(CAttachmentEntry* entry, const QString& text) {
    addItem(new AttachRow(std::unique_ptr<CAttachmentEntry>(entry), text));
}

void CComposeAttachList::AddEntry(const CAttachmentEntry& entry) {
    AddRow(new CAttachmentEntry(&entry), QString::fromStdString(entry.displayName));
    emit AttachmentsChanged();
}

void CComposeAttachList::RemoveAll() {
    if (count() == 0) {
        return;
    }
    clear();
    emit AttachmentsChanged();
}

// The attachable check comes before the duplicate check, so a listed path whose file has since
// gone is returned as refused. With /a listed and /a, /b, /b given, skipping adds a single /b;
// without skipping all three are added. A path skipped as a duplicate is not reported.
QStringList CComposeAttachList::AddFiles(const QStringList& paths, bool skipListed) {
    QStringList refused;
    bool added = false;
    // The listed texts, once: a long answer is not compared row by row.
    QSet<QString> listed;
    // Row texts are compared, so a draft's attachment shown as "a.txt" does not match the path
    // "/home/a.txt".
    if (skipListed) {
        for (int row = 0; row < count(); ++row) {
            listed.insert(item(row)->text());
        }
    }
    for (const QString& path : paths) {
        if (!IsAttachable(path.toStdString())) {
            refused << path;
            continue;
        }
        if (skipListed && listed.contains(path)) {
            continue;
        }
        // Recording the path here also catches a repeat later in the same call.
        if (skipListed) {
            listed.insert(path);
        }
        const std::string p = path.toStdString();
        AddRow(new CAttachmentEntry(p.c_str(), p.c_str(), p.c_str()), path);
        added = true;
    }
    if (added) {
        emit AttachmentsChanged();
    }
    return refused;
}

// IDOK means the dialog was settled, not that rows were added: every accepted path may have been
// listed already.
int CComposeAttachList::OnAttachFiles() {
    CAddAttachDlg dialog(window(), kAttachFilesFilter, true, nullptr, nullptr,
                         OFN_PATHMUSTEXIST | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY);
    if (dialog.DoModalChecked() != IDOK) {
        return IDCANCEL;
    }
    AddFiles(dialog.AcceptedPaths(), true);
    return IDOK;
}

int CComposeAttachList::OnAttachFileList() {
    CAttachFileList dialog(window());
    if (dialog.DoModal() != IDOK) {
        return IDCANCEL;
    }
    QStringList paths;
    for (const std::string& path : dialog.Paths()) {
        paths << QString::fromStdString(path);
    }
    // The good paths are already in the list when the message appears; it does not undo them.
    if (!AddFiles(paths, false).isEmpty()) {
        ReportNotAllFound();
    }
    return IDOK;
}

void CComposeAttachList::AddDroppedFiles(const QStringList& paths) {
    if (!AddFiles(paths, false).isEmpty()) {
        ReportNotAllFound();
    }
}

void CComposeAttachList::ReportNotAllFound() {
    CIconMessageBox box(window(), kMessageIcon);
    box.ShowById(kStrNotAllFilesFound, kStrNotAllFilesFoundCaption, kMessageButtonOk,
                 kNoDefaultButton);
}

void CComposeAttachList::OnRemoveAttachments() {
    bool removed = false;
    // Taking a row moves the later ones up. Going forward with rows 1 and 2 selected, taking row 1
    // would turn row 2 into row 1 and the loop would step past it.
    for (int row = count() - 1; row >= 0; --row) {
        if (item(row)->isSelected()) {
            // takeItem only detaches the item and hands it to the caller; the delete frees the row
            // and its entry.
            delete takeItem(row);
            removed = true;
        }
    }
    if (removed) {
        emit AttachmentsChanged();
    }
}

// The entry belongs to the row and is read again after the dialogs, so the row must stay until the
// save is done.
void CComposeAttachList::OnOpenAttachment() {
    const CAttachmentEntry* entry = EntryAt(currentRow());
    if (entry == nullptr) {
        return;
    }
    const QString copy = QString::fromStdString(entry->storedCopy);
    const QString name = QString::fromStdString(entry->displayName);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const OpenStatus status = OpenChosenDocument(copy);
    // The normal cursor is back before any message or save dialog is shown.
    QApplication::restoreOverrideCursor();
    if (status == OpenStatus::Opened) {
        return;
    }
    // With the stored copy missing there is nothing to save, so this case ends without the offer.
    if (status == OpenStatus::FileNotFound || status == OpenStatus::PathNotFound) {
        ShowIconBox(window(), FormatQString(kStrFileNotFound, {Escaped(copy)}),
                    LoadQString(kStrOpeningAttachmentCaption), kMessageButtonOk);
        return;
    }
    // Not a document the program opens, or a document the desktop could not
    // open: each says which, and both offer to save the copy.
    const uint32_t why =
        status == OpenStatus::Failed ? kStrAttachmentOpenFailed : kStrCannotOpenAttachment;
    const int answer = ShowIconBox(window(), FormatQString(why, {Escaped(name)}),
                                   LoadQString(kStrOpeningAttachmentCaption),
                                   kMessageButtonYes | kMessageButtonNo);
    if (answer != static_cast<int>(kMessageButtonYes)) {
        return;
    }
    // For a file attached here the display name is its whole path; "/home/a/x.txt" is suggested as
    // "x.txt".
    CReadSaveSelected save(window(), QFileInfo(name).fileName());
    if (save.DoModal() != IDOK) {
        return;
    }
    const QString chosen = save.GetPathName();
    if (!SaveFileCopy(entry->storedCopy, chosen.toStdString())) {
        ShowIconBox(window(), FormatQString(kStrAttachmentSaveError, {Escaped(chosen)}),
                    LoadQString(kStrReadErrorCaption), kMessageButtonOk);
    }
}

QStringList CComposeAttachList::mimeTypes() const {
    return {QStringLiteral("text/uri-list")};
}

// The action is forced to copy because a source that sees a move may delete its originals after
// the drop.
void CComposeAttachList::dragEnterEvent(QDragEnterEvent* event) {
    if (!LocalFiles(event->mimeData()).isEmpty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    event->ignore();
}

// Qt asks again as the pointer moves, so the same test is repeated to keep the answer steady
// across the list.
void CComposeAttachList::dragMoveEvent(QDragMoveEvent* event) {
    if (!LocalFiles(event->mimeData()).isEmpty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    event->ignore();
}

// The event is answered before the files are added, since adding may stop at a modal message.
void CComposeAttachList::dropEvent(QDropEvent* event) {
    const QStringList paths = LocalFiles(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    AddDroppedFiles(paths);
}

}  // namespace vantrel
