#include "recordwindows/recordwindows.h"
#include "support/harness.h"

namespace
{

// The tax-directorate panel's list of the devices fiscalised in a period:
// contract i fiscalised on the (5 - i)th of May, so the list, latest first,
// holds them in the order 1 to 4. The entries are told apart by their site
// address ("ул. i"); the save writes the directorate.
class FiscalisedDevices : public RecordWindowOf<TestProgram>
{
public:
    FiscalisedDevices() : RecordWindowOf(QStringLiteral("sets.db")) {}

    bool openOnSecond() override
    {
        for (int i = 1; i <= 4; ++i)
            addContract(p_, QStringLiteral("Data_Fisk = '0%1.05.2004', Adres_Obekt = 'ул. %2', Dan_Sl = 'Старо %2'")
                                .arg(5 - i)
                                .arg(i));
        w_ = p_.open("maint");
        if (!w_)
            return false;
        setText(w_, "spr1", "01.05.2004");
        setText(w_, "spr2", "31.05.2004");
        click(w_, "FiskBuild"); // shows the last entry
        click(w_, "MovePrev");
        click(w_, "MovePrev");
        return true;
    }
    int shown() override { return text(w_, "Adres_Obekt2").remove(QStringLiteral("ул. ")).toInt(); }
    std::vector<Step> steps() override
    {
        return {{"MoveNext", [this] { clickNext(); }}, {"MovePrev", [this] { clickPrev(); }}};
    }
    void clickNext() override { click(w_, "MoveNext"); }
    void clickPrev() override { click(w_, "MovePrev"); }
    void save(const QString& text) override
    {
        setText(w_, "Dan_sl2", text);
        click(w_, "Update");
    }
    std::optional<QString> stored(int record) override
    {
        return storedText("Spravka", "Dan_Sl", "Number", record);
    }
    void storeElsewhere(int record, const QString& text) override
    {
        storeText("Spravka", "Dan_Sl", "Number", record, text);
    }
};

} // namespace

std::vector<RecordWindowCase> panelLists()
{
    return {{"FiscalisedDevices", [] { return std::make_unique<FiscalisedDevices>(); }}};
}
