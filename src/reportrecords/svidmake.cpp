/*
 * Provides the entry window for a new report record. On loading it clears its line edits and fills
 * them from the source window, the models list in list.db, the directorate's address and the
 * firm's own settings. Update stores them as one record through SaveReportRecord. RecordAdded and
 * shownStamp_ carry that record's key and stamp across later saves, and RecordAdded is reset on
 * each load. checker opens the browser for the source's current contract. expired_, set when the
 * source is "Expir", selects the last reason, Option3 and svidLook2.
 */
#include "reportrecords/svidmake.h"

#include "common/dbfailure.h"
#include "common/procedures.h"
#include "common/recordstep.h"
#include "platform/db/database.h"
#include "platform/ui/clock.h"
#include "platform/ui/messages.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "platform/ui/windowsetup.h"
#include "register/fiscorastate.h"
#include "reportrecords/reportrecord.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace
{

// An Expir opening preselects the last entry, index 3; other openings start with no reason chosen.
const QStringList kReasons = {QStringLiteral("1 - Кражба на ФУ"), QStringLiteral("2 - Загубване на ФУ"),
                              QStringLiteral("3 - Унищожаване на ФУ"), QStringLiteral("0 - Друга")};

} // namespace

svidMake::svidMake(FiscoraState& state, const QString& designName, const QString& sourceName)
    : ReportForm(state, designName, QStringLiteral("Попълване и записване на справка за ТДД"), 7560),
      sourceName_(sourceName), expired_(sourceName == QLatin1String("Expir"))
{
    buildControls();
}

void svidMake::buildControls()
{
    // The technician is picked from a list here; expired_ is also passed to the rows.
    buildRows(Technician::Picked, expired_);
    caption(QStringLiteral("Причина за прекратяване :"), twipsRect(120, rowTop(14), 2640, kBoxHeight));
    s_reason = new QComboBox(this); // chosen only, never typed
    placeBox(s_reason, QStringLiteral("s_reason"), twipsRect(2800, rowTop(14), 3000, kBoxHeight));

    buildEvents(6200, 6300);

    // The buttons along the bottom, left of the event options.
    const int buttonsTop = 6420;
    buildCertificateButtons(buttonsTop);
    auto* checker =
        button("checker", QStringLiteral(":/register/icons/book.svg"),
               QStringLiteral("Преглед на предишни справки за текущия Договор"), 2400, buttonsTop);
    auto* update = button("Update", QStringLiteral(":/register/icons/save.svg"),
                          QStringLiteral("Запис на Справка за ТДД"), 3200, buttonsTop);
    auto* exits = button("Exits", QStringLiteral(":/register/icons/exit.svg"), QStringLiteral("Изход"), 4000,
                         buttonsTop);

    connect(checker, &QPushButton::clicked, this, &svidMake::checker_Click);
    connect(update, &QPushButton::clicked, this, &svidMake::Update_Click);
    connect(exits, &QPushButton::clicked, this, &svidMake::Exits_Click);
}

bool svidMake::Form_Load()
{
    // Zero makes the first Update of this opening append a new record.
    RecordAdded = 0;
    // Only direct-child line edits are cleared; the two combo boxes are reset in fillFromSource.
    for (QLineEdit* box : findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
        box->clear();
    // A list that could not be read would leave boxes a save stores empty:
    // the window does not open.
    if (!fillFromSource())
        return false;
    // No record set is open in this window, so nullptr is passed.
    return checkWrittenFields(nullptr);
}

QString svidMake::sourceText(const QString& name) const
{
    return controlText(state_.windows().find(sourceName_), name);
}

bool svidMake::sourceChecked(const QString& name) const
{
    WorkingWindow* source = state_.windows().find(sourceName_);
    // A missing source window or checkbox counts as unchecked.
    auto* box = source ? source->findChild<QCheckBox*>(name) : nullptr;
    return box && box->isChecked();
}

bool svidMake::fillFromSource()
{
    Messages& messages = state_.messages();
    dog_nmb->setText(sourceText(QStringLiteral("Number")));
    data_start->setText(sourceText(QStringLiteral("data")));
    data_end->setText(sourceText(QStringLiteral("end_data")));
    obekt->setText(sourceText(QStringLiteral("Ime_Obekt")));
    firma->setText(sourceText(QStringLiteral("Ime_Firma")));

    // A number longer than a tax number is a personal number (ЕГН).
    const QString taxNumber = sourceText(QStringLiteral("Dan_Number")).trimmed();
    // E.g. a 12-character value puts its last 10 characters into egene and leaves dan_nmb empty,
    // as Form_Load cleared it.
    if (taxNumber.size() > 10)
        egene->setText(taxNumber.right(10));
    else
        dan_nmb->setText(taxNumber);
    // БУЛСТАТ is cut to its last 9 characters.
    bulst->setText(sourceText(QStringLiteral("bulst")).trimmed().right(9));

    // The model's approval certificate from the models list, the name taken
    // as a value, so a quote in it is just a character.
    const QString modelName = sourceText(QStringLiteral("model"));
    model->setText(modelName);
    {
        QString error;
        const auto models =
            Database::openTable(state_.folder(), QStringLiteral("list.db"), QStringLiteral("models"), &error);
        if (!models) {
            messages.inform(error);
            return false;
        }
        // A failed find is reported and ends the fill.
        if (!models->findFirst(field(QStringLiteral("model")).equals(modelName)))
            return showFailure(messages, *models);
        // A model missing from the list leaves sv_nmb and sv_data empty.
        if (!models->noMatch()) {
            const QString number = models->value(QStringLiteral("svid_nmb")).toString().trimmed();
            const QString date = models->value(QStringLiteral("svid_data")).toString().trimmed();
            // Both reads are checked before either box is set, so a failed read changes neither
            // box.
            if (!models->readsOk())
                return showFailure(messages, *models);
            sv_nmb->setText(number);
            sv_data->setText(date);
        }
    }

    nmb_eka->setText(sourceText(QStringLiteral("Number_EKA")));
    nmb_fp->setText(sourceText(QStringLiteral("Number_FP")));

    // Used for the firm's, the object's and the service's addresses.
    auto split = [](const QString& address, QLineEdit* townBox, QLineEdit* streetBox) {
        QString street = address;
        QString town;
        SplitAtComma(street, town);
        townBox->setText(town);
        streetBox->setText(street);
    };
    split(sourceText(QStringLiteral("Adres_Firma")), f_town, f_addres);
    mol1->setText(sourceText(QStringLiteral("mol")));
    split(sourceText(QStringLiteral("Adres_Obekt")), ob_town, ob_adres);
    // The object phone is copied only when the source's phyn box is ticked; otherwise ob_phone
    // stays cleared.
    if (sourceChecked(QStringLiteral("phyn")))
        ob_phone->setText(sourceText(QStringLiteral("phone")));

    const QString directorate = sourceText(QStringLiteral("Dan_sl"));
    f_tdd->setText(directorate);
    QString address;
    QString error;
    // A failed directorate-address lookup is reported and keeps the window closed.
    if (!TddAddressOf(state_.folder(), directorate, address, &error)) {
        messages.inform(error);
        return false;
    }
    tdd_adres->setText(address);

    s_name->setText(state_.firm.FirmNameDoc);
    s_phone->setText(state_.firm.ServicePhone);
    split(state_.firm.ServiceAddress, s_town, s_adres);

    // An empty technician list leaves an empty pick list with an empty text.
    auto* technicians = static_cast<QComboBox*>(s_tehn); // built as a pick list
    technicians->clear();
    // The first name is shown as the text; the list holds at most TechnicianCount names.
    technicians->setEditText(state_.TechnicianNames.value(0));
    technicians->addItems(state_.TechnicianNames.mid(0, state_.TechnicianCount));

    s_reason->clear();
    s_reason->addItems(kReasons);
    // For an expired contract this is index 3, "0 - Друга"; otherwise -1, no reason.
    s_reason->setCurrentIndex(expired_ ? kReasons.size() - 1 : -1);

    s_data->setText(state_.clock().shortDate());
    (expired_ ? Option3 : Option1)->setChecked(true);
    return true;
}

void svidMake::Update_Click()
{
    // Taken before readyToStore, so these texts can be put back if the save fails.
    const BoxTexts typed = boxTexts();
    if (!readyToStore())
        return;
    bool shownAgain = false;
    const bool stored =
        SaveReportRecord(state_, this, RecordAdded, shownStamp_, [&](const Recordset& records) {
            ShownRow row;
            if (!readStoredRecord(records, row)) {
                showFailure(state_.messages(), records);
                return;
            }
            drawStoredRecord(&row);
            shownAgain = true;
        });
    // When nothing was stored and nothing redrawn, the boxes get back what the user typed instead
    // of the padded values.
    if (!stored && !shownAgain)
        restoreBoxTexts(typed);
}

void svidMake::checker_Click()
{
    QString error;
    std::unique_ptr<Recordset> records =
        Database::openTable(state_.folder(), QStringLiteral("term.db"), QStringLiteral("tdd_spr"), &error);
    if (!records) {
        state_.messages().inform(error);
        return;
    }
    // The contract the source window shows now, not the one this window was filled from.
    const QString number = sourceText(QStringLiteral("Number")).trimmed();
    // With a blank source contract, nothing happens.
    if (number.isEmpty())
        return;
    if (!records->findFirst(field(QStringLiteral("nmb_dog")).equals(number))) {
        showFailure(state_.messages(), *records);
        return;
    }
    const bool found = !records->noMatch();
    // This window's handle on tdd_spr is released before the browser opens its own.
    records.reset();
    // When the contract has no records, the browser is not opened and this window stays.
    if (!found)
        return;
    // The browser may refuse to open (its record was deleted meanwhile): then stay.
    if (state_.windows().openOrRaise(expired_ ? QStringLiteral("svidLook2") : QStringLiteral("svidLook")))
        close();
}
