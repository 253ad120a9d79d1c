// A combo box whose list is always shown under its edit field (the
// platform's "simple" combo box): one control, so the dialog finds it by id.
#pragma once

#include <QWidget>

class QLineEdit;
class QListWidget;

namespace vantrel {

class SimpleCombo : public QWidget {
    Q_OBJECT

public:
    explicit SimpleCombo(QWidget* parent = nullptr);
    QLineEdit* Edit() const { return m_edit; }
    QListWidget* List() const { return m_list; }

signals:
    // The user chose an item in the list (CBN_SELCHANGE); its text is then
    // in the edit.
    void selectionChanged();
    // The user typed in the edit (CBN_EDITCHANGE).
    void editChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* m_edit;
    QListWidget* m_list;
};

}  // namespace vantrel
