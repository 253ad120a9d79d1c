/*
 * Stacks an edit field over a list and turns their Qt signals into two of its own. A click or a
 * key move in the list copies the item's text to the edit and then reports the choice. Typing is
 * told apart by textEdited, which setText does not raise.
 */
#include "foundation/ui/spelling/SimpleCombo.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>

namespace vantrel {

SimpleCombo::SimpleCombo(QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_list(new QListWidget(this)) {
    setFocusProxy(m_edit);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        m_edit->setText(item->text());
        emit selectionChanged();
    });
    // The keys move the choice; a click reports it once, on release.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        // Clearing the list gives row -1, and a row set by code while the list lacks focus is not
        // the user's choice.
        if (row >= 0 && m_list->hasFocus() && QApplication::mouseButtons() == Qt::NoButton) {
            m_edit->setText(m_list->item(row)->text());
            emit selectionChanged();
        }
    });
    connect(m_edit, &QLineEdit::textEdited, this, [this] { emit editChanged(); });
}

void SimpleCombo::resizeEvent(QResizeEvent*) {
    const int editHeight = m_edit->sizeHint().height();
    m_edit->setGeometry(0, 0, width(), editHeight);
    m_list->setGeometry(0, editHeight + 1, width(), std::max(0, height() - editHeight - 1));
}

}  // namespace vantrel
