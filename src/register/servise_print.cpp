// Printing the contract, the notification and the dossier cover of the
// contract shown, taken from the window's controls as they stand.
#include "register/servise.h"

#include "common/procedures.h"
#include "platform/print/templateregistry.h"
#include "platform/ui/messages.h"
#include "register/dogovor.h"
#include "register/fiscorastate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace
{

// Registry names of the three templates; each print below fills the template of that name and
// prints it.
const QString kDogovor = QStringLiteral("Dogovor");
const QString kIskane = QStringLiteral("Iskane");
// Designed with the device dossier; filled here by name only.
const QString kDosie = QStringLiteral("Dosie");

// Prints the open template, which closes it, and tells the user of a failure.
void printAndClose(FiscoraState& state, const QString& name)
{
    // A failed print with no error text shows no message.
    QString error;
    if (!state.templates().print(name, &error) && !error.isEmpty())
        state.messages().inform(error);
}

} // namespace

// Each print button is looked up by its object name and tied to its handler.
void Servise::connectPrinting()
{
    connect(findChild<QPushButton*>(QStringLiteral("Print_Dogovor")), &QPushButton::clicked, this,
            &Servise::Print_Dogovor_Click);
    connect(findChild<QPushButton*>(QStringLiteral("Iskane1")), &QPushButton::clicked, this,
            &Servise::Iskane1_Click);
    connect(findChild<QPushButton*>(QStringLiteral("Print_Dosie")), &QPushButton::clicked, this,
            &Servise::Print_Dosie_Click);
}

void Servise::Print_Dogovor_Click()
{
    TemplateRegistry& templates = state_.templates();
    // The contract is never previewed: each print starts from the design, so a
    // field this print leaves alone prints empty.
    templates.close(kDogovor);
    // Without a page nothing is filled or printed.
    PageModel* page = templates.fill(kDogovor);
    if (!page)
        return;

    fillDogovorFirmLines(*page, state_.firm);
    page->setField(QStringLiteral("Number"), Number->text());

    // A blank date leaves Data and Data1 as the design has them, since the template was closed
    // just before the fill.
    if (!isBlankText(data->text())) {
        QString date;
        // A nonzero result means the date could not be formatted. The half-filled contract is
        // closed unprinted, so the next print starts again from the design.
        if (FormatDocDate(state_.messages(), data->text(), date) != 0) {
            templates.close(kDogovor);
            return;
        }
        // The one formatted date fills both date fields of the contract.
        page->setField(QStringLiteral("Data"), date);
        page->setField(QStringLiteral("Data1"), date);
    }

    page->setField(QStringLiteral("Ime_Firma"), Ime_Firma->text());
    page->setField(QStringLiteral("Adres_Firma"), Adres_Firma->text());
    // The phone prints only while phyn is ticked; otherwise the Phone field keeps its design
    // value.
    if (phyn->isChecked())
        page->setField(QStringLiteral("Phone"), phone->text());
    page->setField(QStringLiteral("Model"), model->currentText());
    page->setField(QStringLiteral("Number_EKA"), Number_EKA->text());
    page->setField(QStringLiteral("Adres_Obekt"), Adres_Obekt->text());
    page->setField(QStringLiteral("Ime_Obekt"), Ime_Obekt->text());
    // Unlike Data, the end date goes onto the page as typed, without FormatDocDate.
    page->setField(QStringLiteral("End_Data"), end_data->text());
    page->setField(QStringLiteral("Variantt"), Variantt->currentText());

    printAndClose(state_, kDogovor);
}

void Servise::Iskane1_Click()
{
    TemplateRegistry& templates = state_.templates();
    templates.close(kIskane); // never previewed: each print starts from the design
    // As with the contract, a missing page ends the print with nothing filled.
    PageModel* page = templates.fill(kIskane);
    if (!page)
        return;

    page->setField(QStringLiteral("Model"), model->currentText());
    page->setField(QStringLiteral("Number_EKA"), Number_EKA->text());
    page->setField(QStringLiteral("Number_FP"), Number_FP->text());
    page->setField(QStringLiteral("Label1"), mol->text());
    page->setField(QStringLiteral("Label4"), Ime_Firma->text());
    page->setField(QStringLiteral("Label12"), Dan_Number->text());
    page->setField(QStringLiteral("Label19"), bulst->text());
    page->setField(QStringLiteral("Label37"), Ime_Obekt->text());
    if (phyn->isChecked())
        page->setField(QStringLiteral("Label35"), phone->text());

    // The firm's address is handed to SplitAtComma in street. Whatever street and town hold
    // afterwards fills Label20 and Label22.
    QString street = Adres_Firma->text();
    QString town;
    SplitAtComma(street, town);
    page->setField(QStringLiteral("Label20"), street);
    page->setField(QStringLiteral("Label22"), town);

    page->setField(QStringLiteral("Label41"), Dan_sl->currentText());

    // The object's address goes through the same split, with street and town reused, for Label42
    // and Label40.
    street = Adres_Obekt->text();
    SplitAtComma(street, town);
    page->setField(QStringLiteral("Label42"), street);
    page->setField(QStringLiteral("Label40"), town);

    printAndClose(state_, kIskane);
}

void Servise::Print_Dosie_Click()
{
    TemplateRegistry& templates = state_.templates();
    // An open dossier preview keeps its repair rows: they print under this head.
    PageModel* page = templates.fill(kDosie);
    if (!page)
        return;

    page->setField(QStringLiteral("Model"), model->currentText());
    page->setField(QStringLiteral("Dan_sl"), Dan_sl->currentText());
    page->setField(QStringLiteral("Number_EKA"), Number_EKA->text());
    page->setField(QStringLiteral("Number_FP"), Number_FP->text());
    page->setField(QStringLiteral("Ime_Firma"), Ime_Firma->text());
    page->setField(QStringLiteral("Ime_Obekt"), Ime_Obekt->text());
    // Data_Fisk is set to a space first, so a date left by an earlier fill is replaced even when
    // the window's fiscal date is blank.
    page->setField(QStringLiteral("Data_Fisk"), QStringLiteral(" "));

    if (!isBlankText(Data_Fisk->text())) {
        QString date;
        // A fiscal date that cannot be formatted closes the dossier unprinted; closing it also
        // ends an open preview.
        if (FormatDocDate(state_.messages(), Data_Fisk->text(), date) != 0) {
            templates.close(kDosie);
            return;
        }
        page->setField(QStringLiteral("Data_Fisk"), date);
    }

    printAndClose(state_, kDosie);
}
