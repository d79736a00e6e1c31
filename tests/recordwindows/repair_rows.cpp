#include "recordwindows/recordwindows.h"
#include "support/harness.h"

namespace
{

const QString kSets = QStringLiteral("sets.db");

// A window of the main window's contract "Фирма" whose save stores the box
// "remont1" into a dossier line; its steps are buttons.
class RepairWindow : public RecordWindowOf<TestProgram>
{
public:
    RepairWindow(QString file, QStringList buttons)
        : RecordWindowOf(std::move(file)), buttons_(std::move(buttons))
    {
    }

    std::vector<Step> steps() override
    {
        std::vector<Step> all;
        for (const QString& button : buttons_)
            all.push_back({button, [this, button] { click(w_, button); }});
        return all;
    }
    void save(const QString& text) override
    {
        setText(w_, "remont1", text);
        click(w_, "Update");
    }

protected:
    // Adds the contract with `assignments` besides its name; its number.
    int addOwnContract(const QString& assignments = {})
    {
        return addContract(p_, QStringLiteral("Ime_Firma = 'Фирма'") + assignments);
    }
    // Opens the main window, then `name`, and clicks `button` to show record 2.
    bool openOn(const char* name, const char* button)
    {
        if (!p_.open("Servise"))
            return false;
        w_ = p_.open(QString::fromLatin1(name));
        if (!w_)
            return false;
        click(w_, button);
        return true;
    }

private:
    QStringList buttons_;
};

// The electronic dossier: lines "Ред 1" .. "Ред 4" in the start-hour box
// (the dates a save rewrites). A click on a row jumps to its line.
class DossierLines : public RepairWindow
{
public:
    DossierLines() : RepairWindow(kSets, {"Next", "Prev", "First", "Last", "Label2(3)"}) {}

    bool openOnSecond() override
    {
        const int contract = addOwnContract();
        for (int i = 1; i <= 4; ++i)
            p_.sql(file_,
                   QStringLiteral("INSERT INTO dosie (datain, hourin, remont, dataend, hourend, dataout,"
                                  " hourout, dognmbr) VALUES ('01.01.2026 г.', 'Ред %1', 'Старо %1',"
                                  " ' ', ' ', ' ', ' ', '%2')")
                       .arg(i)
                       .arg(contract));
        // The dossier opens on its last line; the second row is line 2.
        return openOn("Dosie_look", "Label1(2)");
    }
    int shown() override { return text(w_, "hourin1").remove(QStringLiteral("Ред ")).toInt(); }
    std::optional<QString> stored(int record) override
    {
        return storedText("dosie", "remont", "hourin", QStringLiteral("Ред %1").arg(record));
    }
    void storeElsewhere(int record, const QString& text) override
    {
        storeText("dosie", "remont", "hourin", QStringLiteral("Ред %1").arg(record), text);
    }
};

// The service protocols 1 .. 4 of the main window's device, each with its
// dossier line; the protocol number tells them apart.
class ServiceProtocols : public RepairWindow
{
public:
    ServiceProtocols() : RepairWindow(QStringLiteral("base_kasi.db"), {"Next", "Prev", "First", "Last"}) {}

    bool openOnSecond() override
    {
        const int contract = addOwnContract(QStringLiteral(", Number_FP = 'FP1'"));
        for (int i = 1; i <= 4; ++i) {
            p_.sql(file_,
                   QStringLiteral("INSERT INTO Serv_Tbl (nbr, date, time, nbr_fp) VALUES (%1, '05.03.2004',"
                                  " '09:30', 'FP1')")
                       .arg(i));
            p_.sql(kSets,
                   QStringLiteral("INSERT INTO dosie (remont, dognmbr, servnmbr) VALUES ('Старо %1', '%2',"
                                  " '%1')")
                       .arg(i)
                       .arg(contract));
        }
        // The browser opens on the device's first protocol.
        return openOn("Serv_look", "Next");
    }
    int shown() override { return text(w_, "nbr").section(QStringLiteral("  /  "), 0, 0).toInt(); }
    // The dossier line is stored in sets.db, not in the protocols' file.
    std::optional<QString> stored(int record) override
    {
        const auto rows =
            p_.sql(kSets, QStringLiteral("SELECT remont FROM dosie WHERE servnmbr = '%1'").arg(record));
        if (rows.size() > 1)
            return QStringLiteral("<%1 реда>").arg(rows.size());
        if (rows.isEmpty())
            return std::nullopt;
        return rows.value(0).value(0).toString();
    }
    void storeElsewhere(int record, const QString& text) override
    {
        p_.sql(kSets, QStringLiteral("UPDATE dosie SET remont = %1 WHERE servnmbr = '%2'")
                          .arg(quoted(text))
                          .arg(record));
    }
};

} // namespace

std::vector<RecordWindowCase> repairWindows()
{
    return {
        {"DossierLines", [] { return std::make_unique<DossierLines>(); }},
        {"ServiceProtocols", [] { return std::make_unique<ServiceProtocols>(); }},
    };
}
