// The print dialog in the program's theme: Qt's own print dialog without
// selection and page-range choices, its Print, Cancel and printer Properties
// buttons drawn by theme bitmaps, the theme's background and caption band.
// The random pool's seed is saved while the dialog is up and mixed back in
// when it goes.
#pragma once

#include <QPointer>
#include <QPrintDialog>

class QPushButton;

namespace vantrel {

class QelBitmapButton;

class CQelPrintDialog : public QPrintDialog {
    Q_OBJECT

public:
    CQelPrintDialog(QPrinter* printer, QWidget* parent);
    ~CQelPrintDialog() override;

    // IDOK to print, IDCANCEL; a queued modal answer is taken without
    // showing the dialog.
    int DoModal();

    // The themed buttons standing for Qt's own: OK (1), Cancel (2) and the
    // printer properties (1025); null before the dialog is first shown.
    QelBitmapButton* ThemedButton(int id) const;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnInitDialog();
    QelBitmapButton* Dress(QPushButton* original, int id, const uint32_t (&faces)[4]);

    bool m_initialised = false;
    bool m_captionActive = false;
    struct Pair {
        QPointer<QPushButton> original;
        QPointer<QelBitmapButton> themed;
        int id;
    };
    std::vector<Pair> m_buttons;
};

}  // namespace vantrel
