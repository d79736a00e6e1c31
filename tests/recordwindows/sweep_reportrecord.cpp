// The sweep's actions of the report records of the main window's contract:
// the entry window and the browser of the contract's stored records.
#include "recordwindows/sweep.h"

#include "common/programstate.h"
#include "platform/ui/windowregistry.h"

namespace
{

const QString kTerm = QStringLiteral("term.db");
const QString kAsked = QStringLiteral("Данните ще бъдат записани. Сигурни ли сте?");

// The lists the entry window reads, and the main window on contract 1 with
// every box a report record needs.
bool contractShown(FiscoraScene& s)
{
    s.p.sql("list.db", "INSERT INTO models (model, svid_nmb, svid_data) VALUES ('Модел 1', '123456',"
                       " '01.01.2004')");
    s.p.sql("dann.db", "INSERT INTO models (model, svid_nmb) VALUES ('ТДД Средец', 'ул. Данъчна 1')");
    s.p.sql("dann.db", "INSERT INTO serv (serv) VALUES ('Петър Петров')");
    if (!LoadTechnicians(s.p.state()))
        return false;
    addContract(s.p, QStringLiteral("Ime_Firma = 'Фирма 1', Dan_Number = '1234567890', bulst = '121212121', "
                                    "Data = '05.03.2004', End_Data = '04.03.2030', Model = 'Модел 1', "
                                    "Number_EKA = 'AB123456', Number_FP = '12345678', Ime_Obekt = 'Магазин', "
                                    "Adres_Obekt = 'София, ул. Лале 2', Adres_Firma = 'София, ул. Роза 1', "
                                    "mol = 'Старо', Dan_Sl = 'ТДД Средец'"),
                1);
    if (!s.p.open("Servise"))
        return false;
    // After the main window, which loads the firm's stored settings.
    s.p.state().firm.FirmNameDoc = QStringLiteral("Сервиз ООД");
    s.p.state().firm.ServiceAddress = QStringLiteral("Варна, ул. Море 3");
    return true;
}

QWidget* openEntry(FiscoraScene& s)
{
    click(s.find("Servise"), "TDD");
    settle();
    return s.find("svidMake");
}

// The entry window of the contract with the manager retyped.
bool entryTyped(FiscoraScene& s)
{
    if (!contractShown(s) || !(s.w = openEntry(s)))
        return false;
    setText(s.w, "mol1", "Ново");
    return true;
}

// The contract's records 1 to `count`, told apart by the firm: copies of
// the record the entry window stores (stored once in the process, then
// copied by its fields, which keeps each fresh run short).
bool recordsStored(FiscoraScene& s, int count)
{
    static QString names;
    static QStringList values;
    if (!entryTyped(s))
        return false;
    if (values.isEmpty()) {
        clickWithAnswers(s, "Update");
        if (s.p.messages().shown() != QStringList{kAsked})
            return false;
        names = s.p.sql(kTerm, description(s.p.engine()).fieldListSql(kTerm, "tdd_spr", "tdd_id"))
                    .value(0)
                    .value(0)
                    .toString();
        for (const QVariant& v : s.p.sql(kTerm, QStringLiteral("SELECT %1 FROM tdd_spr").arg(names)).value(0))
            values << (v.isNull() ? QStringLiteral("NULL") : quoted(v.toString()));
        s.p.sql(kTerm, "DELETE FROM tdd_spr");
    }
    s.w->close();
    settle();
    s.p.messages().clear();
    for (int i = 1; i <= count; ++i) {
        s.p.sql(kTerm, QStringLiteral("INSERT INTO tdd_spr (tdd_id, %1) VALUES (%2, %3)")
                           .arg(names)
                           .arg(i)
                           .arg(values.join(QLatin1Char(','))));
        s.p.sql(kTerm, QStringLiteral("UPDATE tdd_spr SET name_f = replace(name_f, 'Фирма 1', 'Фирма %1'),"
                                      " uprav = replace(uprav, 'Ново', 'Ст %1') WHERE tdd_id = %1")
                           .arg(i));
    }
    return s.p.sql(kTerm, "SELECT tdd_id FROM tdd_spr").size() == count;
}

// The browser of the contract's five records on the third, its manager
// retyped: a step that went wrong would show itself on the next one.
bool browserOnThird(FiscoraScene& s)
{
    if (!recordsStored(s, 5))
        return false;
    QWidget* entry = openEntry(s);
    if (!entry)
        return false;
    click(entry, "checker");
    settle();
    s.w = s.find("svidLook");
    if (!s.w)
        return false;
    click(s.w, "Prev");
    click(s.w, "Prev");
    settle();
    setText(s.w, "mol1", "Ново 3");
    return text(s.w, "firma").trimmed() == QStringLiteral("Фирма 3");
}

FiscoraScene::Act clicks(const char* button, int answers = 0)
{
    return [button, answers](FiscoraScene& s) { clickWithAnswers(s, button, answers); };
}

} // namespace

std::vector<SweepAction> reportRecordActions()
{
    return {
        fiscoraAction("ReportEntry_Open", contractShown, [](FiscoraScene& s) { s.w = openEntry(s); }),
        fiscoraAction("ReportEntry_Save", entryTyped, clicks("Update", 1)),
        fiscoraAction(
            "ReportEntry_SaveAgain",
            [](FiscoraScene& s) {
                if (!entryTyped(s))
                    return false;
                clickWithAnswers(s, "Update");
                setText(s.w, "mol1", "Още по-ново");
                return s.p.messages().shown() == QStringList{kAsked};
            },
            clicks("Update", 1)),
        fiscoraAction(
            "ReportEntry_Records",
            [](FiscoraScene& s) { return recordsStored(s, 1) && (s.w = openEntry(s)) != nullptr; },
            clicks("checker")),

        fiscoraAction("ContractReportRecords_Next", browserOnThird, clicks("Next")),
        fiscoraAction("ContractReportRecords_Prev", browserOnThird, clicks("Prev")),
        fiscoraAction("ContractReportRecords_First", browserOnThird, clicks("First")),
        fiscoraAction("ContractReportRecords_Last", browserOnThird, clicks("Last")),
        fiscoraAction("ContractReportRecords_Save", browserOnThird, clicks("Update", 1)),
        fiscoraAction("ContractReportRecords_Delete", browserOnThird, clicks("deleter", 1)),
    };
}
