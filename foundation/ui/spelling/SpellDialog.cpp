/*
 * Gives the spelling dialogs their controls and lets the engine work on them by number alone. A
 * derived constructor places the controls with the Add functions; when the dialog opens,
 * OnInitDialog lets the engine fill them through InitEngine and then binds the bitmap buttons.
 * After that the engine reads and writes through the item functions, which look the control up by
 * id and branch on its Qt type. An id with no control, or one of an unsuited type, is no error:
 * setters do nothing and getters give an empty string, 0, -1 or false.
 */
#include "foundation/ui/spelling/SpellDialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "foundation/MessageButtons.h"
#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/filedialog/QelFileDialog.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/markup/rules/Markup.h"
#include "foundation/ui/messagebox/PlainMessageBox.h"
#include "foundation/ui/modal/ModalAnswers.h"
#include "foundation/ui/spelling/SimpleCombo.h"
#include "foundation/ui/theme/Theme.h"
#include "foundation/ui/theme/ThemedCaption.h"

namespace vantrel {

namespace {

// Dialog units of the templates' 8-point font.
int Dx(int x) {
    // Multiplies before dividing, and the integer division drops the fraction: 197 units give 1576
    // / 5 = 315 pixels.
    return x * 8 / 5;
}
int Dy(int y) {
    // Positions start below the themed caption band, so Dy adds its height, while Dh is for sizes
    // and must not. With y = 7 the result is 91 / 8 = 11 pixels under the band.
    return y * 13 / 8 + kThemedBandHeight;
}
int Dh(int h) {
    return h * 13 / 8;
}

QString FromUtf8(std::string_view text) {
    // A string_view need not end in a zero byte, so the length is passed along.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// The button rows are kept as a span and the engine as a reference, so neither is copied: the
// array and the engine must both outlive the dialog.
CSpellDialog::CSpellDialog(QWidget* parent, int templateId, const char* caption, int widthDlu,
                           int heightDlu, SpellEngine& engine, void* data,
                           std::span<const SpellButtonRow> buttons)
    : CQelDialog(parent, templateId, 0, false),
      m_engine(engine),
      m_data(data),
      m_buttonRows(buttons) {
    setWindowTitle(QString::fromUtf8(caption));
    setFont(ThemeFont(0));
    // The band is added once here because Dy moves each control down by the same amount.
    setFixedSize(Dx(widthDlu), Dh(heightDlu) + kThemedBandHeight);
}

CSpellDialog::~CSpellDialog() {
    // The bound buttons are detached from their faces before the dialog goes.
    for (QelBitmapButton* button : m_bound) {
        // Child widgets are deleted by the base destructor, which runs after this body, so the
        // pointers can still be used here.
        button->SetBitmaps(QPixmap());
    }
    m_bound.clear();
}

int CSpellDialog::DoModal() {
    return exec();
}

bool CSpellDialog::OnInitDialog() {
    CQelDialog::OnInitDialog();
    // InitEngine is pure virtual and so cannot run from this class's constructor. CallEngine
    // raises the depth count around it, which makes Forwarding() false for signals that the
    // filling sets off.
    CallEngine([this] { InitEngine(); });
    for (const SpellButtonRow& row : m_buttonRows) {
        // The cast gives null both for a missing control and for one of another type; such a row
        // is skipped.
        auto* button = qobject_cast<QelBitmapButton*>(Item(row.id));
        if (button == nullptr)
            continue;
        // A button bound before is taken out and added again at the end, so the list holds it
        // once. Rows for A, B, A leave B, A.
        auto it = std::find(m_bound.begin(), m_bound.end(), button);
        if (it != m_bound.end())
            m_bound.erase(it);
        button->LoadBitmaps(row.normal, row.selected, row.focused, row.disabled);
        // The button leaves its template size here, so a derived dialog has to call LayOutRow
        // after this function, not before.
        button->SizeToContent();
        m_bound.push_back(button);
    }
    return true;
}

void CSpellDialog::OnCancel() {
    done(IDCANCEL);
}

QWidget* CSpellDialog::Item(int id) const {
    return FindControl(this, id);
}

// An id of -1 leaves the label without one, for text the engine does not address. A label without
// a mnemonic also clears a pending one, so an earlier label cannot be tied to a control that
// follows a later label.
QLabel* CSpellDialog::AddStatic(int id, const QString& text, int x, int y, int w, int h) {
    auto* label = new QLabel(text, this);
    label->setGeometry(Dx(x), Dy(y), Dx(w), Dh(h));
    if (id != -1)
        SetControlId(label, id);
    // A label's mnemonic moves to the control made after it.
    m_pendingLabel = text.contains(u'&') ? label : nullptr;
    return label;
}

// Only edits, list boxes and combos call this. A check box, radio button or push button made in
// between leaves the label pending for the next of those three.
void CSpellDialog::Labelled(QWidget* control) {
    if (m_pendingLabel != nullptr) {
        m_pendingLabel->setBuddy(control);
        m_pendingLabel = nullptr;
    }
}

// Moves the buttons sideways only, in the order of the ids. For 18 to 180 units the ends are 28
// and 288 pixels; three buttons of 80 leave 260 - 240 = 20, so the gap is 10 and they start at 28,
// 118 and 208, the last ending at 288.
void CSpellDialog::LayOutRow(std::initializer_list<int> ids, int leftDlu, int rightDlu) {
    int total = 0;
    std::vector<QWidget*> row;
    for (int id : ids) {
        // An id without a control is left out, and the others share the whole width.
        if (QWidget* item = Item(id)) {
            row.push_back(item);
            total += item->width();
        }
    }
    if (row.empty())
        return;
    const int left = Dx(leftDlu);
    const int space = Dx(rightDlu) - left - total;
    // The gap never falls below 2 pixels, so buttons too wide for the span run past its right end
    // instead of overlapping. The test on the count also keeps a lone button from dividing by
    // zero.
    const int gap = row.size() > 1 ? std::max(2, space / static_cast<int>(row.size() - 1)) : 0;
    int x = row.size() > 1 ? left : Dx(rightDlu) - total;
    for (QWidget* item : row) {
        item->move(x, item->y());
        x += item->width() + gap;
    }
}

QWidget* CSpellDialog::AddEdit(int id, int x, int y, int w, int h, bool multiLine) {
    QWidget* edit = multiLine ? static_cast<QWidget*>(new QPlainTextEdit(this))
                              : static_cast<QWidget*>(new QLineEdit(this));
    edit->setGeometry(Dx(x), Dy(y), Dx(w), Dh(h));
    SetControlId(edit, id);
    Labelled(edit);
    return edit;
}

QWidget* CSpellDialog::AddListBox(int id, int x, int y, int w, int h) {
    auto* list = new QListWidget(this);
    list->setGeometry(Dx(x), Dy(y), Dx(w), Dh(h));
    SetControlId(list, id);
    Labelled(list);
    return list;
}

QWidget* CSpellDialog::AddCombo(int id, bool simple, int x, int y, int w, int h) {
    QWidget* combo = simple ? static_cast<QWidget*>(new SimpleCombo(this))
                            : static_cast<QWidget*>(new QComboBox(this));
    // A drop-down combo ignores h and takes the height its style asks for; for a simple one h
    // covers the edit and the list together.
    combo->setGeometry(Dx(x), Dy(y), Dx(w), simple ? Dh(h) : combo->sizeHint().height());
    SetControlId(combo, id);
    Labelled(combo);
    return combo;
}

QWidget* CSpellDialog::AddCheck(int id, const QString& text, int x, int y, int w, int h) {
    auto* box = new QCheckBox(text, this);
    box->setGeometry(Dx(x), Dy(y), Dx(w), Dh(h));
    SetControlId(box, id);
    return box;
}

QWidget* CSpellDialog::AddRadio(int id, const QString& text, int x, int y, int w, int h) {
    auto* radio = new QRadioButton(text, this);
    radio->setGeometry(Dx(x), Dy(y), Dx(w), Dh(h));
    SetControlId(radio, id);
    return radio;
}

QWidget* CSpellDialog::AddGroup(const QString& text, int x, int y, int w, int h) {
    auto* group = new QGroupBox(text, this);
    group->setGeometry(Dx(x), Dy(y), Dx(w), Dh(h));
    // The controls drawn inside the frame are children of the dialog, not of the group, so the
    // group goes to the bottom of the stacking order to keep from covering them.
    group->lower();
    return group;
}

QelBitmapButton* CSpellDialog::AddButton(int id, const QString& caption, int x, int y, int w,
                                         int h) {
    auto* button = new QelBitmapButton(this);
    button->setText(caption);
    // The button's text keeps the & that gives it its keyboard mnemonic; the face caption gets a
    // copy without it.
    QString face = caption;
    face.remove(u'&');
    button->SetFaceCaption(face);
    button->setGeometry(Dx(x), Dy(y), Dx(w), Dh(h));
    // Push buttons in a Qt dialog are auto-default unless told otherwise, and Enter could then
    // press one of them.
    button->setAutoDefault(false);
    SetControlId(button, id);
    return button;
}

// Returns UTF-8. Labels and buttons give their text with any & mnemonic mark still in it, and a
// list box gives an empty string because its rows are read with ListItemText.
std::string CSpellDialog::GetItemText(int id) {
    QWidget* item = Item(id);
    QString text;
    if (auto* edit = qobject_cast<QLineEdit*>(item))
        text = edit->text();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(item))
        text = plain->toPlainText();
    else if (auto* label = qobject_cast<QLabel*>(item))
        text = label->text();
    else if (auto* combo = qobject_cast<QComboBox*>(item))
        text = combo->currentText();
    else if (auto* simple = qobject_cast<SimpleCombo*>(item))
        text = simple->Edit()->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(item))
        text = button->text();
    return text.toStdString();
}

void CSpellDialog::SetItemText(int id, std::string_view utf8) {
    QWidget* item = Item(id);
    const QString text = FromUtf8(utf8);
    if (auto* edit = qobject_cast<QLineEdit*>(item))
        edit->setText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(item))
        plain->setPlainText(text);
    else if (auto* label = qobject_cast<QLabel*>(item))
        label->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(item)) {
        // A combo that is not editable can only show one of its items. When no item matches,
        // findText gives -1 and the combo is left with no selection.
        if (combo->isEditable())
            combo->setEditText(text);
        else
            combo->setCurrentIndex(combo->findText(text));
    } else if (auto* simple = qobject_cast<SimpleCombo*>(item))
        simple->Edit()->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(item))
        button->setText(text);
}

// In a simple combo only the list is emptied; the text in its edit stays.
void CSpellDialog::ResetList(int id) {
    QWidget* item = Item(id);
    if (auto* list = qobject_cast<QListWidget*>(item))
        list->clear();
    else if (auto* combo = qobject_cast<QComboBox*>(item))
        combo->clear();
    else if (auto* simple = qobject_cast<SimpleCombo*>(item))
        simple->List()->clear();
}

void CSpellDialog::AddListItem(int id, std::string_view text) {
    QWidget* item = Item(id);
    if (auto* list = qobject_cast<QListWidget*>(item))
        list->addItem(FromUtf8(text));
    else if (auto* combo = qobject_cast<QComboBox*>(item))
        combo->addItem(FromUtf8(text));
    else if (auto* simple = qobject_cast<SimpleCombo*>(item))
        simple->List()->addItem(FromUtf8(text));
}

int CSpellDialog::ListCount(int id) {
    QWidget* item = Item(id);
    if (auto* list = qobject_cast<QListWidget*>(item))
        return list->count();
    if (auto* combo = qobject_cast<QComboBox*>(item))
        return combo->count();
    if (auto* simple = qobject_cast<SimpleCombo*>(item))
        return simple->List()->count();
    return 0;
}

std::string CSpellDialog::ListItemText(int id, int index) {
    QWidget* item = Item(id);
    QString text;
    if (auto* list = qobject_cast<QListWidget*>(item)) {
        // An index outside the list gives a null item, and the result is then an empty string.
        if (QListWidgetItem* row = list->item(index))
            text = row->text();
    } else if (auto* combo = qobject_cast<QComboBox*>(item)) {
        text = combo->itemText(index);
    } else if (auto* simple = qobject_cast<SimpleCombo*>(item)) {
        if (QListWidgetItem* row = simple->List()->item(index))
            text = row->text();
    }
    return text.toStdString();
}

// -1 stands both for no selection and for an id that has no list.
int CSpellDialog::ListSelection(int id) {
    QWidget* item = Item(id);
    if (auto* list = qobject_cast<QListWidget*>(item))
        return list->currentRow();
    if (auto* combo = qobject_cast<QComboBox*>(item))
        return combo->currentIndex();
    if (auto* simple = qobject_cast<SimpleCombo*>(item))
        return simple->List()->currentRow();
    return -1;
}

// An index of -1 clears the selection. In a simple combo this moves the list row, and the edit
// follows only while the list has the focus and no mouse button is down.
void CSpellDialog::SetListSelection(int id, int index) {
    QWidget* item = Item(id);
    if (auto* list = qobject_cast<QListWidget*>(item))
        list->setCurrentRow(index);
    else if (auto* combo = qobject_cast<QComboBox*>(item))
        combo->setCurrentIndex(index);
    else if (auto* simple = qobject_cast<SimpleCombo*>(item))
        simple->List()->setCurrentRow(index);
}

bool CSpellDialog::IsChecked(int id) {
    auto* button = qobject_cast<QAbstractButton*>(Item(id));
    return button != nullptr && button->isChecked();
}

void CSpellDialog::SetChecked(int id, bool checked) {
    if (auto* button = qobject_cast<QAbstractButton*>(Item(id)))
        button->setChecked(checked);
}

void CSpellDialog::EnableItem(int id, bool enabled) {
    if (QWidget* item = Item(id))
        item->setEnabled(enabled);
}

void CSpellDialog::FocusItem(int id) {
    if (QWidget* item = Item(id))
        item->setFocus();
}

void CSpellDialog::ShowMessage(std::string_view caption, std::string_view text) {
    CPlainMessageBox box(this);
    // Only the message text is escaped, so that markup characters in it are shown as they are.
    box.Show(QString::fromStdString(EscapeMarkup(text)), FromUtf8(caption), kMessageButtonOk,
             kNoDefaultButton);
}

intptr_t CSpellDialog::SendSpellMessage(int code, intptr_t data) {
    // A direct call to the virtual handler, so a derived dialog can answer the code and its result
    // is back at once.
    return OnWindowMessage(WM_SPELL_ENGINE, static_cast<WParam>(code), data);
}

// The request's file field is both the name first offered and the answer. It is written only on
// success, so after Cancel or a refusal the caller still has its old value.
intptr_t CSpellDialog::HandleFileRequest(int code, SpellFileRequest* request) {
    if ((code != kSpellOpenFileRequest && code != kSpellSaveFileRequest) || request == nullptr) {
        return 0;
    }
    const bool open = code == kSpellOpenFileRequest;
    // A save always asks before it replaces a file.
    CQelFileDialog dialog(this, open, request->defaultExtension.c_str(), request->file.c_str(),
                          request->flags | OFN_OVERWRITEPROMPT,
                          request->filter.empty() ? nullptr : request->filter.c_str());
    if (!request->title.empty())
        dialog.setWindowTitle(QString::fromStdString(request->title));
    if (!request->initialDir.empty())
        dialog.setDirectory(QString::fromStdString(request->initialDir));
    const QStringList filters = dialog.nameFilters();
    // The filter index counts from 1: 2 picks filters[1]. With 0 or a number past the last filter
    // the dialog keeps its own choice.
    if (request->filterIndex >= 1 && request->filterIndex <= filters.size()) {
        dialog.selectNameFilter(filters[request->filterIndex - 1]);
    }
    if (dialog.DoModal() != IDOK) {
        return 0;
    }
    std::string path = dialog.GetPathName().toStdString();
    // The limit is in UTF-8 bytes and includes a closing zero: with maxFile 260 a path of 259
    // bytes passes and one of 260 is refused. A limit of 0 means none.
    if (path.empty() || (request->maxFile != 0 && path.size() + 1 > request->maxFile)) {
        return 0;  // refused whole, never cut
    }
    request->file = std::move(path);
    return 1;
}

}  // namespace vantrel
