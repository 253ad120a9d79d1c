/*
 * Runs Qt's widget file dialog with themed buttons and its own acceptance rules. Button clicks,
 * Enter and Qt's own accept() lead to ValidateSelection, which reads the name field and the list
 * into a plain input, has ValidateFileChoice decide, and then closes, opens a folder or stays.
 * While a choice is being checked and after it is accepted, the captured fields answer the path
 * getters in place of the live widgets. While shown, the dialog filters the application's events
 * for keys; one dialog at a time holds that filter, and it is lifted for message boxes.
 */
#include "foundation/ui/filedialog/QelFileDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <limits>

#include "foundation/BitmapIds.h"
#include "foundation/MessageButtons.h"
#include "foundation/StringIds.h"
#include "foundation/ui/dialogs/HelpCommand.h"
#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/filedialog/DialogDressing.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/markup/rules/Markup.h"
#include "foundation/ui/messagebox/IconMessageBox.h"
#include "foundation/ui/messagebox/PlainMessageBox.h"
#include "foundation/ui/modal/ModalAnswers.h"
#include "foundation/ui/theme/Theme.h"
#include "foundation/ui/theme/ThemedCaption.h"
#include "platform/qt/QtStrings.h"

namespace vantrel {

namespace {

// The one dialog whose keyboard hook is installed.
CQelFileDialog* g_hooked = nullptr;

const char kInvalidFileName[] =
    "You have selected an invalid filename.  Please select a single existing file.";

// Turns bar-separated pairs of description and patterns into Qt filters: "Text|*.txt;*.log||"
// gives "Text (*.txt *.log)". The empty parts left by the closing bars are skipped, and so is an
// odd last part. Null gives an empty list.
QStringList NameFilters(const char* filter) {
    QStringList filters;
    if (filter == nullptr) {
        return filters;
    }
    const QStringList parts = QString::fromUtf8(filter).split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        if (description.isEmpty() || patterns.trimmed().isEmpty()) {
            continue;
        }
        // A description that shows its patterns already is taken as it is.
        filters << (description.contains(QLatin1Char('('))
                        ? description
                        : QStringLiteral("%1 (%2)").arg(description, patterns.trimmed()));
    }
    return filters;
}

bool IsEnter(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

}  // namespace

CQelFileDialog::CQelFileDialog(QWidget* owner, bool openDialog, const char* defaultExtension,
                               const char* fileName, uint32_t flags, const char* filter)
    : QFileDialog(owner), m_owner(owner) {
    (void)defaultExtension;
    // A native dialog would have none of the child widgets looked up by name below, nor the layout
    // that ReplaceButtonBox extends.
    setOption(QFileDialog::DontUseNativeDialog);
    // No key or menu of the dialog deletes, renames or creates anything.
    setOption(QFileDialog::ReadOnly);
    // The program asks its own replace question.
    setOption(QFileDialog::DontConfirmOverwrite);
    setAcceptMode(openDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Each flag counts for one direction only: multiple selection when opening, the overwrite
    // question when saving.
    m_multiSelect = openDialog && (flags & OFN_ALLOWMULTISELECT) != 0;
    // The list selects several files; what is chosen is checked here, not by
    // Qt, so missing names reach the caller's own check too.
    setFileMode(m_multiSelect ? QFileDialog::ExistingFiles : QFileDialog::AnyFile);
    m_ownOverwritePrompt = !openDialog && (flags & OFN_OVERWRITEPROMPT) != 0;

    const QString initial = fileName != nullptr ? QString::fromUtf8(fileName) : QString();
    // The extension comes from the initial file name; the defaultExtension argument has no effect.
    m_defaultExtension = QString::fromStdString(DefaultExtensionOf(initial.toStdString()));
    if (!initial.isEmpty()) {
        const qsizetype slash = initial.lastIndexOf(QLatin1Char('/'));
        // For "/data/docs/a.txt" the directory becomes "/data/docs/" and the selected name
        // "a.txt". Without a slash the index is -1, so mid(0) takes the whole name.
        if (slash >= 0) {
            setDirectory(initial.left(slash + 1));
        }
        selectFile(initial.mid(slash + 1));
    }
    const QStringList filters = NameFilters(filter);
    if (!filters.isEmpty()) {
        setNameFilters(filters);
    }

    // The theme: brush 0 behind everything but the lists and edits.
    ApplyThemeBackground(this, 0);
    // The labels, views and name field are found by the object names Qt gives them inside
    // QFileDialog; each lookup allows for a missing one.
    if (auto* label = findChild<QLabel*>(QStringLiteral("lookInLabel"))) {
        label->setFont(ThemeFont(1));
    }
    if (auto* label = findChild<QLabel*>(QStringLiteral("fileNameLabel"))) {
        label->setText(LoadQString(kFileNameLabelString).trimmed());
    }
    if (auto* label = findChild<QLabel*>(QStringLiteral("fileTypeLabel"))) {
        label->setText(LoadQString(kFileTypeLabelString).trimmed());
    }

    // The bitmap buttons take the places of the dialog's own, in a row of
    // their own at the bottom right.
    m_ok = MakeOkFaceButton(this);
    m_cancel = MakeCancelFaceButton(this);
    connect(m_ok, &QAbstractButton::clicked, this, [this] { AcceptSelection(); });
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { reject(); });
    ReplaceButtonBox(this, m_ok, m_cancel);
    // The list and the detail view share one selection: its changes are
    // reported once.
    QItemSelectionModel* reported = nullptr;
    for (const char* name : {"listView", "treeView"}) {
        if (auto* view = findChild<QAbstractItemView*>(QLatin1String(name))) {
            view->setEditTriggers(QAbstractItemView::NoEditTriggers);
            QItemSelectionModel* selection = view->selectionModel();
            if (selection != nullptr && selection != reported) {
                reported = selection;
                connect(selection, &QItemSelectionModel::selectionChanged, this,
                        [this] { OnSelectionChanged(); });
                connect(selection, &QItemSelectionModel::currentChanged, this,
                        [this] { OnFocusChanged(); });
            }
        }
    }
    if (auto* edit = qobject_cast<QLineEdit*>(FileNameEdit())) {
        connect(edit, &QLineEdit::textChanged, this, [this] { EnableOkWhenSelected(); });
        if (m_multiSelect) {
            // The field holds every chosen name, however many: an edit's
            // usual 32,767 characters would cut a long choice short.
            edit->setMaxLength(std::numeric_limits<int>::max());
        }
    }
}

CQelFileDialog::~CQelFileDialog() {
    // Clears g_hooked if it still points here, so that a later dialog can install its own hook.
    RemoveKeyboardHook();
}

int CQelFileDialog::DoModal() {
    // A prepared file name, if there is one, stands in for the user: it goes into the name field
    // and through the same validation, and exec() is not called.
    if (const auto name = ModalAnswers::TakeNextFileName()) {
        if (!m_laidOut) {
            LayoutControls();
        }
        if (auto* edit = qobject_cast<QLineEdit*>(FileNameEdit())) {
            // The name goes straight to the rules: the list does not look up
            // and select every name of a long answer as it would while typed.
            const QSignalBlocker quiet(edit);
            edit->setText(*name);
        }
        // 0 is the accepted result; anything else becomes a cancel, as no dialog stays open for
        // another try.
        return ValidateSelection(false) == 0 ? IDOK : IDCANCEL;
    }
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

// While CheckChosenFile runs and after acceptance the captured choice answers. Before that the
// answer is the first file of Qt's live selection, cut to the part after its last slash.
QString CQelFileDialog::GetFileName() const {
    if (m_captured) {
        return m_capturedFileName;
    }
    const QStringList files = selectedFiles();
    return files.isEmpty() ? QString() : files.front().section(QLatin1Char('/'), -1);
}

QString CQelFileDialog::GetPathName() const {
    if (m_captured) {
        return m_capturedPath;
    }
    const QStringList files = selectedFiles();
    return files.isEmpty() ? QString() : files.front();
}

QStringList CQelFileDialog::GetPathNames() const {
    if (m_captured) {
        return m_capturedPaths;
    }
    // In single mode the list has exactly one entry, which is empty when nothing is selected.
    return m_multiSelect ? selectedFiles() : QStringList{GetPathName()};
}

QString CQelFileDialog::GetFolderPath() const {
    if (m_captured) {
        return m_capturedFolder;
    }
    QString folder = directory().absolutePath();
    // The slash is added only when missing, so the root "/" does not become "//".
    if (!folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    return folder;
}

// Of Qt's two views, the detail tree counts when it is the one in use. isVisibleTo asks this
// relative to the dialog, so the answer also holds before the dialog is on screen, as on DoModal's
// prepared path.
QWidget* CQelFileDialog::FileList() const {
    auto* list = findChild<QAbstractItemView*>(QStringLiteral("listView"));
    auto* tree = findChild<QAbstractItemView*>(QStringLiteral("treeView"));
    if (tree != nullptr && tree->isVisibleTo(const_cast<CQelFileDialog*>(this))) {
        return tree;
    }
    return list;
}

QWidget* CQelFileDialog::FileNameEdit() const {
    return findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

bool CQelFileDialog::SelectedHasFile() const {
    const FileChoiceInput input = ReadChoice(true);
    for (const auto& item : input.selected) {
        if (!item.folder) {
            return true;
        }
    }
    return false;
}

FileChoiceInput CQelFileDialog::ReadChoice(bool fromList) const {
    FileChoiceInput input;
    input.fromList = fromList;
    input.multiSelect = m_multiSelect;
    input.folder = directory().absolutePath().toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(FileNameEdit())) {
        QString typed = edit->text().trimmed();
        // One pair of quotes around a single name is taken off; the size check keeps a lone quote
        // from counting as both ends. With several files the quotes stay, since Qt writes each of
        // several chosen names in quotes.
        if (!m_multiSelect && typed.size() >= 2 && typed.startsWith(QLatin1Char('"')) &&
            typed.endsWith(QLatin1Char('"'))) {
            typed = typed.mid(1, typed.size() - 2);
        }
        if (typed.startsWith(QStringLiteral("~/"))) {
            // mid(1) keeps the slash: with a home of "/home/u", "~/a.txt" becomes "/home/u/a.txt".
            // A bare "~" is left as typed.
            typed = QDir::homePath() + typed.mid(1);
        }
        input.typedName = typed.toStdString();
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(FileList())) {
        const auto* model = qobject_cast<const QFileSystemModel*>(view->model());
        if (model != nullptr && view->selectionModel() != nullptr) {
            // selectedRows gives one index per row, where selectedIndexes would give one per
            // column in the detail view and repeat each file.
            for (const QModelIndex& index : view->selectionModel()->selectedRows()) {
                input.selected.push_back(
                    {model->filePath(index).toStdString(), model->isDir(index)});
            }
        }
    }
    return input;
}

bool CQelFileDialog::AskReplace(const std::string& path) {
    if (const auto answer = ModalAnswers::TakeNextAnswer()) {
        return *answer == static_cast<int>(kMessageButtonYes);
    }
    int answer = 0;
    WithoutKeyboardHook([&] {
        CPlainMessageBox box(this);
        // The path is escaped so that characters in a file name are shown as text and not read as
        // markup.
        answer = box.Show(
            FormatQString(kReplaceQuestionString, {QString::fromStdString(EscapeMarkup(path))}),
            windowTitle(), kMessageButtonYes | kMessageButtonNo, kNoDefaultButton);
    });
    return answer == static_cast<int>(kMessageButtonYes);
}

void CQelFileDialog::ReportInvalid() {
    if (ModalAnswers::TakeNextAnswer()) {
        return;
    }
    WithoutKeyboardHook([this] {
        CPlainMessageBox box(this);
        box.Show(QString::fromUtf8(kInvalidFileName), windowTitle(), kMessageButtonOk,
                 kNoDefaultButton);
    });
}

// Builds the rules as callbacks, lets ValidateFileChoice decide and carries out the action it
// returns. The callbacks capture this and sit in a local, so they end with the call. The rules'
// result is passed on, with 0 for acceptance as DoModal reads it.
int CQelFileDialog::ValidateSelection(bool fromList) {
    FileChoiceRules rules;
    rules.defaultExtension = m_defaultExtension.toStdString();
    rules.overwritePrompt = m_ownOverwritePrompt;
    rules.confirmReplace = [this](const std::string& path) { return AskReplace(path); };
    rules.checkChosenFile = [this](const FileChoiceResult& choice) {
        // Captured before CheckChosenFile runs, so that a check calling GetPathName or the other
        // getters sees the resolved choice and not the raw field. If the choice is not accepted,
        // the switch below clears the flag again.
        m_captured = true;
        m_capturedPath = QString::fromStdString(choice.path);
        m_capturedFileName = QString::fromStdString(choice.fileName);
        m_capturedFolder = QString::fromStdString(choice.folder);
        m_capturedPaths.clear();
        for (const std::string& path : choice.paths) {
            m_capturedPaths << QString::fromStdString(path);
        }
        return CheckChosenFile();
    };
    rules.reportInvalid = [this] { ReportInvalid(); };

    const FileChoiceResult result = ValidateFileChoice(ReadChoice(fromList), rules);
    switch (result.action) {
        case FileChoiceAction::Accept:
            // Ends through QDialog directly, because accept() is overridden to run this validation
            // again and would not close the dialog.
            QDialog::done(QDialog::Accepted);
            break;
        case FileChoiceAction::OpenFolder:
            setDirectory(QString::fromStdString(result.path));
            if (auto* edit = qobject_cast<QLineEdit*>(FileNameEdit())) {
                // Emptied, or the typed folder name would be read again inside the new folder at
                // the next try.
                edit->clear();
            }
            m_captured = false;
            break;
        case FileChoiceAction::Stay:
            m_captured = false;
            break;
    }
    return result.result;
}

void CQelFileDialog::OnHelp() {
    WithoutKeyboardHook([this] { RunHelpCommand(this, m_helpFilePath); });
}

// The result goes back through HandleKey to the event filter: false lets Alt+letter go on to the
// focused control.
bool CQelFileDialog::OnAltKey(int) {
    return false;
}

bool CQelFileDialog::AcceptFromKeyboard() {
    const QWidget* focus = QApplication::focusWidget();
    return ValidateSelection(focus != nullptr && focus == FileList()) != 0;
}

bool CQelFileDialog::AcceptSelection() {
    return ValidateSelection(false) != 0;
}

int CQelFileDialog::CheckChosenFile() {
    return 0;
}

void CQelFileDialog::LayoutControls() {
    // A lower limit of 502 by 360 that never shrinks the dialog: 600 by 300 becomes 600 by 360.
    resize(std::max(width(), 502), std::max(height(), 360));
    // The places beside the list show their names whole ("Computer"), up to
    // a third of the dialog.
    auto* splitter = findChild<QSplitter*>(QStringLiteral("splitter"));
    auto* places = findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
    if (splitter != nullptr && places != nullptr && splitter->count() == 2) {
        // For a column of 120 and a frame of 1 the width wanted is 130; in a dialog 502 wide the
        // cap is 167.
        const int wanted =
            std::min(places->sizeHintForColumn(0) + 2 * places->frameWidth() + 8, width() / 3);
        const QList<int> sizes = splitter->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        // The places are only ever widened, and only when some width is left for the file list.
        // The total stays the same: 90 and 400 become 130 and 360.
        if (wanted > sizes.value(0) && total > wanted) {
            splitter->setSizes({wanted, total - wanted});
        }
    }
    // showEvent and DoModal check this, so a second showing keeps the size and place the dialog
    // has.
    m_laidOut = true;
    CenterOverOwner();
}

void CQelFileDialog::EnableOkWhenSelected() {
    if (QWidget* control = FindControl(this, 4007)) {
        control->setEnabled(!GetFileName().isEmpty());
    }
}

void CQelFileDialog::CenterOverOwner() {
    if (m_owner == nullptr) {
        return;
    }
    const QRect area = m_owner->window()->frameGeometry();
    // An owner smaller than the dialog in either direction is not centred over; the dialog stays
    // where it is.
    if (area.width() >= width() && area.height() >= height()) {
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void CQelFileDialog::accept() {
    // Qt's own acceptance (a double-click or Enter on a file) comes here too.
    AcceptSelection();
}

void CQelFileDialog::reject() {
    m_captured = false;
    QDialog::reject();
}

void CQelFileDialog::paintEvent(QPaintEvent* event) {
    QFileDialog::paintEvent(event);
    QPainter painter(this);
    PaintThemedCaption(painter, this, isActiveWindow());
}

void CQelFileDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) {
        update(0, 0, width(), kThemedBandHeight);
    }
    QFileDialog::changeEvent(event);
}

void CQelFileDialog::showEvent(QShowEvent* event) {
    if (!m_laidOut) {
        LayoutControls();
    }
    InstallKeyboardHook();
    QFileDialog::showEvent(event);
}

void CQelFileDialog::hideEvent(QHideEvent* event) {
    RemoveKeyboardHook();
    QFileDialog::hideEvent(event);
}

void CQelFileDialog::InstallKeyboardHook() {
    // The first dialog shown keeps the hook; a second one shown meanwhile runs without it, and its
    // own removal call does nothing.
    if (g_hooked != nullptr) {
        return;
    }
    g_hooked = this;
    qApp->installEventFilter(this);
}

void CQelFileDialog::WithoutKeyboardHook(const std::function<void()>& show) {
    // The box's own keys must reach it: the hook is off while it is up.
    const bool hooked = g_hooked == this;
    RemoveKeyboardHook();
    show();
    // The hook is put back only if this dialog held it before, so one that ran without it does not
    // take it here.
    if (hooked) {
        InstallKeyboardHook();
    }
}

void CQelFileDialog::RemoveKeyboardHook() {
    if (g_hooked != this) {
        return;
    }
    qApp->removeEventFilter(this);
    g_hooked = nullptr;
}

bool CQelFileDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Each key once, where it is first delivered: the focused control.
        if (widget != nullptr && widget == QApplication::focusWidget() &&
            widget->window() == this) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (event->type() == QEvent::ShortcutOverride) {
                // Delete in the list and Enter are ours, never a shortcut's.
                if (key->key() == Qt::Key_Delete || IsEnter(key)) {
                    // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary
                    // KeyPress, which then reaches HandleKey, instead of firing a matching
                    // shortcut.
                    event->accept();
                    return false;
                }
                return false;
            }
            return HandleKey(widget, key);
        }
    }
    return QFileDialog::eventFilter(watched, event);
}

// Returns true to swallow the key and false to let the focused control have it. The order matters:
// F1 and Alt+letter come first whatever has the focus, then the list, whose keys never reach the
// Enter handling below.
bool CQelFileDialog::HandleKey(QWidget* focus, QKeyEvent* key) {
    if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
        OnHelp();
        return true;
    }
    if ((key->modifiers() & Qt::AltModifier) && !key->isAutoRepeat() && key->key() >= Qt::Key_A &&
        key->key() <= Qt::Key_Z) {
        return OnAltKey(key->key());
    }
    if (focus == FileList()) {
        if (IsEnter(key)) {
            if (SelectedHasFile()) {
                AcceptFromKeyboard();
                return true;
            }
            return false;  // a folder: the list opens it
        }
        // Files cannot be deleted from the dialog.
        return key->key() == Qt::Key_Delete;
    }
    if (!IsEnter(key)) {
        return false;
    }
    if (focus == m_ok || focus == m_cancel) {
        // Enter presses the button that has the focus, so on Cancel it cancels and does not fall
        // through to the acceptance below.
        static_cast<QAbstractButton*>(focus)->click();
        return true;
    }
    if (auto* combo = qobject_cast<QComboBox*>(focus)) {
        // While the drop-down, or below it the completer's popup, is open, Enter picks an entry
        // there and must not also accept the dialog.
        if (combo->view() != nullptr && combo->view()->isVisible()) {
            return false;
        }
    }
    if (auto* edit = qobject_cast<QLineEdit*>(focus)) {
        if (edit->completer() != nullptr && edit->completer()->popup() != nullptr &&
            edit->completer()->popup()->isVisible()) {
            return false;
        }
    }
    AcceptSelection();
    return true;
}

}  // namespace vantrel
