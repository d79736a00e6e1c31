#include "recordwindows/recordwindows.h"
#include "support/harness.h"

namespace
{

// The main window: contracts "Фирма 1" .. "Фирма 4", the save's box "mol".
class MainWindow : public RecordWindowOf<TestProgram>
{
public:
    MainWindow() : RecordWindowOf(QStringLiteral("base_kasi.db")) {}

    bool openOnSecond() override
    {
        for (int i = 1; i <= 4; ++i)
            addContract(p_, QStringLiteral("Ime_Firma = 'Фирма %1', mol = 'Старо %1'").arg(i));
        w_ = p_.open("Servise");
        if (!w_)
            return false;
        setText(w_, "Search_dg", "2");
        click(w_, "Search_dog");
        return true;
    }
    int shown() override { return text(w_, "Ime_Firma").remove(QStringLiteral("Фирма ")).toInt(); }
    std::vector<Step> steps() override
    {
        std::vector<Step> all;
        for (const char* button : {"Next", "Prev", "First", "Last", "Refr"})
            all.push_back({QString::fromLatin1(button), [this, button] { click(w_, button); }});
        all.push_back({"FindNext", [this] { click(w_, "FindNext"); }, [this] { setText(w_, "Find", "Фирма 4"); }});
        all.push_back(
            {"Search_dog", [this] { click(w_, "Search_dog"); }, [this] { setText(w_, "Search_dg", "3"); }});
        return all;
    }
    void save(const QString& text) override
    {
        setText(w_, "mol", text);
        click(w_, "Update");
    }
    std::optional<QString> stored(int record) override
    {
        return storedText("Kasi_all", "mol", "Number", record);
    }
};

} // namespace

std::vector<RecordWindowCase> registerWindows()
{
    return {{"MainWindow", [] { return std::make_unique<MainWindow>(); }}};
}
