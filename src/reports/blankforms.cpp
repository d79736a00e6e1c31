/*
 * Prints empty copies of the contract documents and a certificate application naming one
 * technician. Each public function asks the template registry to fill a named template and returns
 * without printing when no page comes back. It then overwrites the contract fields with empty text
 * or a single space, adds the firm's lines where the form has them, and prints through
 * printAndClose, which tells any print error. The constants name the templates, and kMolba comes
 * from the included molba template header.
 */
#include "reports/blankforms.h"

#include "platform/print/templateregistry.h"
#include "platform/ui/messages.h"
#include "register/dogovor.h"
#include "register/fiscorastate.h"
#include "reports/molbatemplate.h"

#include <QStringList>

namespace
{

const QString kIskane = QStringLiteral("Iskane");
const QString kDogovor = QStringLiteral("Dogovor");
// Designed with the dossier and the dismantling protocol; filled by name.
const QString kDosie = QStringLiteral("Dosie");
const QString kProtfp = QStringLiteral("protfp");

// Writes an empty string into each named field, in list order; the callers pass the contract's own
// fields so that those print blank.
void setEmpty(PageModel& page, const QStringList& fields)
{
    for (const QString& f : fields)
        page.setField(f, QString());
}

// Prints the template's page, which closes it; a failure is told.
void printAndClose(FiscoraState& state, const QString& name)
{
    // print() reports failure through its return and may fill `error`; a failure whose text stays
    // empty is not told, and success is silent.
    QString error;
    if (!state.templates().print(name, &error) && !error.isEmpty())
        state.messages().inform(error);
}

} // namespace

void printBlankIskane(FiscoraState& state)
{
    PageModel* page = state.templates().fill(kIskane);
    if (!page)
        return;
    // Model gets one space rather than the empty string its two number fields get.
    page->setField(QStringLiteral("Model"), QStringLiteral(" "));
    setEmpty(*page, {QStringLiteral("Number_EKA"), QStringLiteral("Number_FP")});
    printAndClose(state, kIskane);
}

void printBlankDogovor(FiscoraState& state)
{
    PageModel* page = state.templates().fill(kDogovor);
    if (!page)
        return;
    // The firm's lines are filled from the settings first; the list below then empties the
    // client's and the contract's fields.
    fillDogovorFirmLines(*page, state.firm);
    setEmpty(*page, {QStringLiteral("Number"), QStringLiteral("Data"), QStringLiteral("Data1"),
                     QStringLiteral("Ime_Firma"), QStringLiteral("Adres_Firma"), QStringLiteral("Phone"),
                     QStringLiteral("Model"), QStringLiteral("Number_EKA"), QStringLiteral("Adres_Obekt"),
                     QStringLiteral("Ime_Obekt"), QStringLiteral("End_Data"), QStringLiteral("Variantt")});
    printAndClose(state, kDogovor);
}

void printBlankDosie(FiscoraState& state)
{
    PageModel* page = state.templates().fill(kDosie);
    if (!page)
        return;
    // The seven header fields and the fifteen repair rows: an open dossier
    // preview holds another device's repairs, and a blank page must not
    // carry them.
    setEmpty(*page, page->fieldNames());
    printAndClose(state, kDosie);
}

void printBlankProtfp(FiscoraState& state)
{
    PageModel* page = state.templates().fill(kProtfp);
    if (!page)
        return;
    // Only the device and client fields are emptied; the three start lines below carry the service
    // firm from the settings.
    setEmpty(*page, {QStringLiteral("obekt"),   QStringLiteral("mol1"),    QStringLiteral("mol2"),
                     QStringLiteral("egn"),     QStringLiteral("firma"),   QStringLiteral("dan_nbr"),
                     QStringLiteral("bulst"),   QStringLiteral("model"),   QStringLiteral("proizvod"),
                     QStringLiteral("nmb_eka"), QStringLiteral("nmb_fp"),  QStringLiteral("povreda"),
                     QStringLiteral("data1"),   QStringLiteral("data2"),   QStringLiteral("oborot1"),
                     QStringLiteral("oborot2"), QStringLiteral("oborota"), QStringLiteral("oborotb"),
                     QStringLiteral("oborotc")});
    const FirmSettings& firm = state.firm;
    page->setField(QStringLiteral("start2"),
                   QStringLiteral("Сервизна Фирма : ") + firm.FirmNameDoc + QStringLiteral(", ") + firm.ServiceAddress);
    page->setField(QStringLiteral("start3"), firm.Technician1 + QStringLiteral(" , тел.: ") + firm.TechnicianPhone);
    // Pads with 25 spaces after the item number, so the line reads "2.", then 25 spaces, then the
    // representative text, then FirmTown.
    page->setField(QStringLiteral("start4"), QStringLiteral("2.") + QString(25, u' ') +
                                                 QStringLiteral("представител на Сервизна фирма гр. ") + firm.FirmTown);
    printAndClose(state, kProtfp);
}

void printMolba(FiscoraState& state, const QString& technician)
{
    PageModel* page = state.templates().fill(kMolba);
    if (!page)
        return;
    const FirmSettings& firm = state.firm;
    page->setField(QStringLiteral("start2"), firm.FirmNameDoc + QStringLiteral(",") + firm.ServiceAddress);
    page->setField(QStringLiteral("start3"), QStringLiteral("Дан.№ ") + firm.FirmTaxNo +
                                                 QStringLiteral(" , тел.: ") + firm.ServicePhone);
    page->setField(QStringLiteral("Tehnik"), technician);
    // The six contract fields get one space each; the names are plain ASCII, so fromLatin1
    // converts them unchanged.
    for (const char* f : {"Model", "Number_EKA", "Number_FP", "Number", "Data", "End_Data"})
        page->setField(QString::fromLatin1(f), QStringLiteral(" "));
    printAndClose(state, kMolba);
}
