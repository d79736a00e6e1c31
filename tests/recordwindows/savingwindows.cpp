/*
 * Builds the saving cases, one per window. Seven one-row windows are each described by file,
 * table, field, box and save button, with an opening lambda that stores the row the save must
 * overwrite and returns false when the window cannot be reached. The printing and protocol windows
 * first call storedFirst, which saves "Старо" and checks it was stored, so the test's later save
 * writes over an existing row. Every record window of the step table except ClientContracts
 * follows, wrapped in OnSecondRecord.
 */
#include "recordwindows/savingwindows.h"

std::vector<SavingCase> savingWindows()
{
    std::vector<SavingCase> all = {
        oneRow<TestProgram>("FirmData", {"sets.db", "FirmSettings", "FirmName", "FirmName", "Update", false},
                            [](FiscoraRow& r) {
                                // The single FirmSettings row holds "Старо", so stored() finds
                                // exactly one row and edit_firm opens on it.
                                r.p.sql("sets.db", "INSERT INTO FirmSettings (FirmName) VALUES ('Старо')");
                                return (r.w = r.p.open("edit_firm")) != nullptr;
                            }),
        oneRow<TedoraProgram>("TedoraFirm", {"free.db", "serv", "Ime_Firma", "Ime_Firma", "Update", false},
                              [](OneRowWindow<TedoraProgram>& r) {
                                  // No WHERE clause, so every serv row gets the old firm name
                                  // instead of a row being added.
                                  r.p.sql("free.db", "UPDATE serv SET Ime_Firma = 'Старо'");
                                  return (r.w = r.p.open("Servise")) != nullptr;
                              }),
        // The issue windows store the invoice at the first print; a later print stores over it.
        oneRow<TestProgram>("PlainInvoiceIssue", {"base_kasi.db", "facturi", "ime2", "ime2", "print", false},
                            [](FiscoraRow& r) {
                                if (!r.openFromMain(kContract, "fact_make"))
                                    return false;
                                // The total 10 is typed, focused and confirmed with Enter, as a
                                // user does before printing.
                                setText(r.w, "alll", "10");
                                control<QLineEdit>(r.w, "alll")->setFocus();
                                emit control<QLineEdit>(r.w, "alll")->returnPressed();
                                // Prints with "Старо" in ime2 and checks that facturi now holds
                                // it, so the next print stores over this row.
                                return r.storedFirst(QStringLiteral("Старо"));
                            }),
        oneRow<TestProgram>("VatInvoiceIssue", {"maint.db", "facturi", "firma", "firma1", "print", false},
                            [](FiscoraRow& r) {
                                // Reached through the main window's Factura button, then looked up
                                // among the open windows.
                                if (!r.openFromMain(kContract, "factdds_make", "Factura"))
                                    return false;
                                setText(r.w, "ime1(0)", "Абонаментно обслужване");
                                setText(r.w, "edpr1(0)", "60");
                                return r.storedFirst(QStringLiteral("Старо"));
                            }),
        // The reprogramming protocol's second save rewrites the dossier line its first added.
        oneRow<TestProgram>("Reprogramming", {"sets.db", "dosie", "remont", "remont1", "Update", false},
                            [](FiscoraRow& r) {
                                // The && skips the first save when the protocol window did not
                                // open.
                                return r.openFromMain(kContract, "Progr", "ProgrRun") &&
                                       r.storedFirst(QStringLiteral("Старо"));
                            }),
        // The service protocol's reprint stores over the protocol its print stored.
        oneRow<TestProgram>(
            "ServiceProtocol", {"base_kasi.db", "Serv_Tbl", "zabel", "zabel", "Prints", false},
            [](FiscoraRow& r) {
                return r.openFromMain(kContract, "Serv") && r.storedFirst(QStringLiteral("Старо"));
            }),
        oneRow<TestProgram>("ReportRecordEntry", {"term.db", "tdd_spr", "uprav", "mol1", "Update", true},
                            [](FiscoraRow& r) {
                                if (!r.openFromMain(kContract, "svidMake"))
                                    return false;
                                // Types every box of report record 1 logged on 05.03.2004; this
                                // design confirms, so storedFirst answers the question yes.
                                for (const auto& [box, typed] :
                                     reportBoxTexts(1, QStringLiteral("05.03.2004")))
                                    setText(r.w, box, typed);
                                return r.storedFirst(QStringLiteral("Старо"));
                            }),
    };
    // The client's contracts save through the main window, which is there.
    for (RecordWindowCase& c : allRecordWindows())
        if (std::string_view(c.name) != "ClientContracts")
            all.push_back({c.name, [make = c.make] { return std::make_unique<OnSecondRecord>(make()); }});
    return all;
}
