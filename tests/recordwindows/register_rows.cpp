#include "recordwindows/recordwindows.h"
#include "support/harness.h"

#include "platform/ui/windowregistry.h"

namespace
{

// What the Fiscora cases share: steps that click a button, the redraw of a
// window made active again, and the contracts' stored "mol".
class FiscoraWindow : public RecordWindowOf<TestProgram>
{
protected:
    using RecordWindowOf::RecordWindowOf;

    std::vector<Step> buttonSteps(std::initializer_list<const char*> buttons)
    {
        std::vector<Step> all;
        for (const char* button : buttons)
            all.push_back({QString::fromLatin1(button), [this, button] { click(w_, button); }});
        return all;
    }
    // The window made active again after `other` was.
    Step activation(std::function<QWidget*()> other)
    {
        return {"Form_Activate", [this] { bringForward(w_); }, [this, other] { bringForward(other()); }};
    }
    void bringForward(QWidget* w)
    {
        p_.state().windows().bringForward(qobject_cast<WorkingWindow*>(w));
        settle();
    }
    // Types `text` into the box "mol" of `window` and saves.
    void saveMol(QWidget* window, const QString& text)
    {
        setText(window, "mol", text);
        click(window, "Update");
    }
    std::optional<QString> storedMol(int record) { return storedText("Kasi_all", "mol", "Number", record); }

public:
    void storeElsewhere(int record, const QString& text) override
    {
        storeText("Kasi_all", "mol", "Number", record, text);
    }
};

// The main window: contracts "Фирма 1" .. "Фирма 4", valid until 2030 (so
// the validity label shows a text), the save's box "mol".
class MainWindow : public FiscoraWindow
{
public:
    MainWindow() : FiscoraWindow(QStringLiteral("base_kasi.db")) {}

    bool openOnSecond() override
    {
        for (int i = 1; i <= 4; ++i)
            addContract(p_, QStringLiteral("Ime_Firma = 'Фирма %1', mol = 'Старо %1', End_Data = '01.01.2030'")
                                .arg(i));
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
        std::vector<Step> all = buttonSteps({"Next", "Prev", "First", "Last", "Refr"});
        all.push_back({"FindNext", [this] { click(w_, "FindNext"); }, [this] { setText(w_, "Find", "Фирма 4"); }});
        all.push_back(
            {"FindPrevious", [this] { click(w_, "FindPrevious"); }, [this] { setText(w_, "Find", "Фирма 1"); }});
        all.push_back(
            {"Search_dog", [this] { click(w_, "Search_dog"); }, [this] { setText(w_, "Search_dg", "3"); }});
        // The redraw when the window becomes active again, after another.
        all.push_back(activation([this] { return p_.open("frmAbout"); }));
        return all;
    }
    void save(const QString& text) override { saveMol(w_, text); }
    std::optional<QString> stored(int record) override { return storedMol(record); }
};

// The expired-contracts browser, opened by the reports panel's list of the
// contracts expired in 2005: "Фирма 1" .. "Фирма 4", the save's box "mol".
class ExpiredBrowser : public FiscoraWindow
{
public:
    ExpiredBrowser() : FiscoraWindow(QStringLiteral("base_kasi.db")) {}

    bool openOnSecond() override
    {
        for (int i = 1; i <= 4; ++i)
            addContract(p_, QStringLiteral("End_Data = '0%1.06.2005', Ime_Firma = 'Фирма %1', mol = 'Старо %1', "
                                           "Dan_Number = '100%1'")
                                .arg(i));
        w_ = openExpiredBrowser(p_);
        if (!w_)
            return false;
        click(w_, "Next");
        return true;
    }
    int shown() override { return text(w_, "Ime_Firma").remove(QStringLiteral("Фирма ")).toInt(); }
    std::vector<Step> steps() override { return buttonSteps({"Next", "Prev", "First", "Last"}); }
    void save(const QString& text) override { saveMol(w_, text); }
    std::optional<QString> stored(int record) override { return storedMol(record); }
};

// The client's contracts (spr_firm): fifteen contracts of one client, a page
// of twelve that steps a row at a time; record i is the page that starts
// with contract i. It has no save of its own: a row click shows the
// contract in the main window, whose save stores it.
class ClientContracts : public FiscoraWindow
{
public:
    ClientContracts() : FiscoraWindow(QStringLiteral("base_kasi.db")) {}

    bool openOnSecond() override
    {
        for (int i = 1; i <= 15; ++i)
            addContract(p_, QStringLiteral("Dan_Number = '555', Ime_Firma = 'Фирма %1', mol = 'Старо %1', "
                                           "End_Data = '01.01.2030'")
                                .arg(i));
        main_ = p_.open("Servise");
        if (!main_)
            return false;
        click(main_, "firm_dg");
        settle();
        w_ = p_.state().windows().find("spr_firm");
        if (!w_)
            return false;
        click(w_, "Next");
        return true;
    }
    int shown() override { return text(w_, "dog_n(1)").toInt(); }
    std::vector<Step> steps() override
    {
        std::vector<Step> all = buttonSteps({"Next", "Prev", "First", "Last"});
        // The redraw when the list becomes active again, the client the same.
        all.push_back(activation([this] { return main_; }));
        return all;
    }
    void save(const QString& text) override
    {
        click(w_, "dog_n(1)");
        settle();
        saveMol(main_, text);
    }
    std::optional<QString> stored(int record) override { return storedMol(record); }

private:
    QWidget* main_ = nullptr;
};

} // namespace

std::vector<RecordWindowCase> registerWindows()
{
    return {
        {"MainWindow", [] { return std::make_unique<MainWindow>(); }},
        {"ExpiredBrowser", [] { return std::make_unique<ExpiredBrowser>(); }},
        {"ClientContracts", [] { return std::make_unique<ClientContracts>(); }},
    };
}
