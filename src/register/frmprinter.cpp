/*
 * Lets the user choose the printer this workstation prints to. The constructor builds a list and
 * two buttons. Form_Load fills the list from the kept choice and the print system's queue names.
 * Update_Click writes the current item's printer back through PrinterChoice. Each item keeps the
 * name to save under Qt::UserRole, which is empty for the system default. The shown text can
 * therefore carry notes that are never saved. A double-click on an item saves it the same way the
 * save button does.
 */
#include "register/frmprinter.h"

#include "platform/print/printerchoice.h"
#include "platform/print/printqueue.h"
#include "platform/ui/messages.h"
#include "platform/ui/palette.h"
#include "platform/ui/picturebutton.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowsetup.h"
#include "register/fiscorastate.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

frmPrinter::frmPrinter(FiscoraState& state)
    : WorkingWindow(state.windows(), QStringLiteral("frmPrinter")), state_(state)
{
    setUpFixedWindow(this, QStringLiteral("Избор на принтер"), 5400, 4080, kFiscoraWindow);

    auto* label = new QLabel(QStringLiteral("Документите от това работно място се печатат на:"), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setFont(windowFont(QStringLiteral("Arial"), 9.75, true));
    label->setGeometry(twipsRect(120, 120, 5160, 300));

    Printers = new QListWidget(this);
    Printers->setObjectName(QStringLiteral("Printers"));
    Printers->setFont(windowFont(QStringLiteral("Arial"), 9.75, false));
    Printers->setStyleSheet(boxStyleSheet(QStringLiteral("QListWidget")));
    Printers->setGeometry(twipsRect(120, 480, 5160, 2700));
    // A queue's name is shown whole, on as many lines as it takes, never cut
    // short or left beyond the list's edge.
    Printers->setWordWrap(true);
    Printers->setTextElideMode(Qt::ElideNone);
    Printers->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The double-click goes to the same slot as the save button, so it saves and closes in one
    // step.
    connect(Printers, &QListWidget::itemDoubleClicked, this, &frmPrinter::Update_Click);

    auto* update =
        pictureButton(this, QStringLiteral("Update"), QStringLiteral(":/register/icons/save.svg"),
                      QStringLiteral("Запис на избрания принтер"), twipsRect(3840, 3300, 660, 600));
    connect(update, &QPushButton::clicked, this, &frmPrinter::Update_Click);
    auto* exits = pictureButton(this, QStringLiteral("Exits"), QStringLiteral(":/register/icons/exit.svg"),
                                QStringLiteral("Изход"), twipsRect(4620, 3300, 660, 600));
    connect(exits, &QPushButton::clicked, this, &frmPrinter::Exits_Click);
    centreOnScreen(this);
}

QString frmPrinter::defaultEntry()
{
    return QStringLiteral("Принтерът по подразбиране на системата");
}

bool frmPrinter::Form_Load()
{
    QString chosen, error;
    // If the kept choice cannot be read, the load fails and the error is shown, because the
    // current entry could not be marked.
    if (!PrinterChoice::read(state_.folder(), &chosen, &error)) {
        state_.messages().inform(error);
        return false;
    }
    QStringList names;
    QString defaultName;
    // Without the print system's list the window still offers the default
    // printer and the choice kept, so a choice can be undone.
    if (!systemPrinterNames(&names, &defaultName, &error))
        state_.messages().inform(error);

    auto add = [this](const QString& text, const QString& printer) {
        auto* item = new QListWidgetItem(text, Printers);
        item->setData(Qt::UserRole, printer);
        item->setToolTip(text);
        return item;
    };
    // The default entry always comes first and stores an empty printer name. Its text adds the
    // system default's name when one is known, as in defaultEntry() + " (Office)".
    QListWidgetItem* current = add(
        defaultName.isEmpty() ? defaultEntry() : defaultEntry() + QStringLiteral(" (%1)").arg(defaultName),
        {});
    for (const QString& name : names) {
        QListWidgetItem* item = add(name, name);
        // A kept choice that matches a listed queue becomes the current item. With no match, the
        // default entry stays current.
        if (name == chosen)
            current = item;
    }
    // A kept queue the print system no longer lists is added last with a note. It is selected, so
    // the user sees it and can replace it.
    if (!chosen.isEmpty() && !names.contains(chosen))
        current = add(chosen + QStringLiteral(" (вече не е в системата)"), chosen);
    Printers->setCurrentItem(current);
    return true;
}

void frmPrinter::Update_Click()
{
    const QListWidgetItem* item = Printers->currentItem();
    // With nothing selected, the click does nothing and the window stays open.
    if (!item)
        return;
    QString error;
    // The saved value is the item's UserRole name, not its text. The default entry therefore saves
    // an empty name, and the notes in parentheses are never stored.
    if (!PrinterChoice::write(state_.folder(), item->data(Qt::UserRole).toString(), &error)) {
        state_.messages().inform(error);
        return;
    }
    // The window closes only after a successful write. On failure it stays open and shows the
    // error.
    close();
}

void frmPrinter::Exits_Click()
{
    close();
}
