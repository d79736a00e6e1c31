#pragma once

// Every window of either program whose save stores over a record it shows,
// brought to where its next save stores over that record: the record
// windows of the step table on their record 2, the windows that show the
// one row of a table, and the issue windows after their first print.

#include "recordwindows/recordwindows.h"
#include "support/harness.h"
#include "support/tedoraharness.h"

#include "platform/ui/windowregistry.h"

#include <QLineEdit>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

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

inline const QString kContract =
    QStringLiteral("Ime_Firma = 'Фирма', Dan_Number = '1234567890', Number_FP = '02123456'");

// The cases: each window once.
std::vector<SavingCase> savingWindows();
