// Every window of either program whose save stores over a record another
// workstation may change meanwhile: a change made while the question about
// an earlier change is open is asked about again, and only the second "Да"
// stores the window's text.
#include "recordwindows/recordwindows.h"
#include "support/harness.h"
#include "support/tedoraharness.h"

#include "platform/ui/windowregistry.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace
{

const QString kChanged = QStringLiteral("Записът е променен от друго работно място, след като е показан тук. "
                                        "Да се запише ли върху промените му?");

// A window showing a stored record that its save writes over.
class SavingWindow
{
public:
    virtual ~SavingWindow() = default;
    virtual ScriptedMessages& messages() = 0;
    // Opens the window on the record; false (after a failed expectation) when it could not.
    virtual bool open() = 0;
    // Stores `text` into the field the save writes, as another workstation would.
    virtual void storeElsewhere(const QString& text) = 0;
    // Types `text` into the box the save writes and saves, answering the
    // window's own questions yes.
    virtual void save(const QString& text) = 0;
    // The stored text of that field; none when the record is gone.
    virtual std::optional<QString> stored() = 0;
};

// A window of the step table, on its record 2.
class OnSecondRecord : public SavingWindow
{
public:
    explicit OnSecondRecord(std::unique_ptr<RecordWindow> w) : w_(std::move(w)) {}
    ScriptedMessages& messages() override { return w_->messages(); }
    bool open() override
    {
        if (!w_->openOnSecond())
            return false;
        EXPECT_EQ(w_->shown(), 2);
        return w_->shown() == 2;
    }
    void storeElsewhere(const QString& text) override { w_->storeElsewhere(2, text); }
    void save(const QString& text) override { w_->save(text); }
    std::optional<QString> stored() override { return w_->stored(2); }

private:
    std::unique_ptr<RecordWindow> w_;
};

// A window that shows the one row of a table (the only one the test
// stores), saved from one box by one button.
struct OneRowDesign {
    const char* file;
    const char* table;
    const char* field;
    const char* box;
    const char* button;
    bool confirms; // the save asks "Данните ще бъдат записани. Сигурни ли сте?" first
};

template <class Program> class OneRowWindow : public SavingWindow
{
public:
    // Brings the window to where its next save stores over the row.
    using Open = std::function<bool(OneRowWindow&)>;
    OneRowWindow(const OneRowDesign& d, Open open) : d_(d), open_(std::move(open)) {}

    ScriptedMessages& messages() override { return p.messages(); }
    bool open() override { return open_(*this); }
    void storeElsewhere(const QString& text) override
    {
        p.sql(d_.file, QStringLiteral("UPDATE %1 SET %2 = %3").arg(d_.table, d_.field, quoted(text)));
    }
    void save(const QString& text) override
    {
        setText(w, d_.box, text);
        if (d_.confirms)
            clickAnswering(p.messages(), w, d_.button, true);
        else
            click(w, d_.button);
    }
    std::optional<QString> stored() override
    {
        const auto rows = p.sql(d_.file, QStringLiteral("SELECT %1 FROM %2").arg(d_.field, d_.table));
        if (rows.size() != 1)
            return rows.isEmpty() ? std::nullopt : std::optional<QString>(QStringLiteral("<many>"));
        return rows[0].value(0).toString().trimmed();
    }

    // Opens the main window on a contract with the fields `assignments` set,
    // then `name` by the main window's button `button` (or by its name).
    bool openFromMain(const QString& assignments, const char* name, const char* button = nullptr)
    {
        addContract(p, assignments);
        main = p.open("Servise");
        if (!main)
            return false;
        if (button) {
            click(main, button);
            settle();
            w = p.state().windows().find(name);
        } else {
            w = p.open(name);
        }
        return w != nullptr;
    }
    // The first save or print, after which the window shows the row it stored.
    bool storedFirst(const QString& text)
    {
        save(text);
        return stored() == text;
    }

    Program p;
    QWidget* main = nullptr;
    QWidget* w = nullptr;

private:
    OneRowDesign d_;
    Open open_;
};
using FiscoraRow = OneRowWindow<TestProgram>;

struct SavingCase {
    const char* name;
    std::function<std::unique_ptr<SavingWindow>()> make;
};
inline void PrintTo(const SavingCase& c, std::ostream* os)
{
    *os << c.name;
}

template <class Program>
SavingCase oneRow(const char* name, const OneRowDesign& d, typename OneRowWindow<Program>::Open open)
{
    return {name, [d, open] { return std::make_unique<OneRowWindow<Program>>(d, open); }};
}

const QString kContract =
    QStringLiteral("Ime_Firma = 'Фирма', Dan_Number = '1234567890', Number_FP = '02123456'");

std::vector<SavingCase> savingWindows()
{
    std::vector<SavingCase> all = {
        oneRow<TestProgram>("FirmData", {"sets.db", "FirmSettings", "FirmName", "FirmName", "Update", false},
                            [](FiscoraRow& r) {
                                r.p.sql("sets.db", "INSERT INTO FirmSettings (FirmName) VALUES ('Старо')");
                                return (r.w = r.p.open("edit_firm")) != nullptr;
                            }),
        oneRow<TedoraProgram>("TedoraFirm", {"free.db", "serv", "Ime_Firma", "Ime_Firma", "Update", false},
                              [](OneRowWindow<TedoraProgram>& r) {
                                  r.p.sql("free.db", "UPDATE serv SET Ime_Firma = 'Старо'");
                                  return (r.w = r.p.open("Servise")) != nullptr;
                              }),
        // The issue windows store the invoice at the first print; a later print stores over it.
        oneRow<TestProgram>("PlainInvoiceIssue", {"base_kasi.db", "facturi", "ime2", "ime2", "print", false},
                            [](FiscoraRow& r) {
                                if (!r.openFromMain(kContract, "fact_make"))
                                    return false;
                                setText(r.w, "alll", "10");
                                control<QLineEdit>(r.w, "alll")->setFocus();
                                emit control<QLineEdit>(r.w, "alll")->returnPressed();
                                return r.storedFirst(QStringLiteral("Старо"));
                            }),
        oneRow<TestProgram>("VatInvoiceIssue", {"maint.db", "facturi", "firma", "firma1", "print", false},
                            [](FiscoraRow& r) {
                                if (!r.openFromMain(kContract, "factdds_make", "Factura"))
                                    return false;
                                setText(r.w, "ime1(0)", "Абонаментно обслужване");
                                setText(r.w, "edpr1(0)", "60");
                                return r.storedFirst(QStringLiteral("Старо"));
                            }),
        // The reprogramming protocol's second save rewrites the dossier line its first added.
        oneRow<TestProgram>("Reprogramming", {"sets.db", "dosie", "remont", "remont1", "Update", false},
                            [](FiscoraRow& r) {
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

class ChangeWhileAsked : public EngineCaseTest<SavingCase>
{
};

} // namespace

// Another workstation changes the record before the save, and once more
// while the question is open: the first "Да" finds the record changed
// again, stores nothing and asks again; the second stores the window's text.
TEST_P(ChangeWhileAsked, IsAskedAboutAgain)
{
    const std::unique_ptr<SavingWindow> w = testCase().make();
    ASSERT_TRUE(w->open());
    w->messages().clear();
    w->storeElsewhere(QStringLiteral("Другаде 1"));
    int asked = 0;
    w->messages().onShow([&](const QString& text) {
        if (text != kChanged)
            return;
        if (++asked == 1)
            w->storeElsewhere(QStringLiteral("Другаде 2"));
        w->messages().answer(true);
    });
    w->save(QStringLiteral("Ново"));
    w->messages().onShow({});
    EXPECT_EQ(asked, 2) << w->messages().shown().join(" | ").toStdString();
    EXPECT_EQ(w->stored(), QStringLiteral("Ново"));
}

INSTANTIATE_TEST_SUITE_P(Windows, ChangeWhileAsked,
                         ::testing::Combine(::testing::ValuesIn(savingWindows()),
                                            ::testing::Values(Engine::Files, Engine::Server)),
                         [](const ::testing::TestParamInfo<std::tuple<SavingCase, Engine>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Engine::Files ? "_Files" : "_Server");
                         });
