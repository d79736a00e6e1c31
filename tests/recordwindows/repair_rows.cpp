#include "recordwindows/recordwindows.h"
#include "support/harness.h"

namespace
{

// The electronic dossier of contract "Фирма": lines "Ред 1" .. "Ред 4" in the
// start-hour box (the dates a save rewrites), the save's box "remont1".
class DossierLines : public RecordWindowOf<TestProgram>
{
public:
    DossierLines() : RecordWindowOf(QStringLiteral("sets.db")) {}

    bool openOnSecond() override
    {
        const int contract = addContract(p_, QStringLiteral("Ime_Firma = 'Фирма'"));
        for (int i = 1; i <= 4; ++i)
            p_.sql(file_, QStringLiteral("INSERT INTO dosie (datain, hourin, remont, dataend, hourend, dataout,"
                                         " hourout, dognmbr) VALUES ('01.01.2026 г.', 'Ред %1', 'Старо %1',"
                                         " ' ', ' ', ' ', ' ', '%2')")
                              .arg(i)
                              .arg(contract));
        if (!p_.open("Servise"))
            return false;
        w_ = p_.open("Dosie_look");
        if (!w_)
            return false;
        // The dossier opens on its last line; the second row is line 2.
        click(w_, "Label1(2)");
        return true;
    }
    int shown() override { return text(w_, "hourin1").remove(QStringLiteral("Ред ")).toInt(); }
    std::vector<Step> steps() override
    {
        std::vector<Step> all;
        // A click on a row jumps to its line.
        for (const char* button : {"Next", "Prev", "First", "Last", "Label2(3)"})
            all.push_back({QString::fromLatin1(button), [this, button] { click(w_, button); }});
        return all;
    }
    void save(const QString& text) override
    {
        setText(w_, "remont1", text);
        click(w_, "Update");
    }
    std::optional<QString> stored(int record) override
    {
        return storedText("dosie", "remont", "hourin", QStringLiteral("Ред %1").arg(record));
    }
};

// The service protocols 1 .. 4 of the main window's device, each with its
// dossier line (the save's box "remont1"); the protocol number tells them apart.
class ServiceProtocols : public RecordWindowOf<TestProgram>
{
public:
    ServiceProtocols() : RecordWindowOf(QStringLiteral("base_kasi.db")) {}

    bool openOnSecond() override
    {
        const int contract = addContract(p_, QStringLiteral("Ime_Firma = 'Фирма', Number_FP = 'FP1'"));
        for (int i = 1; i <= 4; ++i) {
            p_.sql(file_, QStringLiteral("INSERT INTO Serv_Tbl (nbr, date, time, nbr_fp) VALUES (%1, '05.03.2004',"
                                         " '09:30', 'FP1')")
                              .arg(i));
            p_.sql(kSets, QStringLiteral("INSERT INTO dosie (remont, dognmbr, servnmbr) VALUES ('Старо %1', '%2',"
                                         " '%1')")
                              .arg(i)
                              .arg(contract));
        }
        if (!p_.open("Servise"))
            return false;
        w_ = p_.open("Serv_look");
        if (!w_)
            return false;
        // The browser opens on the device's first protocol.
        click(w_, "Next");
        return true;
    }
    int shown() override { return text(w_, "nbr").section(QStringLiteral("  /  "), 0, 0).toInt(); }
    std::vector<Step> steps() override
    {
        std::vector<Step> all;
        for (const char* button : {"Next", "Prev", "First", "Last"})
            all.push_back({QString::fromLatin1(button), [this, button] { click(w_, button); }});
        return all;
    }
    void save(const QString& text) override
    {
        setText(w_, "remont1", text);
        click(w_, "Update");
    }
    // The dossier line is stored in sets.db, not in the protocols' file.
    std::optional<QString> stored(int record) override
    {
        const auto rows =
            p_.sql(kSets, QStringLiteral("SELECT remont FROM dosie WHERE servnmbr = '%1'").arg(record));
        if (rows.size() != 1)
            return rows.isEmpty() ? std::nullopt : std::optional<QString>(QStringLiteral("<два реда>"));
        return rows.value(0).value(0).toString();
    }

private:
    const QString kSets = QStringLiteral("sets.db");
};

} // namespace

std::vector<RecordWindowCase> repairWindows()
{
    return {
        {"DossierLines", [] { return std::make_unique<DossierLines>(); }},
        {"ServiceProtocols", [] { return std::make_unique<ServiceProtocols>(); }},
    };
}
